#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
  m.vga().on_frame = [&frames](const pc::Frame&) {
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

}  // namespace
