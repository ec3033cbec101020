#include "driver/typing.h"

#include <algorithm>
#include <string>

#include "balls/ball_table.h"
#include "driver/frame_loop.h"
#include "gfx/glyphs.h"
#include "gfx/latch.h"
#include "gfx/modex.h"
#include "pc/memory.h"
#include "pc/processor.h"

namespace driver {

int16_t ScrollLine = 1;
int16_t ScrollStep = 0;
int16_t ScrollX = 4;
bool ScrollRunning = true;
int16_t ScrollPause = 0;

namespace {

constexpr int16_t kClearFirstRow = 224;
constexpr int16_t kClearLastRow = 240;

// Processor cycles (docs/processor_time.md): the step's byte fetch and dispatch; per row of
// the cleared line its offsets and loop (the stores are the bus's time).
constexpr pc::Cycles kTypingStep = {40, 18};
constexpr pc::Cycles kClearRow = {30, 15};

uint8_t EntryByte(int16_t line, int16_t index) {
  std::string_view entry = ScrollText[line];
  return index < static_cast<int16_t>(entry.size())
             ? static_cast<uint8_t>(entry[static_cast<size_t>(index)])
             : 0;
}

void DrawCharacter(uint8_t c, int16_t page) {
  std::string s(1, static_cast<char>(c));
  gfx::DrawText(ScrollX, kTextRow, s);
  // The background gets it too, so balls passing over it later do not wipe it out.
  gfx::DrawPage = gfx::kBackgroundArea;
  gfx::DrawText(ScrollX, kTextRow, s);
  gfx::DrawPage = page == 1 ? gfx::kPage0 : gfx::kPage1;

  balls::Rect& r = balls::RestoreRect;
  r.XMin = std::min(r.XMin, ScrollX);
  r.XMax = std::max(r.XMax, static_cast<int16_t>(ScrollX + 20));
  r.YMin = 0;
  r.YMax = 200;
  if (ScrollStep & 1) ScrollX = static_cast<int16_t>(ScrollX + TypingAdvance(c));
}

}  // namespace

int16_t TypingAdvance(uint8_t c) {
  uint8_t glyph = gfx::CharMap[c];
  if (c == ' ' || glyph == 0) return 10;
  return static_cast<int16_t>(gfx::GlyphTable[glyph].width - 1);
}

void ClearTextLine() {
  // Each row of the line is one colour: load the latches from its first byte in the
  // background and write them over the whole row of the background and of the page.
  uint16_t page = gfx::DrawPageOffset();
  pc::Charge(kClearRow, kClearLastRow - kClearFirstRow + 1);
  gfx::LatchBegin();
  for (int16_t row = kClearFirstRow; row <= kClearLastRow; ++row) {
    auto background = static_cast<uint16_t>(gfx::kBackgroundOffset + row * gfx::BytesPerLine);
    auto target = static_cast<uint16_t>(page + row * gfx::BytesPerLine);
    pc::peekb(gfx::kVideoSegment, background);
    pc::StoreRun es(gfx::kVideoSegment, 2 * gfx::BytesPerLine);
    for (uint16_t i = 0; i < gfx::BytesPerLine; ++i)
      es.pokeb(static_cast<uint16_t>(background + i), 0);
    for (uint16_t i = 0; i < gfx::BytesPerLine; ++i) es.pokeb(static_cast<uint16_t>(target + i), 0);
    es.Flush();
  }
  gfx::LatchEnd();
}

void TypingStep(int16_t page) {
  pc::Charge(kTypingStep);
  if (!ScrollRunning) {
    if (--ScrollPause == 0) ScrollRunning = true;
    return;
  }
  uint8_t c = EntryByte(ScrollLine, static_cast<int16_t>(ScrollStep / 2));
  switch (c) {
    case 0x01:
      ScrollRunning = false;
      ScrollPause = 30;
      break;
    case 0x02:
      ScrollRunning = false;
      ScrollPause = 60;
      break;
    case 0x0A:
      ScriptState = 3;
      break;
    case 0x0B:
      ScriptState = 0;
      ScriptEraseFrames = 2;
      break;
    case 0x0D:
      ScrollX = 4;
      ClearTextLine();
      balls::RestoreRect = {0, 319, 0, 200};
      break;
    default:
      if (c >= 0x20) DrawCharacter(c, page);
      break;
  }
  ++ScrollStep;
  if (ScrollStep / 2 >= static_cast<int16_t>(ScrollText[ScrollLine].size())) {
    ScrollLine = static_cast<int16_t>(ScrollLine == kScrollEntries ? 1 : ScrollLine + 1);
    ScrollStep = 0;
  }
}

void ResetTypingState() {
  ScrollLine = 1;
  ScrollStep = 0;
  ScrollX = 4;
  ScrollRunning = true;
  ScrollPause = 0;
}

}  // namespace driver
