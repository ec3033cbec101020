// The text screen's picture as the VGA's text mode draws it: 80x25 cells of nine dots by 16
// lines, the host's 8x16 font in them (host/text/draw_text.h), light grey on black: 720x400,
// which the monitor shows at 70 Hz in its 4:3 shape.
#pragma once
#include <cstdint>
#include <vector>

#include "host/text/draw_text.h"
#include "host/window/text_screen.h"

namespace host {

inline constexpr int kTextPictureWidth = TextScreen::kColumns * text::kTextModeCellWidth;
inline constexpr int kTextPictureHeight = TextScreen::kRows * 16;
inline constexpr uint32_t kTextInk = 0xAAAAAA;  // the DOS console's light grey
inline constexpr uint32_t kTextPaper = 0x000000;

// The screen as kTextPictureWidth x kTextPictureHeight pixels of 0xRRGGBB, with the cursor,
// when shown, as an underline in its cell.
void DrawTextScreen(const TextScreen& screen, bool cursor, std::vector<uint32_t>* pixels);

// The picture in its 4:3 shape at width x height (the box a 320x240 picture would take):
// each pixel the picture's pixel under its centre.
void StretchTextPicture(const std::vector<uint32_t>& pixels, int width, int height, uint32_t* out,
                        size_t stride);

}  // namespace host
