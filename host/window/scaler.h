// The picture enlarged by a whole number with black borders, drawn by the host's processor:
// for displays whose only renderer would rasterise the enlarged picture in software anyway.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/frame.h"

namespace host {

// Where the picture goes in an area of width x height pixels: the largest whole scale that
// fits (at least 1), centred. A scale-1 picture larger than the area is cropped.
struct Placement {
  int scale = 1;
  int x = 0;
  int y = 0;
  int width = 0;  // of the picture within the area
  int height = 0;
};
Placement Place(int width, int height);

// A 32-bit target of width x height pixels, `pitch` bytes a row, taking 0xRRGGBB words.
struct Target {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t pitch = 0;
};

// Black outside the picture.
void FillBorders(const Target& target);
// Source rows [first, end) of `frame`, columns [x0, x1) of them, enlarged into their place.
void ScaleRows(const pc::Frame& frame, const Target& target, int first, int end, int x0 = 0,
               int x1 = pc::Frame::kWidth);
// The whole picture and its borders.
void Scale(const pc::Frame& frame, const Target& target);

// For each row, the columns [first, end) that changed (none while end is 0): in the show
// about half the rows change from frame to frame, and a third of each of those.
struct RowSet {
  std::array<uint16_t, pc::Frame::kHeight> first{}, end{};
  bool test(size_t row) const { return end[row] != 0; }
  bool none() const;
  void reset() { end.fill(0); }
  // Widens the row's mark to take in columns [a, b).
  void Mark(size_t row, uint16_t a, uint16_t b);
};
// The pixels of `previous` that differ from `frame` are marked in `changed` (marks already
// there stay) and copied over, so `previous` becomes `frame`.
void TakeChangedRows(const pc::Frame& frame, pc::Frame* previous, RowSet* changed);

}  // namespace host
