// Pictures to PNG files.
#pragma once
#include <string>

#include "pc/frame.h"

namespace host {

// Writes the frame as an 8-bit RGB PNG. False with a message when the file cannot be written.
bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error);

}  // namespace host
