#include "pc/soundblaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/audio.h"
#include "pc/cpu.h"
#include "pc/dma.h"
#include "pc/machine.h"
#include "pc/pit.h"

namespace {

using pc::inp;
using pc::Microseconds;
using pc::Milliseconds;
using pc::outp;
using pc::Time;

constexpr uint16_t kBase = 0x220;

pc::MachineConfig Card(uint8_t type = 4, uint8_t irq = 7) {
  pc::MachineConfig config;
  // The 1 is the DMA channel, and StartBlock programs that channel's ports. The type decides the
  // DSP version and whether there is a mixer.
  config.card = pc::BlasterSettings{kBase, irq, 1, type};
  return config;
}

// The DSP starts initialising when the 0 is written. This returns at once, before the AAh answer
// is ready.
void PulseReset() {
  outp(kBase + 6, 1);
  outp(kBase + 6, 0);
}

// The program's bounded waits.
bool ReadDsp(uint8_t* value) {
  for (int i = 0; i < 512; ++i) {
    // Bit 7 means a byte is waiting. Reading this port also acknowledges the card's interrupt, so
    // a poll here can clear a pending request.
    if (inp(kBase + 0x0E) & 0x80) {
      *value = inp(kBase + 0x0A);
      return true;
    }
  }
  return false;
}

void WriteDsp(uint8_t value) {
  for (int i = 0; i < 60000; ++i) {
    // The same port gives the busy flag in bit 7 when read and takes the byte when written.
    if (!(inp(kBase + 0x0C) & 0x80)) {
      outp(kBase + 0x0C, value);
      return;
    }
  }
  ADD_FAILURE() << "DSP stayed busy";
}

// Takes the AAh out of the DSP, so that the next byte read is the answer to a later command.
void ResetAndSettle() {
  PulseReset();
  uint8_t v = 0;
  ASSERT_TRUE(ReadDsp(&v));
  ASSERT_EQ(v, 0xAA);
}

// StartBlock's sequence; returns the moment the DSP has the whole command.
Time StartBlock(uint8_t page, uint16_t address, uint16_t length, uint8_t time_constant,
                bool unmask = true) {
  // The DMA controller and the DSP both count from length - 1. For 1001 bytes that is 1000, sent
  // as E8h and then 03h.
  uint16_t count = static_cast<uint16_t>(length - 1);
  // Channel 1 is masked while its registers change, so no transfer can run on half an address.
  outp(0x0A, 0x05);
  // Resets the controller's byte pointer, so that the next write is taken as a low byte. The
  // address and the count each write two bytes, which leaves the pointer at low again.
  outp(0x0C, 0x00);
  // Single transfers on channel 1 from memory to the card, with rising addresses and no automatic
  // restart.
  outp(0x0B, 0x49);
  outp(0x02, static_cast<uint8_t>(address));
  outp(0x02, static_cast<uint8_t>(address >> 8));
  // The page supplies the address bits above 16: page 3 with address 1000h is 31000h.
  outp(0x83, page);
  outp(0x03, static_cast<uint8_t>(count));
  outp(0x03, static_cast<uint8_t>(count >> 8));
  if (unmask) outp(0x0A, 0x01);
  WriteDsp(0x40);
  WriteDsp(time_constant);
  // Starts 8-bit output once both length bytes have followed, so the moment returned below is when
  // the first byte can play.
  WriteDsp(0x14);
  WriteDsp(static_cast<uint8_t>(count));
  WriteDsp(static_cast<uint8_t>(count >> 8));
  return pc::M().Now();
}

struct Chunk {
  std::vector<uint8_t> bytes;
  double rate;
  int channels;
  Time when;
};

class RecordingSink : public pc::AudioSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            Time when) override {
    chunks.push_back(
        {std::vector<uint8_t>(bytes, bytes + count), bytes_per_second, channels, when});
  }
  std::vector<uint8_t> All() const {
    std::vector<uint8_t> all;
    for (const Chunk& c : chunks) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
  }
  std::vector<Chunk> chunks;
};

// The card's interrupt handler, as the player's: acknowledge (unless told not to), EOI.
std::vector<Time> g_irqs;
// InstallIsr sets this back to true, so a test that wants no acknowledge must clear it after
// installing.
bool g_acknowledge = true;
void CardIsr() {
  g_irqs.push_back(pc::M().Now());
  // This read makes the card drop its request. The write below only tells the interrupt controller
  // that the handler is done.
  if (g_acknowledge) inp(kBase + 0x0E);
  outp(0x20, 0x20);
}

void InstallIsr(uint8_t vector) {
  g_irqs.clear();
  g_acknowledge = true;
  pc::SetIntVec(vector, CardIsr);
  outp(0x21, 0x00);
}

void Fill(uint32_t linear, size_t n, uint8_t seed) {
  for (size_t i = 0; i < n; ++i) {
    // Steps of 7 run through all 256 byte values before repeating, so a shifted or skipped byte
    // shows up.
    pc::M().WriteByte(static_cast<uint32_t>(linear + i), static_cast<uint8_t>(seed + i * 7));
  }
}

std::vector<uint8_t> Memory(uint32_t linear, size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(pc::M().ReadByte(static_cast<uint32_t>(linear + i)));
  return out;
}

// --- Reset, status and version ---------------------------------------------------------

TEST(SoundBlasterDsp, ResetAnswersAaAfterItsDelayThroughAPollingLoop) {
  pc::Machine m(Card());
  outp(kBase + 6, 1);
  EXPECT_TRUE(inp(kBase + 0x0C) & 0x80);  // busy while held in reset
  outp(kBase + 6, 0);
  // The delay counts from the release and not from the start of the pulse.
  Time released = m.Now();
  int polls = 0;
  bool found = false;
  while (polls < 512 && !found) {
    ++polls;
    found = (inp(kBase + 0x0E) & 0x80) != 0;
  }
  ASSERT_TRUE(found);
  Time seen = m.Now();
  EXPECT_GE(seen, released + pc::SoundBlaster::kResetTime);
  EXPECT_LE(seen, released + pc::SoundBlaster::kResetTime + Microseconds(2));
  EXPECT_LE(polls, 3);  // the loop was moved on, not run 100 times
  EXPECT_EQ(inp(kBase + 0x0A), 0xAA);
  // Taking the byte empties the output, so the DSP is now idle and ready for a command.
  EXPECT_FALSE(inp(kBase + 0x0E) & 0x80);
  EXPECT_FALSE(inp(kBase + 0x0C) & 0x80);
}

TEST(SoundBlasterDsp, IdlePollsCostOneMicrosecondEach) {
  pc::Machine m(Card());
  ResetAndSettle();
  Time t0 = m.Now();
  uint8_t v;
  EXPECT_FALSE(ReadDsp(&v));
  // Nothing is waiting, so all 512 polls run and the wait has a known length.
  EXPECT_EQ(m.Now() - t0, Microseconds(512));
}

TEST(SoundBlasterDsp, WriteWaitAfterResetPrecedesVersionWithAa) {
  // Detection's order: reset, wait for write ready, speaker on, version, skipping the AAh.
  pc::Machine m(Card(4));
  PulseReset();
  outp(kBase + 0x0C, 0xE1);  // not waited for: ignored by a DSP still initialising
  WriteDsp(0xD1);
  WriteDsp(0xE1);
  uint8_t a = 0, major = 0, minor = 0, extra = 0;
  ASSERT_TRUE(ReadDsp(&a));
  ASSERT_TRUE(ReadDsp(&major));
  ASSERT_TRUE(ReadDsp(&minor));
  EXPECT_EQ(a, 0xAA);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 2);
  // Had the early version command been obeyed, a second pair of version bytes would still be
  // waiting here.
  EXPECT_FALSE(ReadDsp(&extra));
  EXPECT_TRUE(m.sound_card()->speaker_on());
  WriteDsp(0xD3);
  EXPECT_FALSE(m.sound_card()->speaker_on());
}

TEST(SoundBlasterDsp, VersionByType) {
  struct Case {
    uint8_t type, major, minor;
    bool mixer;
  };
  // The type numbers don't rise with the version: type 3 is an older DSP than type 2 and has no
  // mixer.
  const Case cases[] = {{1, 1, 5, false}, {2, 3, 2, true}, {3, 2, 1, false},
                        {4, 3, 2, true},  {5, 3, 2, true}, {6, 4, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    pc::Machine m(Card(c.type));
    ResetAndSettle();
    WriteDsp(0xE1);
    uint8_t major = 0, minor = 0;
    ASSERT_TRUE(ReadDsp(&major));
    ASSERT_TRUE(ReadDsp(&minor));
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    // The mixer's registers read back only where there is a mixer chip.
    outp(kBase + 4, 0x0C);
    outp(kBase + 5, 0x28);
    EXPECT_EQ(inp(kBase + 5), c.mixer ? 0x28 : 0xFF);
  }
}

TEST(SoundBlasterDsp, ResetAbortsATransferAndSilencesIt) {
  pc::Machine m(Card());
  InstallIsr(0x0F);
  ResetAndSettle();
  WriteDsp(0xD1);
  StartBlock(2, 0, 1000, 131);
  // The whole block lasts 125 ms, so the reset falls well inside it and the 300 ms that follow
  // would have shown both the rest of the bytes and the interrupt.
  m.AdvanceTo(m.Now() + Milliseconds(20));
  PulseReset();
  uint64_t played = m.sound_card()->bytes_played();
  EXPECT_GT(played, 0u);
  EXPECT_LT(played, 1000u);
  m.AdvanceTo(m.Now() + Milliseconds(300));
  EXPECT_EQ(m.sound_card()->bytes_played(), played);
  EXPECT_TRUE(g_irqs.empty());
  EXPECT_FALSE(m.sound_card()->speaker_on());
}

// --- Mixer -------------------------------------------------------------------------------

TEST(SoundBlasterMixer, RegistersReadBackAndResetRestoresDefaults) {
  pc::Machine m(Card(4));
  EXPECT_EQ(m.sound_card()->mixer_register(0x0E), 0x00);
  // The index port keeps its selection, so the read and the write on the next line reach the same
  // register.
  outp(kBase + 4, 0x0E);
  outp(kBase + 5, static_cast<uint8_t>(inp(kBase + 5) | 0x22));
  outp(kBase + 4, 0x0C);
  outp(kBase + 5, 0x08);
  outp(kBase + 4, 0x0E);
  EXPECT_EQ(inp(kBase + 5), 0x22);
  outp(kBase + 4, 0x0C);
  EXPECT_EQ(inp(kBase + 5), 0x08);
  // Bit 1 of register 0Eh, part of the 22h written above, selects stereo.
  EXPECT_TRUE(m.sound_card()->stereo());
  outp(kBase + 4, 0x00);
  // Writing to register 0 resets the mixer.
  outp(kBase + 5, 0x00);
  EXPECT_EQ(m.sound_card()->mixer_register(0x0E), 0x00);
  EXPECT_FALSE(m.sound_card()->stereo());
}

// --- DMA output --------------------------------------------------------------------------

TEST(SoundBlasterOutput, SingleCycleTransferPlaysMemoryInOrderAndInterruptsAtItsEnd) {
  pc::Machine m(Card());
  RecordingSink sink;
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  ResetAndSettle();
  WriteDsp(0xD1);
  // 1001 bytes don't divide into pieces of 40, so the end of the block doesn't fall on a full
  // piece.
  constexpr uint16_t kN = 1001;
  Fill(0x31000, kN, 3);
  Time start = StartBlock(3, 0x1000, kN, 131);
  EXPECT_EQ(m.sound_card()->time_constant(), 131);
  EXPECT_DOUBLE_EQ(m.sound_card()->bytes_per_second(), 8000.0);

  Time end = start + Microseconds(125) * kN;  // N / 8000 s
  m.AdvanceTo(end - 1);
  EXPECT_TRUE(g_irqs.empty());
  // The extra 100 ms shows that the transfer does not start again by itself.
  m.AdvanceTo(end + Milliseconds(100));
  ASSERT_EQ(g_irqs.size(), 1u);
  EXPECT_EQ(g_irqs[0], end);

  EXPECT_EQ(sink.All(), Memory(0x31000, kN));
  Time when = start;
  for (const Chunk& c : sink.chunks) {
    EXPECT_LE(c.bytes.size(), 40u);  // at most 5 ms each
    EXPECT_DOUBLE_EQ(c.rate, 8000.0);
    EXPECT_EQ(c.channels, 1);
    // Each piece must begin exactly where the one before ended, with no gap or overlap.
    EXPECT_EQ(c.when, when);
    when += Microseconds(125) * static_cast<Time>(c.bytes.size());
  }
  EXPECT_EQ(m.sound_card()->bytes_played(), kN);
  EXPECT_EQ(m.sound_card()->last_transfer_length(), kN);
  EXPECT_FALSE(m.sound_card()->transfer_active());
}

// The player's double buffering: the handler starts the other half at once.
int g_chained = 0;
// Acknowledges first, so that the block it starts can raise a new interrupt. The counter values 0,
// 1 and 2 choose offsets 8000h, 0 and 8000h; with the block started by the test that makes four,
// and the fourth interrupt starts nothing.
void ChainingIsr() {
  inp(kBase + 0x0E);
  g_irqs.push_back(pc::M().Now());
  if (g_chained < 3) {
    StartBlock(5, g_chained % 2 ? 0x0000 : 0x8000, 301, 131);
    ++g_chained;
  }
  outp(0x20, 0x20);
}

TEST(SoundBlasterOutput, TransfersChainedFromTheHandlerPlayBackToBack) {
  pc::Machine m(Card());
  RecordingSink sink;
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  // InstallIsr still clears the list and opens the lines; only its handler is replaced.
  pc::SetIntVec(0x0F, ChainingIsr);
  g_chained = 0;
  ResetAndSettle();
  WriteDsp(0xD1);
  Fill(0x50000, 301, 1);
  Fill(0x58000, 301, 2);
  StartBlock(5, 0x0000, 301, 131);
  m.AdvanceTo(m.Now() + pc::Seconds(1));
  ASSERT_EQ(g_irqs.size(), 4u);

  std::vector<uint8_t> half1 = Memory(0x50000, 301), half2 = Memory(0x58000, 301);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4; ++i) {
    const std::vector<uint8_t>& h = i % 2 ? half2 : half1;
    expected.insert(expected.end(), h.begin(), h.end());
  }
  EXPECT_EQ(sink.All(), expected);
  // Each transfer starts just after the previous one's interrupt, never before.
  for (size_t i = 1; i < sink.chunks.size(); ++i) {
    Time prev_end = sink.chunks[i - 1].when +
                    Microseconds(125) * static_cast<Time>(sink.chunks[i - 1].bytes.size());
    EXPECT_GE(sink.chunks[i].when, prev_end);
    // The handler's port writes take time before the DSP has the next command, so a short gap is
    // allowed.
    EXPECT_LE(sink.chunks[i].when, prev_end + Microseconds(50));
  }
}

TEST(SoundBlasterOutput, BytesAreTakenFromMemoryAsTheyPlay) {
  pc::Machine m(Card());
  RecordingSink sink;
  m.hooks.sound = &sink;
  ResetAndSettle();
  WriteDsp(0xD1);
  Fill(0x20000, 800, 0);
  // Copied before memory changes, so byte 10 keeps its old value here.
  std::vector<uint8_t> expected = Memory(0x20000, 800);
  Time start = StartBlock(2, 0, 800, 131);  // 100 ms
  m.AdvanceTo(start + Milliseconds(50));
  // Already played: changing it now is too late. Still to play: the change is heard.
  pc::M().WriteByte(0x20000 + 10, 0xEE);
  // At 50 ms the card has reached byte 400. Byte 600 is due at 75 ms, further ahead than one 5 ms
  // piece, so it has not been fetched yet.
  for (uint32_t i = 600; i < 800; ++i) {
    pc::M().WriteByte(0x20000 + i, 0x11);
    expected[i] = 0x11;
  }
  m.AdvanceTo(start + Milliseconds(200));
  EXPECT_EQ(sink.All(), expected);
}

TEST(SoundBlasterOutput, TimeConstantSetsTheRate) {
  struct Case {
    uint8_t tc;
    double rate;
  };
  const Case cases[] = {{131, 8000.0}, {193, 1e6 / 63}, {6, 4000.0}, {0, 1e6 / 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tc));
    pc::Machine m(Card());  // no sink: the card plays and interrupts all the same
    InstallIsr(0x0F);
    ResetAndSettle();
    Time start = StartBlock(1, 0, 300, c.tc);
    EXPECT_DOUBLE_EQ(m.sound_card()->bytes_per_second(), c.rate);
    m.AdvanceTo(start + pc::Seconds(1));
    ASSERT_EQ(g_irqs.size(), 1u);
    // A byte lasts 256 - tc microseconds: 131 gives 125, and 0 gives 256, so the slowest block
    // ends after 76.8 ms.
    EXPECT_EQ(g_irqs[0], start + 300 * Microseconds(256 - c.tc));
    // The speaker is off after the reset, yet the bytes are still counted.
    EXPECT_EQ(m.sound_card()->bytes_played(), 300u);
  }
}

TEST(SoundBlasterOutput, StereoPairsRunOnAcrossOddTransfers) {
  pc::Machine m(Card(4));
  RecordingSink sink;
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  ResetAndSettle();
  WriteDsp(0xD1);
  outp(kBase + 4, 0x0E);
  outp(kBase + 5, static_cast<uint8_t>(inp(kBase + 5) | 0x22));
  // Left bytes count up from 0, right bytes down from FFh.
  for (uint32_t pair = 0; pair < 200; ++pair) {
    m.WriteByte(0x40000 + 2 * pair, static_cast<uint8_t>(pair));
    m.WriteByte(0x40000 + 2 * pair + 1, static_cast<uint8_t>(0xFF - pair));
  }
  // An odd first transfer ends on a left byte; the second begins on the right one.
  Time start = StartBlock(4, 0, 201, 193);
  m.AdvanceTo(start + Milliseconds(100));
  ASSERT_EQ(g_irqs.size(), 1u);
  // Starts at offset 201, a right byte, and 201 + 199 makes the 400 bytes of the 200 pairs.
  start = StartBlock(4, 201, 199, 193);
  m.AdvanceTo(start + Milliseconds(100));
  ASSERT_EQ(g_irqs.size(), 2u);

  std::vector<uint8_t> all = sink.All();
  ASSERT_EQ(all.size(), 400u);
  for (size_t pair = 0; pair < 200; ++pair) {
    EXPECT_EQ(all[2 * pair], static_cast<uint8_t>(pair));
    EXPECT_EQ(all[2 * pair + 1], static_cast<uint8_t>(0xFF - pair));
  }
  for (const Chunk& c : sink.chunks) {
    EXPECT_EQ(c.channels, 2);
    EXPECT_DOUBLE_EQ(c.rate, 1e6 / 63);
    // At 63 microseconds a byte, 5 ms holds 79 whole bytes. The rate counts bytes and not pairs.
    EXPECT_LE(c.bytes.size(), 79u);
  }
}

TEST(SoundBlasterOutput, StereoBitOnlyOnProTypes) {
  // Types 1 and 3 have no mixer. Type 6 has one, but this bit does not make its output stereo.
  for (int type : {1, 3, 6}) {
    SCOPED_TRACE(static_cast<int>(type));
    pc::Machine m(Card(static_cast<uint8_t>(type)));
    RecordingSink sink;
    m.hooks.sound = &sink;
    ResetAndSettle();
    WriteDsp(0xD1);
    outp(kBase + 4, 0x0E);
    outp(kBase + 5, 0x22);
    Time start = StartBlock(1, 0, 50, 193);
    m.AdvanceTo(start + Milliseconds(10));
    ASSERT_FALSE(sink.chunks.empty());
    for (const Chunk& c : sink.chunks) EXPECT_EQ(c.channels, 1);
  }
}

TEST(SoundBlasterOutput, SpeakerOffMutesOlderDsps) {
  struct Case {
    uint8_t type;
    bool muted;
  };
  for (const Case& c : {Case{4, true}, Case{1, true}, Case{6, false}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    pc::Machine m(Card(c.type));
    RecordingSink sink;
    m.hooks.sound = &sink;
    ResetAndSettle();  // a reset leaves the speaker off
    Fill(0x10000, 20, 1);
    Time start = StartBlock(1, 0, 20, 131);
    m.AdvanceTo(start + Milliseconds(10));
    // Muted output still arrives byte for byte, as 80h, the midpoint of unsigned samples.
    EXPECT_EQ(sink.All(), c.muted ? std::vector<uint8_t>(20, 0x80) : Memory(0x10000, 20));
  }
}

TEST(SoundBlasterOutput, InterruptLineFollowsTheSetting) {
  struct Case {
    uint8_t irq;
    int line;
  };
  // Settings 2 and 9 share one line. Setting 10 reaches none of the lines checked here, yet the
  // card still holds its request.
  const Case cases[] = {{2, 2}, {9, 2}, {3, 3}, {5, 5}, {7, 7}, {10, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.irq));
    pc::Machine m(Card(4, c.irq));
    // With interrupts off the request stays in the controller, where it can be read, and is not
    // delivered.
    pc::DisableInterrupts();
    ResetAndSettle();
    Time start = StartBlock(1, 0, 4, 131);
    m.AdvanceTo(start + Milliseconds(1));
    EXPECT_EQ(m.sound_card()->irq_line(), c.line);
    uint8_t expected = c.line < 0 ? 0 : static_cast<uint8_t>(1u << c.line);
    EXPECT_EQ(m.pic().requests() & 0xFE, expected);
    EXPECT_TRUE(m.sound_card()->irq_pending());
  }
}

TEST(SoundBlasterOutput, UnacknowledgedInterruptIsNotRaisedAgain) {
  pc::Machine m(Card(4, 5));
  InstallIsr(0x0D);
  g_acknowledge = false;
  ResetAndSettle();
  inp(kBase + 0x0E);
  m.AdvanceTo(StartBlock(1, 0, 8, 131) + Milliseconds(2));
  ASSERT_EQ(g_irqs.size(), 1u);
  // The card's request is still up from the first block, so the end of the second brings no new
  // interrupt. StartBlock polls only the write port, so it doesn't acknowledge by accident.
  m.AdvanceTo(StartBlock(1, 0, 8, 131) + Milliseconds(2));
  EXPECT_EQ(g_irqs.size(), 1u);
  inp(kBase + 0x0E);  // the acknowledge
  m.AdvanceTo(StartBlock(1, 0, 8, 131) + Milliseconds(2));
  EXPECT_EQ(g_irqs.size(), 2u);
}

TEST(SoundBlasterOutput, DspWaitsForItsDmaChannel) {
  pc::Machine m(Card());
  RecordingSink sink;
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  ResetAndSettle();
  WriteDsp(0xD1);
  Fill(0x10000, 80, 9);
  Time start = StartBlock(1, 0, 80, 131, /*unmask=*/false);
  m.AdvanceTo(start + Milliseconds(30));
  EXPECT_TRUE(sink.chunks.empty());  // a stall is a gap, not silence
  EXPECT_TRUE(g_irqs.empty());
  Time unmasked = m.Now();
  outp(0x0A, 0x01);
  m.AdvanceTo(unmasked + Milliseconds(50));
  ASSERT_EQ(g_irqs.size(), 1u);
  // The 10 ms of playing count from the unmasking. The DSP may take up to one chunk time to go on.
  Time earliest = unmasked + 80 * Microseconds(125);
  EXPECT_GE(g_irqs[0], earliest);
  EXPECT_LE(g_irqs[0], earliest + pc::SoundBlaster::kChunkTime);
  EXPECT_EQ(sink.All(), Memory(0x10000, 80));
}

TEST(SoundBlasterOutput, PauseHoldsTheTransfer) {
  pc::Machine m(Card());
  RecordingSink sink;
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  ResetAndSettle();
  WriteDsp(0xD1);
  Time start = StartBlock(1, 0, 400, 131);  // 50 ms
  m.AdvanceTo(start + Milliseconds(10));
  WriteDsp(0xD0);
  // Read after the DSP has accepted the command, as is the resume time below, so their difference
  // is the time held.
  Time paused = m.Now();
  EXPECT_TRUE(m.sound_card()->paused());
  size_t chunks = sink.chunks.size();
  m.AdvanceTo(start + Milliseconds(110));
  EXPECT_EQ(sink.chunks.size(), chunks);
  EXPECT_TRUE(g_irqs.empty());
  WriteDsp(0xD4);
  Time resumed = m.Now();
  m.AdvanceTo(start + Milliseconds(300));
  ASSERT_EQ(g_irqs.size(), 1u);
  // The end moves by exactly the length of the pause, so the bytes left keep their timing.
  EXPECT_EQ(g_irqs[0], start + Milliseconds(50) + (resumed - paused));
  EXPECT_EQ(sink.All().size(), 400u);
}

}  // namespace

// Pieces that follow one another with nothing between are taken in one go; anything that
// comes between (an event, an interrupt handler, the program's next access, an event the
// sink schedules) still sees and changes the memory before the pieces after it are taken,
// exactly as one piece an event. A retrace in a text mode changes nothing they see.
struct PiecesSeen {
  std::vector<Chunk> chunks;
  std::vector<Time> irqs;
  uint16_t address = 0;
  uint32_t ticks = 0;  // the BIOS's count of the time of day
};

void TimerWritesBuffer() {
  pc::M().WriteByte(0x40000 + 3000, 0x5A);
  outp(0x20, 0x20);
}

void LineThreeWritesBuffer() {
  for (uint32_t i = 0; i < 6000; i += 13) pc::M().WriteByte(0x40000 + i, 0x33);
  outp(0x20, 0x20);
}

// Another device's event, at a piece's own moment (armed before the piece, so it runs
// first) and between pieces.
struct Writer {
  pc::DeviceEvent event;
  int runs = 0;
  Time start = 0;
};

// Schedules, as it takes its tenth piece, an event that writes the buffer 2 ms later.
class SchedulingSink : public RecordingSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            Time when) override {
    RecordingSink::Play(bytes, count, bytes_per_second, channels, when);
    if (chunks.size() == 10) {
      pc::M().Schedule(when + Milliseconds(2), [] {
        for (uint32_t i = 0; i < 6000; i += 5) pc::M().WriteByte(0x40000 + i, 0x11);
      });
    }
  }
};

// Takes the pieces that run through in one call (and schedules nothing).
class JoiningSink : public RecordingSink {
 public:
  bool PlaysPiecesTogether() const override { return true; }
};

// With the BIOS's own timer handler the ticks change nothing the card takes.
PiecesSeen PlayWithChanges(Time step, RecordingSink& sink, bool bios_timer = false) {
  pc::Machine m(Card(3));
  m.hooks.sound = &sink;
  InstallIsr(0x0F);
  if (!bios_timer) pc::SetIntVec(0x08, TimerWritesBuffer);
  pc::SetIntVec(0x0B, LineThreeWritesBuffer);
  ResetAndSettle();
  WriteDsp(0xD1);
  Fill(0x40000, 6000, 5);
  const Time start = StartBlock(4, 0, 6000, 131);  // 750 ms: timer ticks come between
  Writer writer;
  writer.start = start;
  writer.event.device = &writer;
  writer.event.run = [](void* p) {
    auto& w = *static_cast<Writer*>(p);
    for (uint32_t i = 1; i < 6000; i += 11) pc::M().WriteByte(0x40000 + i, 0x77);
    if (++w.runs == 1) pc::M().Arm(w.event, w.start + Milliseconds(52));
  };
  m.AddDeviceEvent(&writer.event);
  m.Arm(writer.event, start + Milliseconds(40));
  // An interrupt deliverable as the machine is told to move on comes after the piece due
  // then, before the next one.
  m.SetInterruptFlag(false);
  m.RaiseIrq(3);
  m.SetInterruptFlag(true);
  // Events between pieces and at a piece's own moment.
  for (Time at : {Milliseconds(7), Milliseconds(20), Milliseconds(333)}) {
    m.Schedule(start + at, [at] {
      for (uint32_t i = 0; i < 6000; i += 97)
        pc::M().WriteByte(0x40000 + i, static_cast<uint8_t>(at));
    });
  }
  for (Time t = start; t < start + Milliseconds(900);) {
    t = std::min(t + step, start + Milliseconds(900));
    m.AdvanceTo(t);
  }
  PiecesSeen seen{sink.chunks, g_irqs, m.dma().channel(1).address, pc::peekd(0x40, 0x6C)};
  return seen;
}

// The pieces of 40 bytes (5 ms at 8 kHz) that a joining sink's chunks hold.
std::vector<Chunk> Pieces(const std::vector<Chunk>& chunks) {
  std::vector<Chunk> pieces;
  for (const Chunk& c : chunks) {
    for (size_t at = 0; at < c.bytes.size(); at += 40) {
      const size_t n = std::min<size_t>(40, c.bytes.size() - at);
      pieces.push_back({std::vector<uint8_t>(c.bytes.begin() + static_cast<long>(at),
                                             c.bytes.begin() + static_cast<long>(at + n)),
                        c.rate, c.channels, c.when + static_cast<Time>(at / 40) * Milliseconds(5)});
    }
  }
  return pieces;
}

TEST(SoundBlasterOutput, PiecesTakenTogetherAreThoseTakenOneAtATime) {
  // Steps of 1 ms end the machine's run before each next piece falls due. A sink that
  // schedules an event, and one that takes the pieces that run through in one call, with
  // the program's timer handler and with the BIOS's.
  SchedulingSink scheduling_one, scheduling_together;
  RecordingSink recording_one, recording_bios;
  JoiningSink joining, joining_bios;
  const struct {
    const char* name;
    PiecesSeen one, together;
    bool joined;
  } cases[] = {
      {"scheduling", PlayWithChanges(Milliseconds(1), scheduling_one),
       PlayWithChanges(Milliseconds(900), scheduling_together), false},
      {"joining", PlayWithChanges(Milliseconds(1), recording_one),
       PlayWithChanges(Milliseconds(900), joining), true},
      {"joining past the BIOS's ticks", PlayWithChanges(Milliseconds(1), recording_bios, true),
       PlayWithChanges(Milliseconds(900), joining_bios, true), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Chunk> together = c.joined ? Pieces(c.together.chunks) : c.together.chunks;
    if (c.joined) {
      EXPECT_LT(c.together.chunks.size(), together.size());
    }
    ASSERT_EQ(c.one.chunks.size(), together.size());
    for (size_t i = 0; i < together.size(); ++i) {
      EXPECT_EQ(c.one.chunks[i].bytes, together[i].bytes) << i;
      EXPECT_EQ(c.one.chunks[i].when, together[i].when) << i;
    }
    EXPECT_EQ(c.one.irqs, c.together.irqs);
    EXPECT_EQ(c.one.address, c.together.address);
    EXPECT_EQ(c.one.ticks, c.together.ticks);
    ASSERT_EQ(c.one.irqs.size(), 1u);
  }
  // The program's handler ends a run of pieces at each tick; the BIOS's does not.
  auto over_a_tick = [](const std::vector<Chunk>& chunks) {
    int over = 0;
    for (const Chunk& c : chunks) {
      const Time last = c.when + static_cast<Time>((c.bytes.size() - 1) / 40) * Milliseconds(5);
      uint64_t tick = 1;
      while (pc::Pit::TickTime(tick) <= c.when) ++tick;
      over += pc::Pit::TickTime(tick) <= last;
    }
    return over;
  };
  EXPECT_EQ(over_a_tick(cases[1].together.chunks), 0);
  EXPECT_GT(over_a_tick(cases[2].together.chunks), 0);
}
