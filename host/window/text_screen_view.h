// The text screen's picture: 80x25 cells of the host's 8x16 font, light grey on black.
#pragma once
#include <cstdint>
#include <vector>

#include "host/window/text_screen.h"

namespace host {

inline constexpr int kTextPictureWidth = TextScreen::kColumns * 8;
inline constexpr int kTextPictureHeight = TextScreen::kRows * 16;
inline constexpr uint32_t kTextInk = 0xAAAAAA;  // the DOS console's light grey
inline constexpr uint32_t kTextPaper = 0x000000;

// The screen as kTextPictureWidth x kTextPictureHeight pixels of 0xRRGGBB, with the cursor,
// when shown, as an underline in its cell.
void DrawTextScreen(const TextScreen& screen, bool cursor, std::vector<uint32_t>* pixels);

}  // namespace host
