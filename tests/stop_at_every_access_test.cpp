// A stop that a machine event throws (a limit, a signal's poll, an output that fails at a
// retrace) at any access of the program's drawing ends the run cleanly: the stop's status
// comes back, nothing aborts, and nothing reaches the machine after the throw (no batch of
// pixels, stores or copies is flushed on the way out).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "balls/ball_table.h"
#include "balls/sprites.h"
#include "case_names.h"
#include "driver/frame_loop.h"
#include "driver/intro.h"
#include "driver/palette.h"
#include "driver/typing.h"
#include "gfx/glyphs.h"
#include "gfx/modex.h"
#include "host/process/run.h"
#include "pc/machine.h"

namespace {

constexpr int kStopStatus = 3;

struct Stretch {
  const char* name;
  std::function<void()> draw;
  pc::Time first_part = pc::kNever;  // where the stretch is long: the part stopped in
};

void PrintTo(const Stretch& s, std::ostream* os) {
  *os << s.name;
}

void SetUpProgram() {
  driver::ResetPaletteState();
  driver::ResetFrameLoopState();
  gfx::ResetProgramState();
  balls::ResetProgramState();
  gfx::InitGlyphs();
  gfx::SetModeX();
  driver::BuildPalette();
}

// The shortest bus access of the machine's class: with stop moments that far apart, every
// access of the stretch is the first to reach one of them (its cost is at least that).
pc::Time ShortestAccess() {
  const pc::MachineClass& c = pc::DefaultMachineClass();
  return std::min({c.port_cost, c.vga_port_cost, c.video_memory_cost});
}

struct Outcome {
  int status = 0;
  pc::Time start = 0;
  pc::Time stopped_at = -1;  // the clock when the event threw
  pc::Time after = -1;       // the clock when the run had ended
};

// The stretch on a fresh machine, with an event at `offset` after its start that stops it
// (none for 0).
Outcome RunStopped(const Stretch& s, pc::Time offset) {
  pc::Machine m;
  SetUpProgram();
  Outcome out;
  out.start = m.Now();
  if (offset > 0) {
    m.Schedule(out.start + offset, [&] {
      out.stopped_at = m.Now();
      throw host::HostStop{kStopStatus, ""};
    });
  }
  out.status = host::RunProgram(s.draw);
  out.after = m.Now();
  return out;
}

class StopAtEveryAccess : public ::testing::TestWithParam<Stretch> {};

TEST_P(StopAtEveryAccess, EndsWithTheStopsStatusAndTouchesNothingAfterIt) {
  const Stretch& s = GetParam();
  const Outcome whole = RunStopped(s, 0);
  ASSERT_EQ(whole.status, 0);
  const pc::Time length = std::min(whole.after - whole.start, s.first_part);
  const pc::Time step = ShortestAccess();
  ASSERT_GT(length, 100 * step);
  for (pc::Time offset = step; offset <= length; offset += step) {
    const Outcome out = RunStopped(s, offset);
    ASSERT_EQ(out.status, kStopStatus) << "stopped at " << offset << " ns";
    ASSERT_EQ(out.after, out.stopped_at)
        << "the machine was reached after the stop at " << offset << " ns";
  }
}

// The intro's first band (a line of pixels), a glyph, the reflection's latched copies, the
// typed line's clear (runs of byte stores) and a ball (plane words, else byte stores).
INSTANTIATE_TEST_SUITE_P(
    Drawing, StopAtEveryAccess,
    ::testing::Values(
        Stretch{"bands", [] { driver::DrawBackgroundBands(); }, pc::Microseconds(200)},
        Stretch{"glyph",
                [] {
                  gfx::DrawPage = gfx::kPage0;
                  gfx::DrawText(40, 60, "!");
                }},
        Stretch{"reflection", [] { driver::CopyReflection(142, 20, 6); }},
        Stretch{"text line clear", [] { driver::ClearTextLine(); }, pc::Microseconds(100)},
        Stretch{"ball",
                [] {
                  gfx::DrawPage = gfx::kPage0;
                  balls::DrawBall(101, 120, 0);
                }}),
    [](const ::testing::TestParamInfo<Stretch>& p) { return test_names::Words(p.param.name); });

}  // namespace
