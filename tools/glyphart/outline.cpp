/*
 * Rims the strokes of a picture by testing the four neighbours of each pixel outside them, and
 * ends the program with a message when a step fails.
 */
#include <cstdio>
#include <cstdlib>

#include "picture.h"

namespace glyphart {

void AddOutline(Picture& pic, const Mask& stroke) {
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (stroke.Get(x, y)) continue;
      uint8_t c = 0;
      if (stroke.Get(x, y + 1)) {
        c = 13;
      } else if (stroke.Get(x, y - 1)) {
        c = 12;
      } else if (stroke.Get(x + 1, y)) {
        c = 11;
      } else if (stroke.Get(x - 1, y)) {
        c = 10;
      }
      // Pixels without a stroke beside them keep their colour.
      if (c != 0) pic.At(x, y) = c;
    }
  }
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "glyphart: %s\n", message.c_str());
  std::exit(1);
}

}  // namespace glyphart
