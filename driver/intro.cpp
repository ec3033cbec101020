#include "driver/intro.h"

#include <cstdint>

#include "driver/frame_loop.h"
#include "driver/palette.h"
#include "gfx/glyphs.h"
#include "gfx/latch.h"
#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/cpu.h"
#include "pc/ports.h"

namespace driver {

namespace {

constexpr int16_t kPictureTop = gfx::kPictureAreaRow;
constexpr int16_t kReflectionSourceRow = 142;
constexpr int kFadeHold = 140;  // retraces, about two seconds
constexpr char kTitleGlyph[] = "\x01";
constexpr char kScriptCharacter[] = "\xFA";

}  // namespace

void DrawBackgroundBands() {
  for (int16_t row = 50; row <= 78; ++row) {
    gfx::DrawLine(0, row, 319, row, static_cast<uint8_t>(row + 141));
  }
  for (int16_t row = 79; row <= 106; ++row) {
    gfx::DrawLine(0, row, 319, row, static_cast<uint8_t>(298 - row));
  }
  for (int16_t row = 140; row <= 240; ++row) {
    gfx::DrawLine(0, row, 319, row, static_cast<uint8_t>((row - 140) / 2 + 190));
  }
}

void RollTitleLogo() {
  // Nothing waits on an interrupt during the roll: no hook is installed and the music has
  // not started yet.
  pc::DisableInterrupts();
  // The logo starts just below the page's last row; its trail one row lower, taken from
  // the same place in the background.
  uint16_t picture_dest = gfx::kPageBytes;
  uint16_t trail_dest = gfx::kPageBytes + gfx::BytesPerLine;
  uint16_t trail_source = gfx::kBackgroundOffset + trail_dest;
  uint16_t count = 1;
  for (int n = 200; n >= 10; --n) {
    uint16_t page = gfx::DrawPageOffset();
    gfx::WaitUntilRetrace();
    gfx::LatchCopyTrail(trail_source, static_cast<uint16_t>(page + trail_dest), count);
    count = n > 170 ? static_cast<uint16_t>((201 - n) * 50) : 4480;
    gfx::LatchCopyPicture(gfx::kPictureAreaOffset, static_cast<uint16_t>(page + picture_dest),
                          count);
    CopyReflection(kReflectionSourceRow, 0, 80);
    gfx::WaitUntilRetraceOver();
    trail_source = static_cast<uint16_t>(trail_source - 80);
    trail_dest = static_cast<uint16_t>(trail_dest - 80);
    picture_dest = static_cast<uint16_t>(picture_dest - 80);
    FlipPages();
  }
  pc::EnableInterrupts();
}

void RunIntro() {
  gfx::DrawPage = gfx::kBackgroundArea;
  gfx::SetStartAddress(gfx::kPage0Start);
  DrawBackgroundBands();

  gfx::DrawPage = gfx::kPage0;
  gfx::DrawGlyphString(5, kPictureTop, kTitleGlyph);
  gfx::BuildPlaneMasks(kPictureTop);

  gfx::SetSplitScreen(400);

  // The background's shown rows into both pages, in four blocks of 56 rows.
  constexpr uint16_t kBlockBytes = 56 * gfx::BytesPerLine;
  for (uint16_t page : {gfx::kPage0Offset, gfx::kPage1Offset}) {
    for (uint16_t block = 0; block < 4; ++block) {
      const auto offset = static_cast<uint16_t>(gfx::kShownOffset + block * kBlockBytes);
      gfx::LatchCopyBlock(static_cast<uint16_t>(gfx::kBackgroundOffset + offset),
                          static_cast<uint16_t>(page + offset));
    }
  }

  CopyReflection(kReflectionSourceRow, 0, 80);
  FadeInBackground();
  for (int i = 0; i < kFadeHold; ++i) gfx::WaitRetrace();

  RollTitleLogo();

  gfx::DrawPage = gfx::kPictureArea;
  for (int16_t row = 0; row <= 56; ++row) gfx::DrawLine(0, row, 319, row, 0);
  gfx::DrawText(80, 8, kScriptCharacter);

  gfx::DrawPage = gfx::kPage0;
  gfx::BuildPlaneMasks(kPictureTop);
  gfx::DrawGlyphString(5, 530, kTitleGlyph);

  gfx::SetStartAddress(gfx::kBackgroundStart);
}

}  // namespace driver
