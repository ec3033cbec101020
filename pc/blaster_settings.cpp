/*
 * Reads a BLASTER setting such as "A220 I7 D1 T4" into card settings. ParseBlaster splits the text
 * at blanks, Apply checks and stores one field at a time, and Fail words the message for a bad
 * one. An empty result has two meanings, told apart by the error text: empty for "none", filled in
 * for a setting that is wrong.
 */
#include "pc/blaster_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "pc/visible_controls.h"

namespace pc {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The tokens are views into the text, so it must outlive them. None of them is empty, which Apply
// and ParseBlaster rely on when they read token[0].
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// Digits in the given base, at most four of them; nothing else.
std::optional<unsigned> Number(std::string_view digits, int base) {
  // Four digits are at most 0xFFFF, so the value cannot overflow.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      // Hex letters count in either case: b becomes 'B' - 'A' + 10 = 11.
      d = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  return value;
}

// Returns false so that Apply can report and refuse in one statement; the message is optional.
bool Fail(std::string* error, std::string_view token, std::string_view why) {
  if (error) {
    // The setting comes from outside and goes to a terminal.
    *error = "bad BLASTER setting \"";
    *error += VisibleControls(token);
    *error += "\": ";
    *error += why;
  }
  return false;
}

bool OneOf(unsigned value, std::initializer_list<unsigned> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Applies one token; false (with the message set) when it is not a valid one.
bool Apply(std::string_view token, BlasterSettings& s, std::string* error) {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
  std::string_view digits = token.substr(1);
  switch (letter) {
    case 'A': {
      auto v = Number(digits, 16);
      // The digits are read as hex: 220 is 0x220 and passes, while 225 is refused because it
      // leaves 5 over.
      if (!v || *v < 0x210 || *v > 0x280 || *v % 0x10 != 0) {
        return Fail(error, token, "the base port is 210 to 280 (hex) in steps of 10");
      }
      s.base = static_cast<uint16_t>(*v);
      return true;
    }
    case 'I': {
      auto v = Number(digits, 10);
      if (!v || !OneOf(*v, {2, 3, 5, 7, 9, 10})) {
        return Fail(error, token, "the IRQ is 2, 3, 5, 7, 9 or 10");
      }
      s.irq = static_cast<uint8_t>(*v);
      return true;
    }
    case 'D': {
      auto v = Number(digits, 10);
      if (!v || !OneOf(*v, {0, 1, 3})) return Fail(error, token, "the DMA channel is 0, 1 or 3");
      s.dma = static_cast<uint8_t>(*v);
      return true;
    }
    case 'T': {
      auto v = Number(digits, 10);
      if (!v || *v < 1 || *v > 6) return Fail(error, token, "the card type is 1 to 6");
      s.type = static_cast<uint8_t>(*v);
      return true;
    }
    default:
      // Fields of later cards (H5, P330, M220, E620, ...) do not concern this one.
      if (!std::isalpha(static_cast<unsigned char>(letter)) || !Number(digits, 16)) {
        // Even a field that is not used must be well formed, or a typing error would go unnoticed.
        return Fail(error, token, "expected a letter followed by a number");
      }
      return true;
  }
}

}  // namespace

std::optional<BlasterSettings> ParseBlaster(std::string_view text, std::string* error) {
  if (error) error->clear();
  std::vector<std::string_view> tokens = Tokens(text);
  if (tokens.empty()) {
    if (error) *error = "empty BLASTER setting";
    return std::nullopt;
  }
  // The word alone, in upper or lower case, means no card; error was cleared above and stays
  // empty.
  if (tokens.size() == 1 && tokens[0].size() == 4 &&
      std::equal(tokens[0].begin(), tokens[0].end(), "none",
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
    return std::nullopt;
  }
  // Fields that the text does not name keep the defaults of BlasterSettings.
  BlasterSettings settings;
  std::array<bool, 26> seen{};
  for (std::string_view token : tokens) {
    // Must come before the index below: a token that passes starts with a letter, which puts the
    // index between 0 and 25.
    if (!Apply(token, settings, error)) return std::nullopt;
    int letter = std::toupper(static_cast<unsigned char>(token[0])) - 'A';
    // In "A220 A240" the second field has already been stored by now, but the settings are dropped
    // with the failure. Unused letters may not repeat either.
    if (seen[static_cast<size_t>(letter)]) {
      Fail(error, token, "this field is given twice");
      return std::nullopt;
    }
    seen[static_cast<size_t>(letter)] = true;
  }
  return settings;
}

}  // namespace pc
