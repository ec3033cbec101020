// The eight shaded ball pictures, lit from the upper left. Size k is a disc of diameter
// 2k - 1 centred 11 columns right of and 10 rows below the ball's position; its rows start
// at row offset 11 - k and its columns at column offset 12 - k. A full stop is transparent,
// a number the palette index of the ramp the formation builders set.
#pragma once
#include <string_view>

namespace balls {

struct BallPicture {
  int size;
  const std::string_view* rows;  // 2 x size - 1 rows of 2 x size - 1 cells
};

inline constexpr std::string_view kPicture8[] = {
    " .  .  .  .  . 25 25 25 23 23  .  .  .  .  .", " .  .  . 27 27 27 27 27 27 25 25 23  .  .  .",
    " .  . 29 29 31 31 31 29 29 27 27 25 23  .  .", " . 31 31 33 33 33 33 33 31 31 29 27 25 23  .",
    " . 31 33 35 37 37 37 35 33 31 31 29 27 25  .", "31 33 35 37 39 41 39 37 35 33 31 29 27 25 23",
    "31 33 35 37 39 39 39 37 35 33 31 29 27 25 23", "31 33 33 35 37 37 37 35 33 33 31 29 27 25 23",
    "29 31 31 33 33 35 33 33 31 31 29 27 25 23 21", "27 29 29 31 31 31 31 31 29 29 27 25 23 23 21",
    " . 27 27 27 29 29 29 27 27 27 25 23 23 21  .", " . 23 25 25 25 25 25 25 25 23 23 21 21 20  .",
    " .  . 21 23 23 23 23 23 21 21 21 20 20  .  .", " .  .  . 20 20 20 20 20 20 20 20 20  .  .  .",
    " .  .  .  .  . 20 20 20 20 20  .  .  .  .  .",
};

inline constexpr std::string_view kPicture7[] = {
    " .  .  .  . 29 29 27 27 25  .  .  .  .", " .  . 31 31 31 31 31 29 29 27 25  .  .",
    " . 33 33 33 35 33 33 31 31 29 27 25  .", " . 35 35 37 37 37 35 33 31 29 27 25  .",
    "33 35 37 39 41 39 37 35 33 31 29 27 25", "33 35 37 39 39 37 37 35 33 31 29 27 25",
    "33 33 35 37 37 35 35 33 31 29 27 25 23", "31 31 33 33 33 33 33 31 29 29 27 25 23",
    "29 29 31 31 31 31 29 29 27 27 25 23 21", " . 27 27 27 27 27 27 27 25 25 23 21  .",
    " . 25 25 25 25 25 25 23 23 21 21 20  .", " .  . 21 23 23 21 21 21 21 20 20  .  .",
    " .  .  .  . 20 20 20 20 20  .  .  .  .",
};

inline constexpr std::string_view kPicture6[] = {
    " .  .  . 31 31 31 29 29  .  .  .", " .  . 35 35 35 33 31 29 29  .  .",
    " . 37 37 37 37 35 33 31 29 27  .", "37 39 41 39 37 35 33 31 29 27 25",
    "35 37 39 39 37 35 33 31 29 27 25", "33 35 35 35 35 33 31 31 29 27 25",
    "31 33 33 33 33 31 31 29 27 25 23", "29 29 29 29 29 29 27 27 25 23 23",
    " . 27 27 27 27 27 25 25 23 21  .", " .  . 25 25 23 23 23 21 21  .  .",
    " .  .  . 21 21 21 21 20  .  .  .",
};

inline constexpr std::string_view kPicture5[] = {
    " .  . 35 35 33 31 29  .  .", " . 39 37 37 35 33 31 29  .", "39 41 39 37 35 33 31 29 27",
    "37 37 37 35 33 31 31 29 27", "35 35 35 33 31 31 29 27 25", "31 31 31 31 29 29 27 25 23",
    "29 29 29 29 27 27 25 23 23", " . 27 25 25 25 23 23 21  .", " .  . 23 23 23 21 21  .  .",
};

inline constexpr std::string_view kPicture4[] = {
    " .  . 35 33 31  .  .", " . 37 35 33 31 29  .", "35 35 33 31 29 27 27", "33 33 31 29 29 27 25",
    "29 29 29 27 27 25 23", " . 27 27 25 25 23  .", " .  . 23 23 21  .  .",
};

inline constexpr std::string_view kPicture3[] = {
    " . 31 29 27  .", "31 29 27 27 25", "29 27 25 25 23", "25 25 23 23 21", " . 23 21 21  .",
};

inline constexpr std::string_view kPicture2[] = {
    "21 21 20",
    "20 20 20",
    "20 20 20",
};

inline constexpr std::string_view kPicture1[] = {
    "20",
};

// Indexed by size; entry 0 is unused.
inline constexpr BallPicture kBallPictures[9] = {
    {0, nullptr},   {1, kPicture1}, {2, kPicture2}, {3, kPicture3}, {4, kPicture4},
    {5, kPicture5}, {6, kPicture6}, {7, kPicture7}, {8, kPicture8},
};

}  // namespace balls
