// Snapshots for the X-ray view read the machine and the program as they are, and change
// neither.
#include <gtest/gtest.h>

#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/inspect.h"
#include "gfx/modex.h"
#include "host/xray/capture.h"
#include "pc/machine.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "player/state.h"

namespace {

using pc::outp;
namespace ports = pc::ports;

TEST(XrayCapture, ReadsPlanesPaletteDmaAndInterruptsAsTheDevicesHoldThem) {
  pc::Machine m;
  // A row is 80 bytes in each plane and every byte is one pixel, so offset 81 in plane 2 is pixel
  // 326 of the snapshot's flat picture.
  m.vga().SetPlaneByte(2, 81, 0x5A);  // row 1, byte 1, plane 2: pixel 4 * 81 + 2
  // The DAC takes red, green and blue in turn, six bits each. Widened to eight bits by repeating
  // the top bits, 63 becomes FFh and 32 becomes 82h, hence FF0082h below.
  outp(ports::kDacWriteIndex, 9);
  for (uint8_t c : {uint8_t{63}, uint8_t{0}, uint8_t{32}}) outp(ports::kDacData, c);
  // Channel 1 at 1234h, 100h bytes, as a player programs it.
  outp(ports::kDmaSingleMask, 0x05);
  // The address and count registers take two writes each, low byte first. Clearing the flip-flop
  // makes the next write the low one; without that, 1234h could arrive with its bytes swapped. The
  // count is one less than the length, so 100h bytes are written as FFh.
  outp(ports::kDmaClearFlipFlop, 0);
  outp(ports::kDmaMode, 0x49);
  outp(ports::kDmaAddress1, 0x34);
  outp(ports::kDmaAddress1, 0x12);
  outp(ports::kDmaCount1, 0xFF);
  outp(ports::kDmaCount1, 0x00);
  outp(ports::kDmaSingleMask, 0x01);
  m.keyboard().Press(0x1E);
  // Time has to pass for the key's interrupt to be delivered; the count for IRQ 1 is checked
  // below.
  m.AdvanceTo(m.Now() + pc::Milliseconds(1));

  const pc::Time before = m.Now();
  // A processor read of video memory loads the VGA's latches, so a snapshot that read the planes
  // that way would change what the program's next latched write stores.
  const uint32_t latches = m.vga().Latches();
  host::xray::Recorder recorder;
  const host::xray::Snapshot s = recorder.Take(m);
  EXPECT_EQ(m.Now(), before);
  EXPECT_EQ(m.vga().Latches(), latches);

  EXPECT_EQ(s.video[4 * 81 + 2], 0x5A);
  EXPECT_EQ(s.video[4 * 81 + 1], 0);
  EXPECT_EQ(s.palette[9], 0xFF0082u);
  EXPECT_TRUE(s.card);
  EXPECT_EQ(s.dma_channel, 1);
  EXPECT_EQ(s.dma_address, 0x1234);
  EXPECT_EQ(s.dma_remaining, 0xFF);
  EXPECT_FALSE(s.dma_masked);
  EXPECT_EQ(s.irq_counts[1], 1u);
  EXPECT_EQ(s.regions.front().offset, gfx::kPage0Offset);
}

TEST(XrayCapture, ReadsTheProgramsPagesChannelsAndFigures) {
  pc::Machine m;
  gfx::DrawPage = gfx::kPage1;
  driver::FrameCount = 120;
  driver::TickCount = 40;
  // The program numbers its channels from 1 and the snapshot from 0, so entry 3 appears as
  // channels[2].
  player::ChannelState[3].instrument = 0;
  player::ChannelState[3].period = 428;
  player::ChannelState[3].volume = 33;
  player::ChannelState[3].segment = 0x2000;
  player::ChannelState[3].position = 500;
  const host::xray::Snapshot s = host::xray::Recorder().Take(m);
  EXPECT_EQ(s.draw_offset, gfx::kPage1Offset);
  EXPECT_EQ(s.frames, 120u);
  EXPECT_EQ(s.ticks, 40u);
  // 40 ticks at 18.2064 a second are 2.197 s, so 120 frames make 54.6 a second.
  EXPECT_NEAR(s.frames_per_second, 120 / (40 / 18.2064), 1e-9);
  EXPECT_EQ(s.channels[2].period, 428);
  EXPECT_EQ(s.channels[2].volume, 33);
  EXPECT_TRUE(s.channels[2].playing);
  EXPECT_EQ(s.channels[2].position, 500);
  EXPECT_FALSE(s.channels[0].playing);
  // These values are globals that outlive the machine, so they are put back for later tests. The
  // checks above are EXPECTs because a failed ASSERT would return before this point.
  gfx::ResetProgramState();
  driver::ResetFrameLoopState();
  driver::ResetHookState();
  player::ResetProgramState();
}

// Each retrace period's time goes to the groups the work was in, the waiting included.
TEST(XrayCapture, TimeBetweenRetracesIsSplitByRoutineGroup) {
  pc::Machine m;
  host::xray::Recorder recorder;
  // The first retrace only opens a period; the second one closes it, which gives the single
  // history entry.
  recorder.OnRetrace(m);
  pc::EnterChargeGroup(driver::kTimeBallMaths);
  const pc::Time t0 = m.Now();
  pc::Charge({0, 6667});  // 100 us at 66.67 MHz
  const pc::Time maths = m.Now() - t0;
  pc::EnterChargeGroup(driver::kTimeRetrace);
  m.AdvanceTo(m.Now() + pc::Milliseconds(5));
  pc::EnterChargeGroup(driver::kTimeMusic);
  pc::Charge({0, 3333});
  recorder.OnRetrace(m);
  pc::EnterChargeGroup(driver::kTimeOther);
  const host::xray::Snapshot s = recorder.Take(m);
  ASSERT_EQ(s.history.size(), 1u);
  const host::xray::FrameTime& f = s.history[0];
  EXPECT_EQ(f.spent[driver::kTimeBallMaths], maths);
  EXPECT_NEAR(static_cast<double>(maths), 100e3, 100);
  EXPECT_EQ(f.spent[driver::kTimeRetrace], pc::Milliseconds(5));
  EXPECT_NEAR(static_cast<double>(f.spent[driver::kTimeMusic]), 50e3, 100);
  pc::Time sum = 0;
  // The groups must add up to the whole period, so no time is lost or counted twice.
  for (pc::Time t : f.spent) sum += t;
  EXPECT_EQ(sum, f.period);
  // The processor's own account holds the charged work but not the 5 ms of waiting, so the
  // recorder's split cannot be read from that account alone.
  EXPECT_EQ(m.processor().charged(driver::kTimeRetrace), 0);
  EXPECT_EQ(m.processor().charged(driver::kTimeBallMaths), maths);
}

}  // namespace
