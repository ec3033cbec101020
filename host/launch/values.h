// The values the command lines and the page's address take: times, seeds, key names and the
// dialogue's answers. One reader each, so every front end takes the same text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/visible_controls.h"

namespace host {

// Seconds as a decimal number (such as 12, 0.25 or .5), from 0 to a billion; read exactly
// to the nanosecond (a tenth digit rounds), without floating point.
std::optional<pc::Time> ParseSeconds(std::string_view text);
// A whole number from 0 to 4294967295.
std::optional<uint32_t> ParseSeed(std::string_view text);
// esc, space, enter, a letter or digit, or a make code in hex (two digits, or 0x..).
std::optional<uint8_t> ParseKeyName(std::string_view name);
// The name ParseKeyName reads back as this make code: esc, space, enter, a letter or digit,
// else two hex digits.
std::string KeyName(uint8_t make_code);
// Seconds as the messages show them: 5, 0.25, 1800.
std::string SecondsText(pc::Time t);
// The dialogue's input from one argument: commas, backslash-n and real newlines end lines
// (as the page's answers=n,y,7), and a doubled backslash stands for one.
std::string UnescapeAnswers(std::string_view text);
// "T:REST" split at the first colon, T in seconds.
bool SplitTimed(std::string_view text, pc::Time* at, std::string_view* rest);
// Text from outside (a value refused, a typed answer, a file's name) as a terminal shows
// it: control bytes as ^X (ESC as ^[, DEL as ^?), so that none of them acts and a refusal
// stays one line. Every refusal goes through it (host/process/, below this folder, calls
// the model's pc::VisibleControls that it forwards to).
inline std::string VisibleControls(std::string_view text) {
  return pc::VisibleControls(text);
}

}  // namespace host
