// The PC keyboard's keys by position: set 1 scan codes for a key named by its USB HID usage
// (which is also SDL's scancode number) or by the browser's KeyboardEvent.code. The window
// and the web page both read this one table.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct Set1Key {
  uint8_t code = 0;       // make code; the break code adds 80h
  bool extended = false;  // sent after an E0h prefix
};

// The PC key at this position; nullopt for keys the PC keyboard lacks and for host keys.
std::optional<Set1Key> Set1ForUsage(int usage);
std::optional<Set1Key> Set1ForDomCode(std::string_view code);

// The bytes the keyboard sends when the key goes down (or repeats) and when it goes up.
struct ScanBytes {
  uint8_t bytes[2] = {};
  int count = 0;
};
ScanBytes MakeBytes(Set1Key key);
ScanBytes BreakBytes(Set1Key key);

}  // namespace host
