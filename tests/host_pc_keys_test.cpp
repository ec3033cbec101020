// The PC keyboard's keys by position, as the web page names them (KeyboardEvent.code) and
// as the window does (USB HID usages, SDL's scancode numbers): one table for both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/input/pc_keys.h"

namespace {

// Takes the first count bytes, the ones in use, as ints: a failed comparison then prints numbers
// and not characters.
std::vector<int> Bytes(const host::ScanBytes& s) {
  return std::vector<int>(s.bytes, s.bytes + s.count);
}

// A break code is the make code with its top bit set: Space is 0x39 down and 0x39 + 0x80 = 0xB9
// up. For enhanced keys the bit goes on the second byte, while the E0h before it stays the same.
// MetaLeft and OSLeft are two names of one key.
TEST(PcKeys, BrowserCodesToMakeAndBreakCodes) {
  struct Case {
    const char* code;
    std::vector<int> make, brk;
  };
  const Case cases[] = {
      {"Escape", {0x01}, {0x81}},
      {"Space", {0x39}, {0xB9}},
      {"Enter", {0x1C}, {0x9C}},
      {"KeyA", {0x1E}, {0x9E}},
      {"KeyQ", {0x10}, {0x90}},
      {"KeyZ", {0x2C}, {0xAC}},
      {"Digit1", {0x02}, {0x82}},
      {"Digit9", {0x0A}, {0x8A}},
      {"Digit0", {0x0B}, {0x8B}},
      {"Minus", {0x0C}, {0x8C}},
      {"Backquote", {0x29}, {0xA9}},
      {"ShiftLeft", {0x2A}, {0xAA}},
      {"ShiftRight", {0x36}, {0xB6}},
      {"F1", {0x3B}, {0xBB}},
      {"F10", {0x44}, {0xC4}},
      {"Numpad7", {0x47}, {0xC7}},
      {"NumpadDecimal", {0x53}, {0xD3}},
      {"IntlBackslash", {0x56}, {0xD6}},
      // Enhanced keys come after E0h, in make and break alike.
      {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"ControlRight", {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"AltRight", {0xE0, 0x38}, {0xE0, 0xB8}},
      {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"Delete", {0xE0, 0x53}, {0xE0, 0xD3}},
      {"MetaLeft", {0xE0, 0x5B}, {0xE0, 0xDB}},
      {"OSLeft", {0xE0, 0x5B}, {0xE0, 0xDB}},
      {"ContextMenu", {0xE0, 0x5D}, {0xE0, 0xDD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto key = host::Set1ForDomCode(c.code);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(Bytes(host::MakeBytes(*key)), c.make);
    EXPECT_EQ(Bytes(host::BreakBytes(*key)), c.brk);
  }
}

// Names must match in full and in case: "KeyA" is a key, "Keya" and "KeyAA" are not. The "escape"
// that ParseKeyName accepts is refused here too.
TEST(PcKeys, BrowserCodesWithoutAPcKey) {
  for (const char* code : {"", "F11", "F12", "F13", "Key", "KeyAA", "Keya", "keyA", "Digit",
                           "Digit10", "Fn", "AudioVolumeUp", "escape", "Unidentified"}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(host::Set1ForDomCode(code).has_value());
  }
}

// Compares the extended flag as well as the code, since the code alone does not tell a key: Enter
// and NumpadEnter share 0x1C and differ only in the E0h.
TEST(PcKeys, BothNamingsReachTheSameKey) {
  struct Pair {
    int usage;
    const char* code;
  };
  const Pair pairs[] = {
      {4, "KeyA"},          {29, "KeyZ"},         {30, "Digit1"},        {39, "Digit0"},
      {40, "Enter"},        {41, "Escape"},       {44, "Space"},         {53, "Backquote"},
      {57, "CapsLock"},     {67, "F10"},          {71, "ScrollLock"},    {82, "ArrowUp"},
      {83, "NumLock"},      {88, "NumpadEnter"},  {99, "NumpadDecimal"}, {100, "IntlBackslash"},
      {101, "ContextMenu"}, {224, "ControlLeft"}, {230, "AltRight"},     {231, "MetaRight"}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.code);
    auto by_usage = host::Set1ForUsage(p.usage);
    auto by_code = host::Set1ForDomCode(p.code);
    // Both lookups have to succeed before their results are read through the arrows below.
    ASSERT_TRUE(by_usage.has_value());
    ASSERT_TRUE(by_code.has_value());
    EXPECT_EQ(by_usage->code, by_code->code);
    EXPECT_EQ(by_usage->extended, by_code->extended);
  }
  // Usages outside the table (F11, F12, the media keys) have no PC key either.
  for (int usage : {0, 68, 69, 104, 127, 232}) {
    SCOPED_TRACE(usage);
    EXPECT_FALSE(host::Set1ForUsage(usage).has_value());
  }
}

}  // namespace
