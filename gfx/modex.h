// The unchained 320x240 256-colour mode: the memory map, the page that drawing goes to,
// retrace waits, page flips, the split screen and single palette entries.
#pragma once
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

void SetModeX();
void WaitRetrace();
void SetStartAddress(uint16_t offset);
void SetSplitScreen(uint16_t line);
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Load-time values of this folder's variables.
void ResetProgramState();

}  // namespace gfx
