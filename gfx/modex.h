// The unchained 320x240 256-colour mode: the memory map, the page that drawing goes to,
// retrace waits, page flips, the split screen and single palette entries.
#pragma once
#include <array>
#include <cstdint>

namespace gfx {

constexpr uint16_t BytesPerLine = 80;

// DrawPage values: segments in the A000h window.
constexpr uint16_t kPage0 = 0xA000;
constexpr uint16_t kPage1 = 0xA4B0;
constexpr uint16_t kBackgroundArea = 0xA960;
constexpr uint16_t kPictureArea = 0xAED8;

// Display start addresses (byte offsets in the planes).
constexpr uint16_t kPage0Start = 3200;
constexpr uint16_t kPage1Start = 22400;
constexpr uint16_t kBackgroundStart = 41600;
constexpr uint16_t kPictureAreaOffset = 60800;

extern uint16_t DrawPage;

// Byte offset of DrawPage in the A000h window, for copies that address the window directly.
inline uint16_t DrawPageOffset() {
  return static_cast<uint16_t>((DrawPage - 0xA000) * 16);
}

// CRTC index in the low byte, value in the high byte, written to 3D4h in this order: a
// 480-line frame of 527 lines, each pixel row scanned twice, byte addressing.
inline constexpr std::array<uint16_t, 10> ModeXCrtcTable = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                                                            0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};

void SetModeX();
void WaitRetrace();
void SetStartAddress(uint16_t offset);
void SetSplitScreen(uint16_t line);
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Load-time values of this folder's variables.
void ResetProgramState();

}  // namespace gfx
