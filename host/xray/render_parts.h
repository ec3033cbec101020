// The view's parts, each drawn by its own file from its panel's content origin, and what
// they share.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "host/xray/layout.h"
#include "host/xray/picture.h"
#include "host/xray/snapshot.h"

namespace host::xray {

inline constexpr uint32_t kBackground = 0x101018;
inline constexpr uint32_t kText = 0xC8C8C8;
inline constexpr uint32_t kDim = 0x707078;
inline constexpr uint32_t kHeading = 0xFFE080;
inline constexpr uint32_t kExplain = 0x90D0FF;
inline constexpr uint32_t kHighlight = 0x304870;
inline constexpr uint32_t kCursor = 0xFFFF40;
inline constexpr uint32_t kMixCursor = 0x40E0FF;
inline constexpr uint32_t kRefill = 0x402020;
inline constexpr uint32_t kSplit = 0xFF40FF;
inline constexpr uint32_t kWave = 0x60D060;
inline constexpr uint32_t kPanelEdge = 0x283040;
// The view's outline: one pixel around the whole picture, in a colour nothing else uses,
// so that a test can find the view on a screen.
inline constexpr uint32_t kViewEdge = 0x3A6EA5;
// The routine groups' colours, in the timing graph and the raster bar; 0: not drawn (the
// wait for the retrace, the empty part of each bar).
inline constexpr std::array<uint32_t, 8> kGroupColours = {0x909090, 0x40C0FF, 0,        0xFF60FF,
                                                          0xE0A040, 0x60E060, 0x4060FF, 0xFF6040};
inline constexpr uint32_t kWaitColour = 0x202830;

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void DrawMemory(Picture& p, const Snapshot& s, const ViewLayout& l, const ViewOptions& o);
void DrawPalette(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawRegisters(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawSound(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawChannels(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawModule(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawTiming(Picture& p, const Snapshot& s, const ViewLayout& l);
void DrawKeys(Picture& p, const Snapshot& s, const ViewLayout& l, const ViewOptions& o);
void DrawTimeline(Picture& p, const Snapshot& s, const ViewLayout& l);

// "C-3" for a period, by the nearest semitone; "---" for none.
std::string NoteName(uint16_t period);

}  // namespace host::xray
