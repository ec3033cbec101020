// Text from outside (a typed line, an environment value) shown on a terminal: its control
// bytes as ^X (ESC as ^[, DEL as ^?), as terminals echo them, so that none of them acts.
#pragma once
#include <string>
#include <string_view>

namespace pc {

inline std::string VisibleControls(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace pc
