/*
 * Turns short texts into times, seeds and scan codes, and times and codes back into text. The
 * Parse functions take the whole text or return nullopt, so trailing characters are refused rather
 * than skipped. SplitTimed leaves the part before its colon to ParseSeconds, and KeyName searches
 * the same Set1ForChar mapping that ParseKeyName reads, which keeps names and codes in step.
 */
#include "host/launch/values.h"

#include <charconv>
#include <cstdio>

#include "host/input/scan_codes.h"

namespace host {

namespace {

// Far beyond any run, and still well inside the clock's range.
constexpr int64_t kMaxSeconds = 1'000'000'000;
constexpr int kFractionDigits = 9;  // nanoseconds

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<pc::Time> ParseSeconds(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t seconds = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked after each digit, so seconds is at most a billion before the next multiplication and
    // a long row of digits cannot overflow.
    if (seconds > kMaxSeconds) return std::nullopt;
  }
  int64_t nanoseconds = 0;
  int64_t scale = 100'000'000;
  bool round_up = false;
  for (size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Nine digits fill the nanoseconds from the left: .25 gives 2 * 100000000 + 5 * 10000000 =
    // 250000000. Digits past the tenth must be digits but change nothing.
    if (i < kFractionDigits) {
      nanoseconds += (c - '0') * scale;
      scale /= 10;
    } else if (i == kFractionDigits) {
      round_up = c >= '5';
    }
  }
  // Rounding may carry into the seconds: 0.9999999995 gives 999999999 + 1, exactly one second.
  const pc::Time total = seconds * 1'000'000'000 + nanoseconds + (round_up ? 1 : 0);
  if (total > pc::Seconds(kMaxSeconds)) return std::nullopt;
  return total;
}

std::optional<uint32_t> ParseSeed(std::string_view text) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint8_t> ParseKeyName(std::string_view name) {
  std::string n = Lower(name);
  if (n == "esc" || n == "escape") return kScanEsc;
  if (n == "space") return kScanSpace;
  if (n == "enter" || n == "return") return kScanEnter;
  // A single character is a key's label, never hex: 5 is the digit key, 05 is code 5. KeyName
  // therefore pads its hex to two digits.
  if (n.size() == 1) return Set1ForChar(n[0]);
  std::string_view hex = n;
  if (hex.starts_with("0x")) hex.remove_prefix(2);
  if (hex.empty() || hex.size() > 2) return std::nullopt;
  unsigned code = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  // Break codes are sent by the release; a make code has the top bit clear.
  if (code == 0 || code >= kBreakBit) return std::nullopt;
  return static_cast<uint8_t>(code);
}

std::string KeyName(uint8_t make_code) {
  if (make_code == kScanEsc) return "esc";
  if (make_code == kScanSpace) return "space";
  if (make_code == kScanEnter) return "enter";
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
    if (Set1ForChar(c) == make_code) return std::string(1, c);
  }
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", make_code);
  return hex;
}

std::string SecondsText(pc::Time t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", pc::ToSeconds(t));
  return text;
}

std::string UnescapeAnswers(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Taking both characters at once keeps a doubled backslash before n from becoming a line end.
    // A backslash before another character, or at the end, stays.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i] == ',' ? '\n' : text[i];
    }
  }
  return out;
}

// *at and *rest are written only on success. *rest points into text, so it must not outlive it;
// 1.5:a:b leaves a:b.
bool SplitTimed(std::string_view text, pc::Time* at, std::string_view* rest) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto t = ParseSeconds(text.substr(0, colon));
  if (!t) return false;
  *at = *t;
  *rest = text.substr(colon + 1);
  return true;
}

}  // namespace host
