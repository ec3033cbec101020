// The show: one pass draws a frame into the hidden page and flips pages, until the ending
// has faded the palette out.
#pragma once
#include <cstdint>

namespace driver {

extern uint32_t FrameCount;        // frames shown since the set-up cleared it
extern bool EndingActive;          // Esc was pressed
extern int16_t ScriptState;        // script picture: 0 hidden, 3 and 2 appearing, 1 shown
extern int16_t ScriptEraseFrames;  // frames left that restore the script picture's area

// Mirrors the page upside down into the band below the split line: band row 38 first, up to
// row 0, from the given page row of DrawPage, three source rows per band row for the first
// 20 band rows and two for the other 19.
void CopyReflection(int16_t source_row, int16_t first_column, int16_t width);

// One frame; returns false once the ending has found nothing left to fade.
bool RunFrame();
void RunFrameLoop();

// The pieces of a frame, in their order.
void RestoreBackground();
void EraseScript();
void OverlayScript();
void RefreshReflection();
void ServiceMusic();
void FlipPages();
void HandleKeys();
bool RunEnding();

// The count of samples mixed per frame, from the frame rate reached so far.
uint16_t MixCountFor(uint32_t ticks, uint32_t frames, bool fast, bool ending);

void ResetFrameLoopState();

}  // namespace driver
