// The picture enlarged by a whole number with black borders, drawn by the host's processor:
// for displays whose only renderer would rasterise the enlarged picture in software anyway.
#pragma once
#include <bitset>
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
// Source rows [first, end) of `frame`, enlarged into their place.
void ScaleRows(const pc::Frame& frame, const Target& target, int first, int end);
// The whole picture and its borders.
void Scale(const pc::Frame& frame, const Target& target);

// The rows of `previous` that differ from `frame` are marked in `changed` and copied over,
// so `previous` becomes `frame`.
using RowSet = std::bitset<pc::Frame::kHeight>;
void TakeChangedRows(const pc::Frame& frame, pc::Frame* previous, RowSet* changed);

}  // namespace host
