// The unchained 320x240 256-colour mode: the memory map, the page that drawing goes to,
// retrace waits, page flips, the split screen and single palette entries.
#pragma once
#include <array>
#include <cstdint>

namespace gfx {

constexpr uint16_t BytesPerLine = 80;

// The four planes as the processor sees them: the 64 KB window at this segment.
constexpr uint16_t kVideoSegment = 0xA000;

// A DrawPage value is a segment in the window; a page's base is its byte offset there.
constexpr uint16_t SegmentToOffset(uint16_t segment) {
  return static_cast<uint16_t>((segment - kVideoSegment) * 16);
}
constexpr uint16_t OffsetToSegment(uint16_t offset) {
  return static_cast<uint16_t>(kVideoSegment + offset / 16);
}

// The memory map, in byte offsets of the window (video row = offset / BytesPerLine).
constexpr uint16_t kPageRows = 240;
constexpr uint16_t kPageBytes = kPageRows * BytesPerLine;  // 19200
constexpr uint16_t kShownTopRow = 40;                      // page rows 40-239 are shown
constexpr uint16_t kReflectionBandOffset = 0;              // rows 0-39, shown below the split
constexpr uint16_t kReflectionBandRows = kShownTopRow;
constexpr uint16_t kPage0Offset = 0;
constexpr uint16_t kPage1Offset = kPage0Offset + kPageBytes;             // 19200
constexpr uint16_t kBackgroundOffset = kPage1Offset + kPageBytes;        // 38400: BackgroundArea
constexpr uint16_t kPictureAreaOffset = 60800;                           // PictureArea
constexpr uint16_t kPictureAreaRow = kPictureAreaOffset / BytesPerLine;  // 760

// DrawPage values.
constexpr uint16_t kPage0 = OffsetToSegment(kPage0Offset);                // A000h
constexpr uint16_t kPage1 = OffsetToSegment(kPage1Offset);                // A4B0h
constexpr uint16_t kBackgroundArea = OffsetToSegment(kBackgroundOffset);  // A960h
constexpr uint16_t kPictureArea = OffsetToSegment(kPictureAreaOffset);    // AED8h
static_assert(kPage1 == 0xA4B0 && kBackgroundArea == 0xA960 && kPictureArea == 0xAED8);

// Display start addresses: a page's first shown row.
constexpr uint16_t kShownOffset = kShownTopRow * BytesPerLine;           // 3200
constexpr uint16_t kPage0Start = kPage0Offset + kShownOffset;            // 3200
constexpr uint16_t kPage1Start = kPage1Offset + kShownOffset;            // 22400
constexpr uint16_t kBackgroundStart = kBackgroundOffset + kShownOffset;  // 41600

extern uint16_t DrawPage;

// Byte offset of DrawPage in the A000h window, for copies that address the window directly.
inline uint16_t DrawPageOffset() {
  return SegmentToOffset(DrawPage);
}

// CRTC index in the low byte, value in the high byte, written to 3D4h in this order: a
// 480-line frame of 527 lines, each pixel row scanned twice, byte addressing.
inline constexpr std::array<uint16_t, 10> ModeXCrtcTable = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                                                            0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};

void SetModeX();
// Returns at the start of the next vertical retrace (one in progress is let pass first).
void WaitRetrace();
// Its two halves, for loops that poll the retrace themselves: until it is active (at once
// during a retrace), and until it is over.
void WaitUntilRetrace();
void WaitUntilRetraceOver();
void SetStartAddress(uint16_t offset);
void SetSplitScreen(uint16_t line);
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Load-time values of this folder's variables.
void ResetProgramState();

}  // namespace gfx
