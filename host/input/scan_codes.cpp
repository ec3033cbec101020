#include "host/input/scan_codes.h"

namespace host {

std::optional<uint8_t> Set1ForChar(char c) {
  // Letters in alphabetical order, as the keys sit in the rows QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
  static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c == '0') return 0x0B;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
  return std::nullopt;
}

}  // namespace host
