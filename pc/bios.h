// The PC BIOS: its data area, its timer and keyboard interrupt handlers, and the video mode
// service of interrupt 10h.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kTickCountOffset = 0x006C;  // dword: timer ticks since midnight
constexpr uint16_t kKeyboardHeadOffset = 0x001A;
constexpr uint16_t kKeyboardTailOffset = 0x001C;
constexpr uint16_t kKeyboardBufferOffset = 0x001E;  // 16 words
constexpr uint16_t kVideoModeOffset = 0x0049;

namespace bios {
void TimerInterrupt();     // interrupt 08h
void KeyboardInterrupt();  // interrupt 09h
void SpuriousInterrupt();  // other hardware lines: end of interrupt only
void SetVideoMode(uint8_t mode);
// Keys the BIOS has put in its buffer (scan code in the high byte), for tests.
int BufferedKeys();
}  // namespace bios

}  // namespace pc
