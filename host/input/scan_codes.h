// PC keyboard scan codes (set 1, make codes) shared by the scripted and the real keyboard.
#pragma once
#include <cstdint>
#include <optional>

namespace host {

inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanSpace = 0x39;
inline constexpr uint8_t kBreakBit = 0x80;
inline constexpr uint8_t kExtendedPrefix = 0xE0;

// The make code of the key that types this letter (either case) or digit on a US keyboard.
std::optional<uint8_t> Set1ForChar(char c);

}  // namespace host
