/*
 * Tests installing and removing the timer and keyboard interrupt handlers. Each test gets a fresh
 * machine with reset hook state, lets machine time pass so that interrupts arrive, and then
 * compares the driver's counters with the BIOS's own data. InstallHooks replaces vectors 08h and
 * 09h and enters RemoveHooks as exit procedure; RemoveHooks puts the earlier values back.
 */
#include <gtest/gtest.h>

#include "driver/hooks.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override { driver::ResetHookState(); }
  uint32_t BiosTicks() { return pc::peekd(pc::kBiosDataSegment, pc::kTickCountOffset); }
  // The extra 10 microseconds carry the clock past the last tick, so its handler has run before
  // the counters are read.
  void Ticks(int n) {
    pc::Spin(pc::Pit::TickTime(static_cast<uint64_t>(n)) + pc::Microseconds(10));
  }
  pc::Machine machine;
};

TEST_F(HooksTest, TimerHookCountsAndTheBiosClockStandsStill) {
  Ticks(3);
  uint32_t bios_before = BiosTicks();
  EXPECT_EQ(bios_before, 3u);
  driver::InstallHooks();
  EXPECT_EQ(driver::TickCount, 0u);
  Ticks(5);
  EXPECT_EQ(driver::ReadTickCount(), 5u);
  EXPECT_EQ(driver::PaletteTicks, 5);
  EXPECT_EQ(BiosTicks(), bios_before);
  EXPECT_EQ(machine.pic().in_service(), 0) << "every tick ends with an end of interrupt";

  driver::RemoveHooks();
  Ticks(2);
  // Ticks taken by the hook are lost to the BIOS: after 3 + 5 + 2 ticks its count is 5, not 10.
  EXPECT_EQ(BiosTicks(), bios_before + 2);
  EXPECT_EQ(driver::TickCount, 5u);
}

TEST_F(HooksTest, PaletteTicksWrapAt256) {
  driver::InstallHooks();
  driver::PaletteTicks = 255;
  Ticks(1);
  EXPECT_EQ(driver::PaletteTicks, 0);
}

// A release sends the make code plus 80h (39h becomes B9h) and must leave LastScanCode alone.
TEST_F(HooksTest, KeyboardHookKeepsMakeCodesOnlyAndAcknowledgesThem) {
  driver::InstallHooks();
  struct Step {
    uint8_t code;
    uint8_t last_after;
    int pulses_after;
  };
  const Step steps[] = {
      {0x39, 0x39, 1},  // Space pressed
      {0xB9, 0x39, 1},  // released: no change, no acknowledge
      {0x1E, 0x1E, 2},  // another key replaces it
      {0x1E, 0x1E, 3},  // typematic repeat: stored again
      {0x9E, 0x1E, 3},
  };
  for (const Step& s : steps) {
    machine.keyboard().Push(s.code);
    // Gives the code time to arrive and raise its interrupt.
    pc::Spin(pc::Milliseconds(2));
    EXPECT_EQ(driver::LastScanCode, s.last_after) << std::hex << int(s.code);
    EXPECT_EQ(machine.keyboard().acknowledge_pulses(), s.pulses_after);
  }
  EXPECT_EQ(pc::bios::BufferedKeys(), 0) << "no key reaches the BIOS while the hook is in";
  driver::RemoveHooks();
  machine.keyboard().Press(0x1E);
  pc::Spin(pc::Milliseconds(2));
  EXPECT_EQ(pc::bios::BufferedKeys(), 1);
}

TEST_F(HooksTest, RemoveBeforeInstallChangesNothingAndTwiceIsHarmless) {
  pc::Isr timer = pc::GetIntVec(0x08);
  pc::Isr keyboard = pc::GetIntVec(0x09);
  driver::RemoveHooks();
  EXPECT_EQ(pc::GetIntVec(0x08), timer);
  EXPECT_EQ(pc::ExitProc(), nullptr);

  driver::InstallHooks();
  EXPECT_EQ(pc::GetIntVec(0x08), driver::TimerHook);
  EXPECT_EQ(pc::GetIntVec(0x09), driver::KeyboardHook);
  EXPECT_EQ(pc::ExitProc(), driver::RemoveHooks);
  driver::RemoveHooks();
  // The second call must not disturb the vectors already restored.
  driver::RemoveHooks();
  EXPECT_EQ(pc::GetIntVec(0x08), timer);
  EXPECT_EQ(pc::GetIntVec(0x09), keyboard);
  EXPECT_EQ(pc::ExitProc(), nullptr);
}

// A plain function pointer can carry no state, so the call leaves its trace in vector 60h.
void PreviousExitProc() {
  pc::SetIntVec(0x60, driver::TimerHook);
}

TEST_F(HooksTest, ProgramEndRestoresVectorsThroughTheExitChain) {
  pc::Isr timer = pc::GetIntVec(0x08);
  // Set before InstallHooks, which saves it as the next link of the chain.
  pc::ExitProc() = PreviousExitProc;
  driver::InstallHooks();
  EXPECT_THROW(pc::Halt(0), pc::ProgramExit);
  EXPECT_EQ(pc::GetIntVec(0x08), timer);
  EXPECT_EQ(pc::GetIntVec(0x60), driver::TimerHook) << "the chain went on to the saved procedure";
}

}  // namespace
