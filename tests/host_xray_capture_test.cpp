// Snapshots for the X-ray view read the machine and the program as they are, and change
// neither.
#include <gtest/gtest.h>

#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/inspect.h"
#include "gfx/modex.h"
#include "host/xray/capture.h"
#include "pc/inspect.h"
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

// The DAC's writes of a retrace period, however they were made (a palette upload goes as
// one string of bytes, a single colour as three writes), are told at the retrace that ends it.
TEST(XrayCapture, DacWritesAreCountedByRetracePeriod) {
  pc::Machine m;
  m.vga().SetBiosMode(0x13);
  m.AdvanceTo(m.vga().NextRetraceStart(m.Now()) + pc::Microseconds(10));
  outp(ports::kDacWriteIndex, 0x10);
  std::array<uint8_t, 30> upload{};
  pc::RepOutsb(ports::kDacData, upload.data(), upload.size());
  for (uint8_t c : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) outp(ports::kDacData, c);
  EXPECT_EQ(m.vga().dac_writes().entries, 0u) << "the period is not over";
  m.AdvanceTo(m.vga().NextRetraceStart(m.Now()) + pc::Microseconds(10));
  const pc::VgaRegisters r = pc::ReadVgaRegisters(m.vga());
  EXPECT_EQ(r.dac_writes.entries, 11u);
  EXPECT_EQ(r.dac_writes.first, 0x10);
  EXPECT_EQ(r.dac_writes.last, 0x1A);
  m.AdvanceTo(m.vga().NextRetraceStart(m.Now()) + pc::Microseconds(10));
  EXPECT_EQ(m.vga().dac_writes().entries, 0u);
}

// The scope of a channel is what the mixer read for it: its sample backwards from its
// position by its step, scaled by its volume, round its loop once it is in it, silence
// before the sample's start.
TEST(XrayCapture, ScopesReadEachChannelsLastSamplesAsTheMixerScaledThem) {
  pc::Machine m;
  constexpr uint16_t kSegment = 0x3000;
  // Sample bytes 0..255 at offsets 0..255: byte k is the signed value k - 128.
  for (int k = 0; k < 256; ++k)
    m.ram()[pc::Linear(kSegment, static_cast<uint16_t>(k))] = static_cast<uint8_t>(k - 128);
  player::ChannelState[1] = {};
  player::ChannelState[1].segment = kSegment;
  player::ChannelState[1].volume = 64;
  player::ChannelState[1].stepWhole = 1;  // one byte a sample
  player::ChannelState[1].position = 200;
  player::ChannelState[1].endOffset = 256;
  player::ChannelState[2] = player::ChannelState[1];
  player::ChannelState[2].stepWhole = 0;
  player::ChannelState[2].stepFraction = 0x80;  // half a byte a sample
  player::ChannelState[2].position = 30;        // 20 samples of the sample so far, then nothing
  player::ChannelState[3] = player::ChannelState[1];
  player::ChannelState[3].position = 110;  // in the loop 100..120: round it backwards
  player::ChannelState[3].loopStart = 100;
  player::ChannelState[3].loopEnd = 120;
  player::ChannelState[3].endOffset = 120;
  const host::xray::Snapshot s = host::xray::Recorder().Take(m);
  auto scaled = [](int k) { return static_cast<int8_t>(((k - 128) * 64) >> 8); };
  const int last = host::xray::kScopeSamples - 1;
  EXPECT_EQ(s.scopes[0][last], scaled(200));
  EXPECT_EQ(s.scopes[0][last - 1], scaled(199));
  EXPECT_EQ(s.scopes[0][0], scaled(200 - last));
  EXPECT_EQ(s.scopes[1][last], scaled(30));
  EXPECT_EQ(s.scopes[1][last - 2], scaled(29));
  EXPECT_EQ(s.scopes[1][last - 60], scaled(0));
  EXPECT_EQ(s.scopes[1][last - 61], 0) << "before the sample's start";
  EXPECT_EQ(s.scopes[2][last], scaled(110));
  EXPECT_EQ(s.scopes[2][last - 10], scaled(100));
  EXPECT_EQ(s.scopes[2][last - 11], scaled(119));
  EXPECT_EQ(s.scopes[2][last - 31], scaled(119));
  EXPECT_EQ(s.scopes[3], (std::array<int8_t, host::xray::kScopeSamples>{})) << "silent";
  player::ResetProgramState();
}

// The raster bar: each scan line of the last period in the group the program was in as the
// beam began it, from the retrace's line round to the line before it.
TEST(XrayCapture, TheRasterBarPlacesEachGroupAtTheScanLinesItRanAt) {
  pc::Machine m;
  m.vga().SetBiosMode(0x13);
  host::xray::Recorder recorder;
  m.AdvanceTo(m.vga().NextRetraceStart(m.Now()));
  pc::EnterChargeGroup(driver::kTimeRetrace);
  const pc::Time start = m.Now();
  recorder.OnRetrace(m);
  const pc::Time period = m.vga().FramePeriod();
  const int lines = m.vga().LinesPerFrame();
  const int retrace = pc::ReadVgaRegisters(m.vga()).retrace_start_line;
  struct Step {
    pc::Time at;
    int group;
  };
  const Step steps[] = {{pc::Milliseconds(1), driver::kTimePalette},
                        {pc::Milliseconds(5), driver::kTimeBallDraw},
                        {pc::Milliseconds(9), driver::kTimeRetrace}};
  for (const Step& step : steps) {
    m.AdvanceTo(start + step.at);
    pc::EnterChargeGroup(step.group);
  }
  m.AdvanceTo(start + period);
  recorder.OnRetrace(m);
  const host::xray::Snapshot s = recorder.Take(m);
  ASSERT_EQ(static_cast<int>(s.raster.size()), lines);
  auto line_at = [&](pc::Time t) {
    return (retrace + static_cast<int>(t * lines / period)) % lines;
  };
  EXPECT_EQ(s.raster[line_at(pc::Microseconds(500))], driver::kTimeRetrace);
  EXPECT_EQ(s.raster[line_at(pc::Milliseconds(3))], driver::kTimePalette);
  EXPECT_EQ(s.raster[line_at(pc::Milliseconds(7))], driver::kTimeBallDraw);
  EXPECT_EQ(s.raster[line_at(pc::Milliseconds(12))], driver::kTimeRetrace);
  pc::EnterChargeGroup(driver::kTimeOther);
}

}  // namespace
