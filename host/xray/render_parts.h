// The view's parts, each drawn by its own file, and what they share.
#pragma once
#include <cstdint>
#include <string>

#include "host/xray/picture.h"
#include "host/xray/snapshot.h"

namespace host::xray {

inline constexpr uint32_t kBackground = 0x101018;
inline constexpr uint32_t kText = 0xC8C8C8;
inline constexpr uint32_t kDim = 0x707078;
inline constexpr uint32_t kHeading = 0xFFE080;
inline constexpr uint32_t kHighlight = 0x304870;
inline constexpr uint32_t kCursor = 0xFFFF40;
inline constexpr uint32_t kMixCursor = 0x40E0FF;
inline constexpr uint32_t kRefill = 0x402020;
inline constexpr uint32_t kSplit = 0xFF40FF;

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void DrawMemory(Picture& p, const Snapshot& s);
void DrawPalette(Picture& p, const Snapshot& s);
void DrawSound(Picture& p, const Snapshot& s);
void DrawMixer(Picture& p, const Snapshot& s);
void DrawModule(Picture& p, const Snapshot& s);
void DrawTiming(Picture& p, const Snapshot& s);

// "C-3" for a period, by the nearest semitone; "---" for none.
std::string NoteName(uint16_t period);

}  // namespace host::xray
