// The program's icon: one of the show's shaded balls, drawn at any size.
#pragma once
#include <string>

namespace glyphart {

// A ball lit from the upper left in the show's ball ramp (palette entries 20..41), with
// soft edges, as a SIZE x SIZE RGBA PNG.
void WriteBallIcon(const std::string& path, int size);

}  // namespace glyphart
