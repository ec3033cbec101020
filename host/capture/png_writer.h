// Pictures to PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/palette_picture.h"
#include "pc/frame.h"

namespace host {

// The frame as a PNG in memory: palette indices when it has at most 256 colours (every
// frame the VGA shows), else 8-bit RGB. False with a message when libpng fails.
bool EncodePng(const pc::Frame& frame, std::vector<uint8_t>* png, std::string* error);

// A picture already in palette indices (see ToPalette), byte for byte as its pixels would be.
bool EncodePng(const PalettePicture& picture, std::vector<uint8_t>* png, std::string* error);

// Any picture of 0xRRGGBB pixels, row by row, the same way.
bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* png,
               std::string* error);
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels,
              std::string* error);
// Pixels of 0xAARRGGBB as 8-bit RGBA (icons).
bool WriteAlphaPng(const std::string& path, int width, int height, const uint32_t* pixels,
                   std::string* error);

// Writes the frame as EncodePng makes it, through host::OutputFile: the picture appears
// complete or not at all. False with a message naming the file when it cannot be written.
bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error);

}  // namespace host
