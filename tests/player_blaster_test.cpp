/*
 * These tests check how the player finds a sound card, reads its DSP version and sends it
 * commands. They run against the emulated card, or against a scripted DSP where the answers must
 * be odd, late or missing. The player leaves its results in globals, so some tests put known
 * values there first and see whether a call replaces or keeps them. Port traces and the script's
 * own counters show how often the player polled and what it wrote.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "pc/machine.h"
#include "pc/soundblaster.h"
#include "player/blaster.h"
#include "player/state.h"
#include "player_fixture.h"

namespace {

using player_test::Card;
using player_test::FreshPlayer;
using player_test::WithCard;

// A DSP that answers as a test says: the reset, the version bytes, a busy write status.
class ScriptedDsp : public pc::PortDevice {
 public:
  // The ports are decoded as offsets from this base, which has to match the range the device is
  // mapped to.
  explicit ScriptedDsp(uint16_t base) : base_(base) {}
  bool answers_reset = true;
  bool write_busy = false;
  std::vector<uint8_t> version_answer = {2, 1};
  std::vector<uint8_t> written;  // bytes written to base+0Ch
  int status_reads = 0;          // reads of base+0Eh

  // Bit 7 carries the status: at 0Ch it means busy, at 0Eh it means a byte is waiting at 0Ah.
  // Reading 0Ah takes the byte off the queue, and an empty queue reads as 00h.
  uint8_t In(uint16_t port, pc::Time, pc::Time*) override {
    switch (port - base_) {
      case 0x0A: {
        if (buffer_.empty()) return 0x00;
        uint8_t v = buffer_.front();
        buffer_.pop_front();
        return v;
      }
      case 0x0C:
        return write_busy ? 0xFF : 0x7F;
      case 0x0E:
        ++status_reads;
        return buffer_.empty() ? 0x7F : 0xFF;
      default:
        return 0xFF;
    }
  }
  // A reset is a 1 and then a 0 written to offset 6: the 1 drops unread answers, the 0 queues AAh.
  // Of the commands only E1h gets an answer, the others are just recorded.
  void Out(uint16_t port, uint8_t value, pc::Time) override {
    if (port - base_ == 6) {
      if (value == 1) buffer_.clear();
      if (value == 0 && answers_reset) buffer_.push_back(0xAA);
    } else if (port - base_ == 0x0C) {
      written.push_back(value);
      if (value == 0xE1)
        buffer_.insert(buffer_.end(), version_answer.begin(), version_answer.end());
    }
  }

 private:
  uint16_t base_;
  std::deque<uint8_t> buffer_;
};

struct ScriptedMachine {
  // Built without a card, so that ports 220h to 22Fh are free for the scripted one.
  pc::Machine machine{WithCard(std::nullopt)};
  ScriptedDsp dsp{0x220};
  ScriptedMachine() {
    machine.MapPorts(0x220, 0x22F, &dsp);
    FreshPlayer();
  }
};

// A card type and what detection must make of it: the DSP version and the value of BlasterPro.
struct CardModel {
  uint8_t type;
  uint8_t major, minor, pro;
};

class DetectCardType : public ::testing::TestWithParam<CardModel> {};

TEST_P(DetectCardType, ReadsVersionAndDecidesPro) {
  const CardModel& c = GetParam();
  pc::Machine m(WithCard(Card(0x220, 7, c.type)));
  FreshPlayer();
  // The result is the DSP's command port, the base plus 0Ch, and not the base itself.
  EXPECT_EQ(player::DetectBlaster(), 0x22C);
  EXPECT_EQ(player::DspPort, 0x22C);
  EXPECT_EQ(player::DspVersionMajor, c.major);
  EXPECT_EQ(player::DspVersionMinor, c.minor);
  EXPECT_EQ(player::BlasterPro, c.pro);
  EXPECT_TRUE(m.sound_card()->speaker_on());
}

// Only major version 3 is a Pro: a Sound Blaster 16 plays mono.
INSTANTIATE_TEST_SUITE_P(Player, DetectCardType,
                         ::testing::Values(CardModel{1, 1, 5, 0}, CardModel{3, 2, 1, 0},
                                           CardModel{4, 3, 2, 1}, CardModel{6, 4, 5, 0}),
                         [](const ::testing::TestParamInfo<CardModel>& p) {
                           const CardModel& c = p.param;
                           // Test names may hold only letters, digits and underscores, hence
                           // type1_dsp1_5 for version 1.5.
                           return "type" + std::to_string(c.type) + "_dsp" +
                                  std::to_string(c.major) + "_" + std::to_string(c.minor);
                         });

TEST(PlayerDetect, FindsCardAtEveryCandidateBase) {
  // The lowest and highest candidates and one between them: 210h must give 21Ch, 260h must give
  // 26Ch.
  for (int base : {0x210, 0x230, 0x260}) {
    pc::Machine m(WithCard(Card(static_cast<uint16_t>(base))));
    FreshPlayer();
    EXPECT_EQ(player::DetectBlaster(), base + 0x0C) << std::hex << base;
  }
}

TEST(PlayerDetect, StopsAtTheFirstOfTwoCards) {
  pc::Machine m(WithCard(Card(0x210, 7, 3)));
  // A different type from the first card, so that the version read below also tells which of the
  // two answered.
  pc::SoundBlaster second(m, Card(0x220, 5, 4));
  m.MapPorts(0x220, 0x22F, &second);
  FreshPlayer();
  m.probes.trace_ports = true;
  EXPECT_EQ(player::DetectBlaster(), 0x21C);
  EXPECT_EQ(player::DspVersionMajor, 2);
  for (const auto& access : m.probes.port_trace) {
    EXPECT_FALSE(access.port >= 0x220 && access.port <= 0x22F) << std::hex << access.port;
  }
}

TEST(PlayerDetect, NoCardReturnsZeroAfterBoundedProbes) {
  pc::Machine m(WithCard(std::nullopt));
  FreshPlayer();
  // Values no probe here could produce, to show that a failed search leaves the earlier version
  // alone.
  player::DspVersionMajor = 7;
  player::DspVersionMinor = 9;
  player::BlasterPro = 1;
  m.probes.trace_ports = true;
  EXPECT_EQ(player::DetectBlaster(), 0);
  EXPECT_EQ(player::DspVersionMajor, 7);
  EXPECT_EQ(player::DspVersionMinor, 9);
  EXPECT_EQ(player::BlasterPro, 1);
  EXPECT_EQ(player::DspPort, 0);

  std::vector<uint16_t> resets;
  for (uint16_t base = 0x210; base <= 0x260; base = static_cast<uint16_t>(base + 0x10)) {
    int status_reads = 0;
    for (const auto& a : m.probes.port_trace) {
      if (!a.write && a.port == base + 0x0E) ++status_reads;
      if (a.write && a.port == base + 6 && a.value == 1) resets.push_back(base);
    }
    EXPECT_LE(status_reads, 6 * 512) << std::hex << base;
  }
  // The loop above goes through the bases in ascending order, so this proves exactly one reset for
  // each base, not the order they were probed in.
  EXPECT_EQ(resets, (std::vector<uint16_t>{0x210, 0x220, 0x230, 0x240, 0x250, 0x260}));
}

TEST(PlayerDetect, SkipsWaitingResetAnswersAndKeepsAnAaMinor) {
  ScriptedMachine s;
  // Leading AAh bytes are taken for reset answers still waiting, so 3 becomes the major version.
  // The AAh after it must be kept as the minor one, as skipping ends once the major is found.
  s.dsp.version_answer = {0xAA, 0xAA, 0xAA, 3, 0xAA};
  EXPECT_EQ(player::DetectBlaster(), 0x22C);
  EXPECT_EQ(player::DspVersionMajor, 3);
  EXPECT_EQ(player::DspVersionMinor, 0xAA);
  EXPECT_EQ(player::BlasterPro, 1);
  EXPECT_EQ(s.dsp.written, (std::vector<uint8_t>{0xD1, 0xE1}));
}

TEST(PlayerDetect, CardThatNeverAnswersVersionCountsAsAbsent) {
  ScriptedMachine s;
  player::DspVersionMajor = 2;
  player::DspVersionMinor = 1;
  // One answer lacks both bytes, the other only the minor. With the lone 4 the major must still
  // read 2 afterwards, so nothing may be stored until both bytes are in.
  for (const auto& answer : {std::vector<uint8_t>{}, std::vector<uint8_t>{4}}) {
    s.dsp.version_answer = answer;
    s.dsp.status_reads = 0;
    EXPECT_EQ(player::DetectBlaster(), 0);
    EXPECT_EQ(player::DspVersionMajor, 2);
    EXPECT_EQ(player::DspVersionMinor, 1);
    // The probe's read of AAh, then at most two bounded waits.
    EXPECT_LE(s.dsp.status_reads, 1 + 2 * 512);
  }
}

TEST(PlayerDetect, CardNeverReadyForWritingCountsAsAbsent) {
  ScriptedMachine s;
  // Resets are still answered, so the base looks like a card until the first command finds the DSP
  // busy.
  s.dsp.write_busy = true;
  EXPECT_EQ(player::DetectBlaster(), 0);
  EXPECT_TRUE(s.dsp.written.empty());
}

TEST(PlayerDetect, SecondCallResetsAndAsksAgain) {
  pc::Machine m(WithCard(Card(0x220, 7, 3)));
  FreshPlayer();
  ASSERT_EQ(player::DetectBlaster(), 0x22C);
  // Cleared so that the 2 expected below must come from a fresh read. Tracing starts only now,
  // which leaves the first call out of the counts.
  player::DspVersionMajor = 0;
  m.probes.trace_ports = true;
  EXPECT_EQ(player::DetectBlaster(), 0x22C);
  EXPECT_EQ(player::DspVersionMajor, 2);
  std::vector<uint8_t> commands;
  int resets = 0;
  for (const auto& a : m.probes.port_trace) {
    if (a.write && a.port == 0x22C) commands.push_back(a.value);
    if (a.write && a.port == 0x226 && a.value == 1) ++resets;
  }
  EXPECT_EQ(commands, (std::vector<uint8_t>{0xD1, 0xE1}));
  // A single call resets the DSP twice, so an AAh can still be waiting when the version is read.
  EXPECT_EQ(resets, 2);
}

TEST(PlayerWriteDsp, WritesWhenReadyAndDropsAfter60000BusyPolls) {
  ScriptedMachine s;
  player::DspPort = 0x22C;
  player::WriteDsp(0x40);
  EXPECT_EQ(s.dsp.written, (std::vector<uint8_t>{0x40}));

  // From here the status never turns ready, so the call must give up by itself and the byte must
  // not reach the DSP.
  s.dsp.write_busy = true;
  s.machine.probes.trace_ports = true;
  player::WriteDsp(0x14);
  EXPECT_EQ(s.dsp.written, (std::vector<uint8_t>{0x40}));
  int polls = 0;
  // Port 22Ch gives the write status when read and takes commands when written, so only the reads
  // count as polls.
  for (const auto& a : s.machine.probes.port_trace) polls += !a.write && a.port == 0x22C;
  EXPECT_EQ(polls, 60000);
}

}  // namespace
