/*
 * Checks how the mixer turns channel records into unsigned output bytes centred on 128. A test
 * sets the player's global state, calls MixMono or MixStereo, then reads back the output block and
 * the counters. The base fixture gives the mixer a block that ends at 100 bytes and can hold
 * channels on a constant sample, so a result is plain arithmetic. A derived fixture plays a ramp
 * instead, so an output byte tells which sample position was read. MixPos carries on from call to
 * call within a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "case_names.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "player/mixer.h"
#include "player/sequencer.h"
#include "player/state.h"
#include "player_fixture.h"

namespace {

using player_test::FreshPlayer;
using player_test::MixedBytes;

// Channels that hold still on one sample byte, and an output block; no tick falls due.
class PlayerMix : public ::testing::Test {
 protected:
  pc::Machine machine_;
  void SetUp() override {
    FreshPlayer();
    const pc::FarPtr out = pc::GetMem(0x10000);
    player::MixSegment = out.seg;
    player::MixPos = 0;
    player::MixEnd = 100;
    player::SamplesToTick = 60000;
  }
  // Channel c plays the constant byte value at the volume.
  void Hold(int c, int8_t value, uint8_t volume) {
    const pc::FarPtr sample = pc::GetMem(16);
    for (uint16_t i = 0; i < 16; ++i) pc::pokeb(sample.seg, i, static_cast<uint8_t>(value));
    player::ChannelRecord& ch = player::ChannelState[c];
    // Clearing comes first: it leaves position and step at zero, so the channel reads byte 0 for
    // every output sample.
    ch = {};
    ch.segment = sample.seg;
    ch.endOffset = 16;
    ch.volume = volume;
  }
};

struct MonoCase {
  std::vector<int> values;  // one per channel from 1, 999 = silent
  uint8_t volume;
  uint8_t expected;
};

class PlayerMixMono : public PlayerMix, public ::testing::WithParamInterface<MonoCase> {};

// A channel adds value * volume / 256, rounded down before the sum: 127 * 64 / 256 = 31.75 counts
// as 31. At the low end 4 * -32 + 128 = 0, so four channels at volume 64 stay within a byte.
TEST_P(PlayerMixMono, SumsFloorContributions) {
  const MonoCase& mc = GetParam();
  for (size_t i = 0; i < mc.values.size(); ++i) {
    // 999 does not fit a signed byte, so it cannot clash with a real sample value.
    if (mc.values[i] != 999)
      Hold(static_cast<int>(i + 1), static_cast<int8_t>(mc.values[i]), mc.volume);
  }
  player::MixMono(3);
  EXPECT_EQ(MixedBytes(0, 3), std::vector<uint8_t>(3, mc.expected));
  EXPECT_EQ(player::MixPos, 3);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerMixMono,
                         ::testing::Values(MonoCase{{127, 127, 127, 127}, 64, 252},  // 4 x 31 + 128
                                           MonoCase{{-128, -128, -128, -128}, 64, 0},
                                           MonoCase{{}, 64, 128},                // silence
                                           MonoCase{{-1}, 64, 127},              // floor(-1/4) = -1
                                           MonoCase{{1}, 64, 128},               // floor(1/4) = 0
                                           MonoCase{{100}, 32, 140},             // 3200 / 256 = 12
                                           MonoCase{{999, 999, -100}, 64, 103},  // channel 3 alone
                                           MonoCase{{100, 100}, 0, 128}),
                         [](const ::testing::TestParamInfo<MonoCase>& p) {
                           std::string words;
                           for (int v : p.param.values)
                             words += v == 999 ? "off " : std::to_string(v) + " ";
                           return test_names::Numbered(
                               p.index, words + "volume " + std::to_string(p.param.volume));
                         });

struct StereoCase {
  int channel;
  uint8_t first, second;
};

class PlayerMixStereo : public PlayerMix, public ::testing::WithParamInterface<StereoCase> {};

// Channels 1 and 4 go to the first byte of a pair, 2 and 3 to the second, doubled.
TEST_P(PlayerMixStereo, ChannelSides) {
  // 100 * 64 / 256 = 25, doubled to 50, gives 178 on the channel's own side; the other side stays
  // at 128.
  Hold(GetParam().channel, 100, 64);
  player::MixStereo(2);
  const uint8_t a = GetParam().first, b = GetParam().second;
  EXPECT_EQ(MixedBytes(0, 4), (std::vector<uint8_t>{a, b, a, b}));
  EXPECT_EQ(player::MixPos, 4);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerMixStereo,
                         ::testing::Values(StereoCase{1, 178, 128}, StereoCase{2, 128, 178},
                                           StereoCase{3, 128, 178}, StereoCase{4, 178, 128}),
                         [](const ::testing::TestParamInfo<StereoCase>& p) {
                           return "channel" + std::to_string(p.param.channel);
                         });

// Two channels share a side, so doubling gives the mono range: 2 * 2 * 31 + 128 = 252 and 2 * 2 *
// -32 + 128 = 0.
TEST_F(PlayerMix, StereoFullScaleOnBothSides) {
  for (int c = 1; c <= 4; ++c) Hold(c, 127, 64);
  player::MixStereo(1);
  EXPECT_EQ(MixedBytes(0, 2), (std::vector<uint8_t>{252, 252}));
  for (int c = 1; c <= 4; ++c) Hold(c, -128, 64);
  player::MixStereo(1);
  EXPECT_EQ(MixedBytes(2, 2), (std::vector<uint8_t>{0, 0}));
}

TEST_F(PlayerMix, HalfReadyWhenHalfFoundComplete) {
  player::MixPos = 90;
  player::MixMono(10);  // exactly the last byte: the half is not yet seen complete
  EXPECT_EQ(player::MixPos, 100);
  EXPECT_EQ(player::HalfReady, 0);
  // Silence would be written as 128, so 55h shows whether the mixer went past the end.
  pc::pokeb(player::MixSegment, 100, 0x55);
  player::MixMono(5);
  EXPECT_EQ(player::HalfReady, 1);
  EXPECT_EQ(player::MixPos, 100);
  EXPECT_EQ(pc::peekb(player::MixSegment, 100), 0x55);  // nothing written

  player::HalfReady = 0;
  player::MixPos = 95;
  player::MixMono(20);  // count left over: the same call sees the end
  EXPECT_EQ(player::MixPos, 100);
  EXPECT_EQ(player::HalfReady, 1);
}

TEST_F(PlayerMix, StereoFillsOneBytePastAnOddEnd) {
  // The end is checked before a pair, not between its bytes: at offset 6 a pair still goes out and
  // fills 6 and 7.
  player::MixEnd = 7;
  player::MixStereo(100);
  EXPECT_EQ(player::MixPos, 8);
  EXPECT_EQ(player::HalfReady, 1);
}

// A step of 1.0 over bytes 0, 4, 8, ... gives contributions 0, 1, 2, ... at volume 64.
class PlayerMixStep : public PlayerMix {
 protected:
  void Ramp(uint16_t length, uint16_t loopStart, uint16_t loopEnd) {
    const pc::FarPtr sample = pc::GetMem(length);
    // Signed bytes stay positive up to i = 31 (124), so a longer ramp would no longer give its
    // index as the contribution.
    for (uint16_t i = 0; i < length; ++i) pc::pokeb(sample.seg, i, static_cast<uint8_t>(4 * i));
    player::ChannelRecord& ch = player::ChannelState[1];
    ch = {};
    ch.segment = sample.seg;
    ch.position = ch.startOffset = 0;
    ch.endOffset = length;
    ch.loopStart = loopStart;
    ch.loopEnd = loopEnd;
    ch.volume = 64;
    ch.period = 447;  // 114432 / 447 = 256: one byte per output sample
    player::StepNumerator = 114432;
    // SetStep works from the period and StepNumerator, so both are set before it. A step of 256 is
    // 1.0 with 8 fraction bits.
    player::SetStep(ch);
  }
  // Reads from offset 0, so it fits only the first mix of a test.
  std::vector<int> Played(uint16_t count) {
    player::MixMono(count);
    std::vector<int> out;
    for (uint8_t b : MixedBytes(0, count)) out.push_back(b - 128);
    return out;
  }
};

TEST_F(PlayerMixStep, SkipsFirstBytePlaysToEndThenLoops) {
  // The position steps before each read, so byte 0 is not heard. The first pass runs to endOffset
  // 12, not loopEnd 8; after that, reaching 8 goes back to 4.
  Ramp(12, 4, 8);
  EXPECT_EQ(Played(20), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,  // first pass
                                          4, 5, 6, 7, 4, 5, 6, 7, 4}));
}

TEST_F(PlayerMixStep, SampleWithoutLoopFallsSilent) {
  // A loop start of 0 stands for no loop, though loopEnd is set. Reaching byte 6 clears the
  // segment, which silences the channel.
  Ramp(6, 0, 6);
  EXPECT_EQ(Played(8), (std::vector<int>{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(player::ChannelState[1].segment, 0);
}

TEST_F(PlayerMixStep, OvershootIsDroppedAtTheWrap) {
  Ramp(12, 3, 12);
  player::ChannelState[1].stepWhole = 2;  // 2.5 bytes per sample
  // The wrap sets the whole position to 3 but keeps the fraction: 3.5 + 2.5 = 6, then 8.5. With
  // the fraction cleared, the byte after 3 would be 5.
  player::ChannelState[1].stepFraction = 0x80;
  // 0 -> 2, 5, 7, 10, then 12.5 wraps to exactly 3.
  EXPECT_EQ(Played(7), (std::vector<int>{2, 5, 7, 10, 3, 6, 8}));
}

TEST_F(PlayerMixStep, StepPastOffsetFFFFEndsTheSample) {
  // A sample ending at FFFFh: a 16-bit sum would wrap below the end and play on.
  const pc::FarPtr sample = pc::GetMem(0xFFFF);
  player::ChannelRecord& ch = player::ChannelState[1];
  ch = {};
  ch.segment = sample.seg;
  ch.position = 0xFFF0;
  ch.endOffset = 0xFFFF;
  ch.volume = 64;
  // FFF0h + 20h = 10010h, which cut to 16 bits is 0010h.
  ch.stepWhole = 0x20;
  player::MixMono(1);
  EXPECT_EQ(ch.segment, 0);
}

TEST_F(PlayerMix, TickFallsDueAfterSamplesPerTick) {
  player::SamplesPerTick = 160;
  // One sample uses up the count, so the tick runs and the count restarts at 160; 99 more samples
  // leave 61.
  player::SamplesToTick = 1;
  player::TickCounter = 3;
  player::Speed = 6;
  player::MixMono(1);
  EXPECT_EQ(player::TickCounter, 2);
  EXPECT_EQ(player::SamplesToTick, 160);
  player::MixMono(99);
  EXPECT_EQ(player::TickCounter, 2);
  EXPECT_EQ(player::SamplesToTick, 61);
}

}  // namespace
