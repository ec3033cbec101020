/*
 * Checks the text script of the show and the stepwise typing that puts it on screen. The
 * ScrollText tests read the entries as plain data, numbered from 1. The fixture tests call
 * TypingStep once per frame, mostly with pages 1 and 2 in turn, and read the outcome from driver
 * and balls globals or from video memory. That state outlives a test, so the fixture resets it
 * each time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "balls/ball_table.h"
#include "driver/frame_loop.h"
#include "driver/typing.h"
#include "gfx/glyphs.h"
#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine.h"

namespace {

TEST(ScrollText, FormatAndControlBytes) {
  // The explicit length matters because the entry starts with a zero byte; a view built from a
  // plain C string would be empty.
  EXPECT_EQ(driver::ScrollText[1], std::string_view("\x00\x01", 2));
  int count[256] = {};
  size_t total = 0, longest = 0;
  for (int i = 1; i <= driver::kScrollEntries; ++i) {
    std::string_view e = driver::ScrollText[i];
    EXPECT_LE(e.size(), 255u) << i;
    total += e.size();
    longest = std::max(longest, e.size());
    for (char ch : e) {
      auto c = static_cast<uint8_t>(ch);
      ++count[c];
      bool control = c == 0x00 || c == 0x01 || c == 0x02 || c == 0x0A || c == 0x0B || c == 0x0D;
      bool text = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::string_view(" !#'(),./:?").find(ch) != std::string_view::npos;
      EXPECT_TRUE(control || text) << "entry " << i << " byte " << int(c);
    }
  }
  // The pauses, dots, picture codes and line breaks pace the show: their numbers are fixed.
  struct Control {
    uint8_t byte;
    int count;
  };
  for (Control c : {Control{0x00, 33}, Control{0x01, 58}, Control{0x02, 36}, Control{0x0A, 4},
                    Control{0x0B, 4}, Control{0x0D, 84}}) {
    EXPECT_EQ(count[c.byte], c.count) << "byte " << int(c.byte);
  }
  // The six control codes above make up 219 of these bytes, which leaves 2103 characters of text.
  EXPECT_EQ(total, 2322u);
  EXPECT_EQ(longest, 57u);
  auto has = [](std::string_view phrase) {
    for (int i = 1; i <= driver::kScrollEntries; ++i) {
      if (driver::ScrollText[i] == phrase) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("    Isn't it nice, is it?\x01\x0D"));
  EXPECT_TRUE(has("  (just to mention THAT!)\x01\x0D"));
}

TEST(ScrollText, EveryScreenLineEndsBeforeColumn320) {
  pc::Machine m;
  gfx::InitGlyphs();
  int x = 4;
  int widest = 0;
  for (int i = 1; i <= driver::kScrollEntries; ++i) {
    for (char ch : driver::ScrollText[i]) {
      auto c = static_cast<uint8_t>(ch);
      if (c == 0x0D) x = 4;
      if (c < 0x20) continue;
      // The edge uses the full glyph width, while x moves on by TypingAdvance. An H, 14 wide,
      // typed at column 4 ends at 18, but the next character starts at 17. x carries over between
      // entries because only 0x0D starts a new line.
      int end = c == ' ' ? x : x + gfx::GlyphTable[gfx::CharMap[c]].width;
      widest = std::max(widest, end);
      EXPECT_LT(end, 320) << "entry " << i;
      x += driver::TypingAdvance(c);
    }
  }
  EXPECT_GT(widest, 250) << "lines use the width of the screen";
}

class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver::ResetTypingState();
    driver::ResetFrameLoopState();
    balls::ResetProgramState();
    gfx::ResetProgramState();
    gfx::InitGlyphs();
    gfx::SetModeX();
  }
  // Runs typing steps (alternating pages, as the frame loop does) until the typing reaches
  // the given entry; returns the frames taken.
  int FramesUntilEntry(int16_t entry) {
    int frames = 0;
    // Reaching the entry is not enough, as a pause ending the previous entry keeps ScrollRunning
    // false until it is over.
    while (driver::ScrollLine != entry || !driver::ScrollRunning) {
      driver::TypingStep(static_cast<int16_t>(1 + frames % 2));
      ++frames;
      if (frames > 100000) break;
    }
    return frames;
  }
  int EntryWith(uint8_t code) {
    // Entry 1 is skipped because it has a 0x01 of its own, timed by the test of the first entry.
    // Entries count from 1, so 0 can mean not found.
    for (int i = 2; i <= driver::kScrollEntries; ++i) {
      if (driver::ScrollText[i].find(static_cast<char>(code)) != std::string_view::npos) return i;
    }
    return 0;
  }
  pc::Machine machine;
};

TEST_F(TypingTest, FirstEntryIsADelayAndAPause) {
  EXPECT_EQ(FramesUntilEntry(2), 2 + 62);
}

TEST_F(TypingTest, PausesHoldTheTextFor62And122Frames) {
  for (auto [code, frames] : {std::pair<uint8_t, int>{0x01, 62}, {0x02, 122}}) {
    int entry = EntryWith(code);
    ASSERT_NE(entry, 0);
    std::string_view e = driver::ScrollText[entry];
    driver::ScrollLine = static_cast<int16_t>(entry);
    // Each byte takes two steps, so a code at index 5 starts at step 10 and the next byte at step
    // 12.
    driver::ScrollStep = static_cast<int16_t>(2 * e.find(static_cast<char>(code)));
    driver::ScrollRunning = true;
    int n = 0;
    int16_t start = driver::ScrollStep;
    // ScrollLine is tested too because a code that ends its entry moves the typing to the next
    // one, where the step starts low again.
    while (driver::ScrollLine == entry && driver::ScrollStep < start + 2) {
      driver::TypingStep(static_cast<int16_t>(1 + n % 2));
      ++n;
    }
    while (!driver::ScrollRunning) {
      driver::TypingStep(1);
      ++n;
    }
    EXPECT_EQ(n, frames) << int(code);
  }
}

TEST_F(TypingTest, ShowingTheScriptPictureTakesThreeAppearingFrames) {
  int entry = EntryWith(0x0A);
  ASSERT_NE(entry, 0);
  driver::ScrollLine = static_cast<int16_t>(entry);
  driver::ScrollStep = static_cast<int16_t>(2 * driver::ScrollText[entry].find('\x0A'));
  int appearing = 0;
  for (int frame = 0; frame < 6; ++frame) {
    driver::TypingStep(static_cast<int16_t>(1 + frame % 2));
    // The state is read between typing and overlay, so a change made by OverlayScript counts from
    // the next frame on. Six frames leave room to notice a fourth appearing one.
    if (driver::ScriptState > 1) ++appearing;
    driver::OverlayScript();
  }
  EXPECT_EQ(appearing, 3);
  EXPECT_EQ(driver::ScriptState, 1);
}

TEST_F(TypingTest, ACharacterGoesIntoThePageAndTheBackgroundAndWidensTheRestore) {
  driver::ScrollLine = 2;  // "Hello and welcome!"
  driver::ScrollStep = 0;
  balls::RestoreRect = {100, 120, 50, 60};
  driver::TypingStep(1);
  EXPECT_EQ(driver::ScrollX, 4) << "the column moves on in the second frame";
  // The rectangle only grows: 100 drops to 4, 50 to 0 and 60 rises to 200, while 120 already
  // reaches far enough.
  EXPECT_EQ(balls::RestoreRect, (balls::Rect{4, 120, 0, 200}));
  auto lit = [](uint16_t page) {
    gfx::DrawPage = page;
    int n = 0;
    for (int16_t y = 224; y < 242; ++y) {
      for (int16_t x = 4; x < 20; ++x) n += gfx::GetPixel(x, y) != 0;
    }
    return n;
  };
  int in_page0 = lit(gfx::kPage0);
  EXPECT_GT(in_page0, 20);
  EXPECT_EQ(lit(gfx::kBackgroundArea), in_page0);
  EXPECT_EQ(lit(gfx::kPage1), 0);
  // The lit helper leaves DrawPage on the page it read last, so the page for the second step is
  // set here.
  gfx::DrawPage = gfx::kPage1;
  driver::TypingStep(2);
  EXPECT_EQ(lit(gfx::kPage1), in_page0);
  EXPECT_EQ(driver::ScrollX, 4 + gfx::GlyphTable[gfx::CharMap['H']].width - 1);
  EXPECT_EQ(gfx::DrawPage, gfx::kPage1);
}

TEST_F(TypingTest, ALineBreakClearsTheLineInPageAndBackground) {
  gfx::DrawPage = gfx::kBackgroundArea;
  for (int16_t y = 224; y <= 240; ++y) gfx::DrawLine(0, y, 319, y, static_cast<uint8_t>(y - 30));
  gfx::DrawText(40, 224, "Hi");
  gfx::DrawPage = gfx::kPage0;
  gfx::DrawText(40, 224, "Hi");
  driver::ScrollX = 200;
  // The colour ramp was drawn in the background area alone, and with text over it. Finding it
  // clean on page 0 as well shows that the rows are coloured anew rather than copied.
  driver::ClearTextLine();
  for (uint16_t page : {gfx::kPage0, gfx::kBackgroundArea}) {
    gfx::DrawPage = page;
    for (int16_t y = 224; y <= 240; ++y) {
      for (int16_t x = 0; x < 320; x += 7) {
        EXPECT_EQ(gfx::GetPixel(x, y), y - 30) << page << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
