#include <gtest/gtest.h>

#include <string>

#include "driver/program.h"
#include "driver/state.h"
#include "host/headless/headless_options.h"
#include "host/process/show_stats.h"
#include "pc/machine.h"
#include "pc/processor.h"
#include "player/player.h"

namespace {

// The time a charge takes follows the class's clock and family, and whatever falls due
// inside it happens at its own moment, with the rest of the work after it.
TEST(ProcessorTime, ChargesTakeTheClassesTimeAndLetEventsFallAtTheirMoments) {
  struct Case {
    const char* machine;
    pc::Time expected;  // for {1000 cycles on a 386, 500 on a 486}
    pc::Time small;     // for 1000 charges of one cycle
  };
  for (const Case& c : {Case{"386sx-16", pc::Nanoseconds(62500), pc::Nanoseconds(62500)},
                        Case{"486dx2-66", pc::Nanoseconds(7500), pc::Nanoseconds(15000)}}) {
    SCOPED_TRACE(c.machine);
    pc::MachineConfig config;
    config.machine_class = pc::FindMachineClass(c.machine);
    ASSERT_NE(config.machine_class, nullptr);
    pc::Machine m(config);
    const pc::Time start = m.Now();
    pc::Time seen = -1;
    const pc::Time due = start + c.expected / 3;
    m.Schedule(due, [&m, &seen] { seen = m.Now(); });
    pc::Charge({1000, 500});
    EXPECT_EQ(seen, due);
    EXPECT_NEAR(static_cast<double>(m.Now() - start), static_cast<double>(c.expected), 1.0);
    // Many small charges add up to one large one.
    const pc::Time before = m.Now();
    for (int i = 0; i < 1000; ++i) pc::Charge({1, 1});
    EXPECT_NEAR(static_cast<double>(m.Now() - before), static_cast<double>(c.small), 1.0);
  }
}

struct ShowRun {
  pc::Vga::DisplayCounts counts;
  double fps = 0;
  uint16_t mix_chunk = 0;
  uint64_t gaps = 0;
  bool sound = false;
};

// The show with music from the shipped module, Esc at `esc` seconds.
ShowRun RunShow(const char* machine, bool fast, double esc) {
  pc::StringConsole console(fast ? "y\ny\n7\n" : "n\ny\n7\n");
  pc::MachineConfig config;
  config.seed = 3;
  config.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  config.machine_class = pc::FindMachineClass(machine);
  pc::Machine m(config);
  host::SoundGapWatch gaps;
  m.hooks.console = &console;
  m.hooks.sound = &gaps;
  const auto at = static_cast<pc::Time>(esc * 1e9);
  m.Schedule(at, [&m] { m.keyboard().Press(0x01); });
  m.Schedule(at + pc::Milliseconds(50), [&m] { m.keyboard().Release(0x01); });
  try {
    driver::ProgramMain();
  } catch (const pc::ProgramExit&) {
  }
  ShowRun run;
  run.counts = m.vga().display_counts();
  run.fps = driver::FramesPerSecond;
  run.mix_chunk = player::MixChunk;
  run.gaps = gaps.gaps();
  run.sound = gaps.started();
  return run;
}

// On the default class every frame takes at least one retrace, whether FastMachine adds its
// balls and music or not, through the formation changes where little is drawn: no retrace
// shows two frames and the program measures the display's own rate.
TEST(ProcessorTime, OnTheDefaultClassNoFrameEndsInsideTheRetraceItStartedIn) {
  const char* machine = pc::DefaultMachineClass().name.data();
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "FastMachine" : "slow answer");
    const ShowRun run = RunShow(machine, fast, 50);
    EXPECT_TRUE(run.sound);
    EXPECT_GT(run.counts.retraces, 2900u);
    EXPECT_EQ(run.counts.with_several_flips, 0u);
    EXPECT_GT(run.fps, 59.0);
    EXPECT_LE(run.fps, 59.72);
    EXPECT_EQ(run.gaps, 0u);
  }
}

// A slow machine takes more than a retrace for the heavy frames: the program measures a
// lower rate and mixes more per frame to keep the card fed.
TEST(ProcessorTime, ASlowClassLowersTheFrameRateAndRaisesTheMixCount) {
  const ShowRun fast = RunShow("486dx2-66", false, 30);
  const ShowRun slow = RunShow("386sx-16", false, 30);
  EXPECT_LT(slow.fps, fast.fps - 5);
  EXPECT_GT(slow.counts.without_new_frame, fast.counts.without_new_frame + 300);
  EXPECT_GT(slow.mix_chunk, fast.mix_chunk);
  EXPECT_EQ(slow.counts.with_several_flips, 0u);
  EXPECT_TRUE(slow.sound);
  EXPECT_EQ(slow.gaps, 0u);
}

TEST(ProcessorTime, AnUnknownMachineIsRefusedWithTheNames) {
  const host::HeadlessParse parse = host::ParseHeadlessArgs({"--machine", "8088-4"});
  ASSERT_FALSE(parse.error.empty());
  EXPECT_NE(parse.error.find("8088-4"), std::string::npos);
  for (const pc::MachineClass& c : pc::MachineClasses()) {
    EXPECT_NE(parse.error.find(std::string(c.name)), std::string::npos) << c.name;
    EXPECT_EQ(host::ParseHeadlessArgs({"--machine", std::string(c.name)}).options.machine, &c);
  }
}

}  // namespace
