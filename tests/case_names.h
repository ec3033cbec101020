// Readable names for the cases of a parameterised test, which gtest prints and CTest lists:
// gtest takes letters, digits and '_' only.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace test_names {

// The words with each run of other characters as one '_', at most 48 characters.
inline std::string Words(std::string_view words) {
  std::string name;
  for (char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
    if (name.size() == 48) break;
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// A name from a printf format ("F%02X": effects in hexadecimal, as they are written).
[[gnu::format(printf, 1, 2)]] inline std::string Printf(const char* format, ...) {
  char name[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(name, sizeof name, format, args);
  va_end(args);
  return name;
}

// The case's index, which keeps the names apart, then its words.
inline std::string Numbered(size_t index, std::string_view words) {
  const std::string rest = Words(words);
  return std::to_string(index) + (rest.empty() ? "" : "_" + rest);
}

}  // namespace test_names
