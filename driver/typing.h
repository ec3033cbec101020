// The text typed into the line near the bottom of the picture, one character every two frames.
#pragma once
#include <cstdint>
#include <string_view>

namespace driver {

constexpr int kScrollEntries = 87;
// Entries 1..87 of the stored text (entry 0 unused); each at most 255 bytes. Control bytes:
// 00h a delay, 01h/02h pauses of 30/60 frames, 0Ah/0Bh show/hide the script picture,
// 0Dh a line break.
extern const std::string_view ScrollText[kScrollEntries + 1];

extern int16_t ScrollLine;   // current entry, 1..87
extern int16_t ScrollStep;   // half-character position in the entry
extern int16_t ScrollX;      // screen column of the next character
extern bool ScrollRunning;   // false while a pause runs
extern int16_t ScrollPause;  // frames left in the pause

constexpr int16_t kTextRow = 224;

// One frame's typing into the page of this frame (1 or 2) and into BackgroundArea.
void TypingStep(int16_t page);
void ClearTextLine();
// How far the typing moves on after a character.
int16_t TypingAdvance(uint8_t c);

void ResetTypingState();

}  // namespace driver
