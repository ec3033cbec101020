#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

// A host that takes longer than a frame to show each frame must not make the program miss
// the retraces it waits for.
TEST(RealClock, SlowFramesDoNotHideRetraces) {
  pc::MachineConfig config;
  config.clock = pc::ClockMode::Real;
  pc::Machine m(config);
  pc::bios::SetVideoMode(0x13);
  int frames = 0;
  m.hooks.frame_shown = [&frames](const pc::Frame&) {
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  };
  for (int i = 0; i < 6; ++i) {
    while (pc::inp(0x3DA) & 0x08) {
    }
    while (!(pc::inp(0x3DA) & 0x08)) {
    }
  }
  EXPECT_GE(frames, 6);
}

// The real clock blocks the host only through the host's sleep door, for moments ahead of
// the host's clock; the virtual clock never calls it.
TEST(RealClock, WaitsOnlyThroughTheSleepDoor) {
  for (pc::ClockMode mode : {pc::ClockMode::Real, pc::ClockMode::Virtual}) {
    pc::MachineConfig config;
    config.clock = mode;
    pc::Machine m(config);
    std::vector<pc::Time> sleeps;
    m.hooks.sleep = [&sleeps](pc::Time duration) {
      sleeps.push_back(duration);
      std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
    };
    // A host held up past a whole span (a loaded machine) has nothing left to wait for in
    // it: in real time the spans go on until the host waited, ten at most.
    pc::Time until = 0;
    for (int span = 0; span < (mode == pc::ClockMode::Real ? 10 : 1) && sleeps.empty(); ++span) {
      until += pc::Milliseconds(120);
      m.AdvanceTo(until);
      EXPECT_EQ(m.Now(), until);
    }
    if (mode == pc::ClockMode::Virtual) {
      EXPECT_TRUE(sleeps.empty());
      continue;
    }
    ASSERT_FALSE(sleeps.empty()) << "the timer's ticks lie ahead of the host's clock";
    for (pc::Time d : sleeps) {
      EXPECT_GT(d, 0);
      EXPECT_LE(d, until);
    }
  }
}

}  // namespace
