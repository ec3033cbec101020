/*
 * Turns a key position, given as a USB usage number or a browser code string, into its set 1 key,
 * and such a key into the bytes for press and release. Both lookups work out letters and digits
 * through Set1ForChar and search one shared table for the rest, so a key gets the same code under
 * either name.
 */
#include "host/input/pc_keys.h"

#include "host/input/scan_codes.h"

namespace host {

namespace {

// One row holds both names of a key, so a row added to the table serves both lookups.
struct Entry {
  int usage;  // USB HID usage page 7
  std::string_view dom_code;
  Set1Key key;
};

// USB numbers the letters A..Z and the digits 1..9, 0 in one run each.
constexpr int kUsageA = 4;
constexpr int kUsageZ = 29;
constexpr int kUsage1 = 30;
constexpr int kUsage0 = 39;
// The order follows the usages, with 0 last: usage 39 gives index 39 - 30 = 9, which is '0'.
constexpr char kDigits[] = "1234567890";

// Keys outside the letter and digit blocks, by position on a US 101/102-key keyboard.
constexpr Entry kTable[] = {
    {41, "Escape", {0x01, false}},
    {45, "Minus", {0x0C, false}},
    {46, "Equal", {0x0D, false}},
    {42, "Backspace", {0x0E, false}},
    {43, "Tab", {0x0F, false}},
    {47, "BracketLeft", {0x1A, false}},
    {48, "BracketRight", {0x1B, false}},
    {40, "Enter", {0x1C, false}},
    {224, "ControlLeft", {0x1D, false}},
    {51, "Semicolon", {0x27, false}},
    {52, "Quote", {0x28, false}},
    {53, "Backquote", {0x29, false}},
    {225, "ShiftLeft", {0x2A, false}},
    {49, "Backslash", {0x2B, false}},
    {54, "Comma", {0x33, false}},
    {55, "Period", {0x34, false}},
    {56, "Slash", {0x35, false}},
    {229, "ShiftRight", {0x36, false}},
    {85, "NumpadMultiply", {0x37, false}},
    {226, "AltLeft", {0x38, false}},
    {44, "Space", {0x39, false}},
    {57, "CapsLock", {0x3A, false}},
    {58, "F1", {0x3B, false}},
    {59, "F2", {0x3C, false}},
    {60, "F3", {0x3D, false}},
    {61, "F4", {0x3E, false}},
    {62, "F5", {0x3F, false}},
    {63, "F6", {0x40, false}},
    {64, "F7", {0x41, false}},
    {65, "F8", {0x42, false}},
    {66, "F9", {0x43, false}},
    {67, "F10", {0x44, false}},
    {83, "NumLock", {0x45, false}},
    {71, "ScrollLock", {0x46, false}},
    {95, "Numpad7", {0x47, false}},
    {96, "Numpad8", {0x48, false}},
    {97, "Numpad9", {0x49, false}},
    {86, "NumpadSubtract", {0x4A, false}},
    {92, "Numpad4", {0x4B, false}},
    {93, "Numpad5", {0x4C, false}},
    {94, "Numpad6", {0x4D, false}},
    {87, "NumpadAdd", {0x4E, false}},
    {89, "Numpad1", {0x4F, false}},
    {90, "Numpad2", {0x50, false}},
    {91, "Numpad3", {0x51, false}},
    {98, "Numpad0", {0x52, false}},
    {99, "NumpadDecimal", {0x53, false}},
    {100, "IntlBackslash", {0x56, false}},
    // The keys the enhanced keyboard added, announced by E0h.
    {88, "NumpadEnter", {0x1C, true}},
    {228, "ControlRight", {0x1D, true}},
    {84, "NumpadDivide", {0x35, true}},
    {230, "AltRight", {0x38, true}},
    {74, "Home", {0x47, true}},
    {82, "ArrowUp", {0x48, true}},
    {75, "PageUp", {0x49, true}},
    {80, "ArrowLeft", {0x4B, true}},
    {79, "ArrowRight", {0x4D, true}},
    {77, "End", {0x4F, true}},
    {81, "ArrowDown", {0x50, true}},
    {78, "PageDown", {0x51, true}},
    {73, "Insert", {0x52, true}},
    {76, "Delete", {0x53, true}},
    {227, "MetaLeft", {0x5B, true}},
    {231, "MetaRight", {0x5C, true}},
    {101, "ContextMenu", {0x5D, true}},
};

// The index must be 0 to 25, where Set1ForChar has a value to dereference. Usage 20 gives index
// 16, the letter 'q' and code 10h.
Set1Key Letter(int index) {
  return Set1Key{*Set1ForChar(static_cast<char>('a' + index)), false};
}

// The index is a place in kDigits, not the digit's value: 0 stands for '1' (code 02h) and 9 for
// '0' (code 0Bh). Index 10 would reach the string's closing NUL, which has no code.
Set1Key Digit(int index) {
  return Set1Key{*Set1ForChar(kDigits[index]), false};
}

}  // namespace

std::optional<Set1Key> Set1ForUsage(int usage) {
  if (usage >= kUsageA && usage <= kUsageZ) return Letter(usage - kUsageA);
  if (usage >= kUsage1 && usage <= kUsage0) return Digit(usage - kUsage1);
  // A usage without a row, such as 68, falls through to nullopt.
  for (const Entry& e : kTable) {
    if (e.usage == usage) return e.key;
  }
  return std::nullopt;
}

std::optional<Set1Key> Set1ForDomCode(std::string_view code) {
  // "KeyA".."KeyZ" and "Digit0".."Digit9".
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return Letter(code[3] - 'A');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // The character is already the digit, so it skips Digit, whose index 0 would mean '1'.
    return Set1Key{*Set1ForChar(code[5]), false};
  }
  // Older browsers name the logo keys after the system.
  if (code == "OSLeft") code = "MetaLeft";
  if (code == "OSRight") code = "MetaRight";
  // The match is exact, including case, and sees the logo keys under their current names only.
  for (const Entry& e : kTable) {
    if (e.dom_code == code) return e.key;
  }
  return std::nullopt;
}

// Fills one or two bytes, prefix first: ArrowUp gives E0h 48h, Escape just 01h.
ScanBytes MakeBytes(Set1Key key) {
  ScanBytes out;
  if (key.extended) out.bytes[out.count++] = kExtendedPrefix;
  out.bytes[out.count++] = key.code;
  return out;
}

// Only the code gets the break bit, never the prefix: ArrowUp gives E0h C8h, Escape 81h. The
// table's codes all lie below 80h, so setting the bit equals adding 80h.
ScanBytes BreakBytes(Set1Key key) {
  ScanBytes out;
  if (key.extended) out.bytes[out.count++] = kExtendedPrefix;
  out.bytes[out.count++] = static_cast<uint8_t>(key.code | kBreakBit);
  return out;
}

}  // namespace host
