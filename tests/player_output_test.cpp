/*
 * Plays small test-built modules on a modelled PC with a sound card and checks what reaches the
 * hardware: port writes, DMA addresses, mixer registers, interrupt vectors and the bytes heard.
 * The fixture boots a machine, starts the player and then stands in for a frame loop. A service
 * call mixes into one buffer half and, if the output is stalled, starts it once complete; after
 * that the card's interrupt handler starts the next half if it is ready, or leaves the output
 * stalled. Where mixing is spread over frames, MixChunk is lowered after the first service, so
 * that the first half is still completed in one call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/soundblaster.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/output.h"
#include "player/player.h"
#include "player_fixture.h"

namespace {

using player_test::CaptureSink;
using player_test::Card;
using player_test::FreshPlayer;
using player_test::ModuleFile;
using player_test::WithCard;
using player_test::WriteModule;

// At 8000 Hz mono the card takes about 134 bytes in a frame, so a MixChunk of 800 keeps well ahead
// of it.
constexpr pc::Time kFrame = pc::Microseconds(16700);
// Bytes in one buffer half. At 8000 bytes per second it lasts 31129 / 8000 = 3.89 s, and the
// waiting times in the tests depend on that. The length is odd, so a stereo half ends in the
// middle of a left-right pair.
constexpr uint16_t kHalf = 31129;

struct Write {
  uint16_t port;
  uint8_t value;
  bool operator==(const Write&) const = default;
};

// Keeps the order of the writes and drops the reads, because the number of status polls is not
// part of the sequence under test.
std::vector<Write> Writes(const pc::Machine& m) {
  std::vector<Write> out;
  for (const auto& a : m.probes.port_trace) {
    if (a.write) out.push_back({a.port, a.value});
  }
  return out;
}

// DMA addresses of the transfers started so far, from the writes to port 02h.
std::vector<uint16_t> TransferAddresses(const pc::Machine& m) {
  std::vector<uint16_t> out;
  std::vector<uint8_t> bytes;
  for (const auto& a : m.probes.port_trace) {
    if (a.write && a.port == 0x02) bytes.push_back(a.value);
  }
  // The low byte is written first: 01h then 80h gives 8001h. The bound leaves out an unpaired last
  // byte. Transfers started before trace_ports was set do not appear.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return out;
}

// A module with a ramp on channel 1 (left on a Pro) and nothing else, so every output byte
// tells where it came from.
ModuleFile RampModule() {
  ModuleFile mod;
  mod.instruments[0].words = 1000;
  mod.instruments[0].repeatStart = 0;
  mod.instruments[0].repeatLength = 1000;
  // 1000 words are 2000 bytes. The cast wraps, so after 126 comes 133 - 256 = -123, and
  // neighbouring bytes always differ; a skipped or repeated byte therefore shows up in the output.
  for (int i = 0; i < 2000; ++i) mod.instruments[0].data.push_back(static_cast<int8_t>(i * 7));
  mod.SetCell(0, 0, 1, 300, 1);
  mod.songLength = 127;  // pattern 0 over and over
  // Rows 8 to 56 start the sample again with periods 232 to 424, so the pitch changes within the
  // pattern too.
  for (int row = 8; row < 64; row += 8)
    mod.SetCell(0, row, 1, static_cast<uint16_t>(200 + 4 * row), 1);
  return mod;
}

class PlayerOutput : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Machine> machine_;
  CaptureSink sink_;

  // The tests use type 3 for a mono card and type 4 for a Pro with stereo and a mixer chip. The
  // machine has to exist before the sound hook can be set on it.
  void Boot(uint8_t type, uint8_t irq = 7) {
    machine_ = std::make_unique<pc::Machine>(WithCard(Card(0x220, irq, type)));
    machine_->hooks.sound = &sink_;
    FreshPlayer();
  }
  // The DSP write port is the card's base plus 0Ch, hence 22Ch for 220h. ASSERT_EQ returns from
  // this helper alone, and needs it to return void.
  void Start(const ModuleFile& mod, uint16_t irq = 7) {
    const uint16_t port = player::DetectBlaster();
    ASSERT_EQ(port, 0x22C);
    player::StartPlayer(WriteModule(mod), 8000, port, irq);
  }
  // The frame loop's music step, once per modelled frame.
  void Frames(int n) {
    // Spin lets modelled time pass, and with it the card's playing and its interrupts. A song that
    // has run past its length is sent back to the first position here, by the caller, as the
    // player does not do it in ServiceOutput.
    for (int i = 0; i < n; ++i) {
      player::ServiceOutput();
      if (player::SongLength < player::SongPosition) {
        player::RowCounter = 1024;
        player::SongPosition = 0;
      }
      pc::Spin(kFrame);
    }
  }
  pc::SoundBlaster& card() { return *machine_->sound_card(); }
};

TEST_F(PlayerOutput, StartBlockPortSequence) {
  Boot(4);
  ASSERT_EQ(player::DetectBlaster(), 0x22C);
  player::DmaAddress = 0x8001;
  player::DmaPage = 0x05;
  player::DmaLength = kHalf;
  player::TimeConstant = 193;
  machine_->probes.trace_ports = true;
  player::StartBlock();
  // Both the DMA controller and the DSP take the length minus one: 31128 is 7998h, so 98h goes
  // first and then 79h.
  const uint8_t lo = (kHalf - 1) & 0xFF, hi = (kHalf - 1) >> 8;
  // The order matters: DMA channel 1 is masked while its registers change, the write to 0Ch resets
  // the low/high byte flip-flop before the address, and the channel is unmasked before the DSP
  // command 14h starts asking for data.
  EXPECT_EQ(Writes(*machine_), (std::vector<Write>{{0x0A, 0x05},
                                                   {0x0C, 0x00},
                                                   {0x0B, 0x49},
                                                   {0x02, 0x01},
                                                   {0x02, 0x80},
                                                   {0x83, 0x05},
                                                   {0x03, lo},
                                                   {0x03, hi},
                                                   {0x0A, 0x01},
                                                   {0x22C, 0x40},
                                                   {0x22C, 193},
                                                   {0x22C, 0x14},
                                                   {0x22C, lo},
                                                   {0x22C, hi}}));
  for (const auto& a : machine_->probes.port_trace) {
    if (!a.write) {
      EXPECT_EQ(a.port, 0x22C);  // only the DSP's write status is read
    }
  }
  EXPECT_TRUE(card().transfer_active());
  EXPECT_EQ(card().last_transfer_length(), kHalf);
  EXPECT_EQ(card().time_constant(), 193);
}

struct IrqCase {
  uint16_t irq;
  uint8_t vector;
};

class PlayerIrq : public PlayerOutput, public ::testing::WithParamInterface<IrqCase> {};

TEST_P(PlayerIrq, StartPlayerInstallsHandlerAndLeavesOutputStalled) {
  Boot(3, static_cast<uint8_t>(GetParam().irq));
  const pc::Isr before = pc::GetIntVec(GetParam().vector);
  Start(RampModule(), GetParam().irq);
  EXPECT_EQ(pc::GetIntVec(GetParam().vector), player::BlasterIsr);
  EXPECT_EQ(machine_->pic().mask(), 0x00);  // every line enabled
  // Starting does not play anything yet. The state is the same as after a stall, with BlockDone
  // set, so the first service that completes a half can start it at once.
  EXPECT_EQ(player::OutputStalled, 1);
  EXPECT_EQ(player::BlockDone, 1);
  EXPECT_EQ(player::NextHalf, 2);
  EXPECT_EQ(player::HalfReady, 0);
  EXPECT_FALSE(card().transfer_active());
  // The card's interrupt reaches the handler: the second half follows the first.
  player::ServiceOutput();
  player::MixChunk = 800;
  Frames(60 * 5);
  EXPECT_TRUE(card().transfer_active());
  // One half has 31129 bytes, so more than 32000 played means that a second transfer ran.
  EXPECT_GT(card().bytes_played(), 4u * 8000);
  player::StopPlayer();
  EXPECT_EQ(pc::GetIntVec(GetParam().vector), before);
  EXPECT_EQ(player::ModuleLoaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerIrq,
                         ::testing::Values(IrqCase{5, 0x0D}, IrqCase{2, 0x0A}, IrqCase{7, 0x0F},
                                           IrqCase{3, 0x0B}),
                         [](const ::testing::TestParamInfo<IrqCase>& p) {
                           return "irq" + std::to_string(p.param.irq);
                         });

TEST_F(PlayerOutput, MonoCardSetUp) {
  Boot(3);
  Start(RampModule());
  EXPECT_EQ(player::TimeConstant, 131);
  EXPECT_EQ(player::MixProc, player::MixMono);
  // A segment that is a multiple of 1000h starts on a 64K boundary. An 8-bit DMA transfer cannot
  // cross such a boundary, and the page register is then simply the segment shifted right by 12.
  EXPECT_EQ(player::MixBuffer & 0x0FFF, 0);
  EXPECT_EQ(player::MixSegment, player::MixBuffer);
  EXPECT_EQ(player::MixPos, 0);
  EXPECT_EQ(player::MixEnd, kHalf);
  EXPECT_EQ(player::DmaPage, player::MixBuffer >> 12);
  EXPECT_EQ(player::DmaAddress, 0);
  EXPECT_EQ(player::DmaLength, kHalf);
  // The whole buffer is the player's, so nothing else can be given that memory.
  const uint32_t begin = pc::Linear(player::MixBuffer, 0);
  for (uint32_t a = begin; a < begin + 0x10000; a += 16) {
    ASSERT_TRUE(machine_->heap().IsAllocated(a, a + 16)) << std::hex << a;
  }
}

TEST_F(PlayerOutput, ProSetsAndRestoresMixerChip) {
  Boot(4);
  pc::outp(0x224, 0x0C);
  pc::outp(0x225, 0x01);
  pc::outp(0x224, 0x0E);
  pc::outp(0x225, 0x10);
  Start(RampModule());
  EXPECT_EQ(player::TimeConstant, 193);
  EXPECT_EQ(player::MixProc, player::MixStereo);
  // Bits that were set before survive: 01h becomes 09h and 10h becomes 32h. StopPlayer has to
  // bring back the earlier values, not zeros.
  EXPECT_EQ(card().mixer_register(0x0C), 0x09);
  EXPECT_EQ(card().mixer_register(0x0E), 0x32);  // stereo, filter off
  EXPECT_TRUE(card().stereo());
  player::StopPlayer();
  EXPECT_EQ(card().mixer_register(0x0C), 0x01);
  EXPECT_EQ(card().mixer_register(0x0E), 0x10);
  EXPECT_EQ(pc::GetIntVec(0x0F), pc::bios::SpuriousInterrupt);
}

TEST_F(PlayerOutput, FirstServiceStartsHalfOneAndSwaps) {
  Boot(3);
  Start(RampModule());
  machine_->probes.trace_ports = true;
  player::ServiceOutput();
  EXPECT_TRUE(card().transfer_active());
  EXPECT_EQ(TransferAddresses(*machine_), (std::vector<uint16_t>{0x0000}));
  // The starting MixChunk of 40000 is larger than a half, so a single service mixes all 31129
  // samples.
  EXPECT_EQ(player::SamplesMixed, kHalf);
  EXPECT_EQ(player::OutputStalled, 0);
  EXPECT_EQ(player::BlockDone, 0);
  EXPECT_EQ(player::HalfReady, 0);
  EXPECT_EQ(player::NextHalf, 1);
  // The player's variables already describe half 2 while the card plays half 1, so the handler can
  // start the next block without working out an address. Half 2 ends at 32768 + 31129 = 63897,
  // inside the 64K buffer.
  EXPECT_EQ(player::MixPos, 0x8000);
  EXPECT_EQ(player::MixEnd, 0x8000 + kHalf);
  EXPECT_EQ(player::DmaAddress, 0x8000);
}

// What the card plays is exactly what the mixer made, half after half, with no gap.
TEST_F(PlayerOutput, MonoTransfersChainAndPlayTheMix) {
  Boot(3);
  Start(RampModule());
  machine_->probes.trace_ports = true;
  player::ServiceOutput();
  player::MixChunk = 800;
  const pc::Time start = machine_->Now();
  Frames(60 * 20);
  const std::vector<uint16_t> addresses = TransferAddresses(*machine_);
  ASSERT_GE(addresses.size(), 5u);
  for (size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(addresses[i], i % 2 ? 0x8000 : 0x0000) << i;
  }
  // Chained by the handler: every transfer after the first (which the service starts, after
  // the timer's interrupts during the mixing of the first half) starts right after its
  // acknowledge.
  int chained = 0;
  const auto& trace = machine_->probes.port_trace;
  bool first = true;
  for (size_t i = 0; i < trace.size(); ++i) {
    // Writing 05h to port 0Ah is the first step of StartBlock and so marks a new transfer. The
    // exchange comes last in the condition so that it runs for such writes alone: the first one
    // clears the flag and is skipped, later ones are checked.
    if (trace[i].write && trace[i].port == 0x0A && trace[i].value == 0x05 &&
        !std::exchange(first, false)) {
      ASSERT_GT(i, 0u);
      EXPECT_FALSE(trace[i - 1].write);
      EXPECT_EQ(trace[i - 1].port, 0x22E);
      ++chained;
    }
  }
  EXPECT_EQ(chained + 1, static_cast<int>(addresses.size()));
  const double seconds = pc::ToSeconds(machine_->Now() - start);
  // The margin is 160 bytes, or 20 ms, a little more than one frame.
  EXPECT_NEAR(static_cast<double>(sink_.played.size()), seconds * 8000, 8000 * 0.02);
  EXPECT_EQ(sink_.channels, 1);

  // The same song mixed again straight through.
  const std::vector<uint8_t> played = sink_.played;
  pc::Machine again(WithCard(Card(0x220, 7, 3)));
  FreshPlayer();
  ASSERT_EQ(player::LoadModule(WriteModule(RampModule(), "again.mod"), 8000), player::kLoadOk);
  std::vector<uint8_t> expected;
  // Mixing whole halves here, against steps of 800 above, also shows that the size of the steps
  // does not change the sound.
  while (expected.size() < played.size()) {
    player::MixPos = 0;
    player::MixMono(kHalf);
    for (uint16_t i = 0; i < kHalf; ++i) expected.push_back(pc::peekb(player::MixSegment, i));
  }
  expected.resize(played.size());
  // This form of mismatch needs the second range to be at least as long as the first, which the
  // loop and resize ensure. Comparing positions makes a failure print the index of the first wrong
  // byte.
  const auto diff = std::mismatch(played.begin(), played.end(), expected.begin());
  EXPECT_EQ(diff.first - played.begin(), played.end() - played.begin());
}

// Half 2 goes from 8001h, so the card takes the bytes of pairs strictly alternately.
TEST_F(PlayerOutput, StereoAlternatesBytesAcrossTransfers) {
  Boot(4);
  ModuleFile mod;
  mod.SetSample(1, 100, 100, 64, 0, 100);
  mod.SetCell(0, 0, 1, 428, 1);
  Start(mod);
  machine_->probes.trace_ports = true;
  player::ServiceOutput();
  player::MixChunk = 800;
  Frames(60 * 12);
  const std::vector<uint16_t> addresses = TransferAddresses(*machine_);
  ASSERT_GE(addresses.size(), 5u);
  // Even offsets are left, odd ones right. Half 1 ends at 7998h, a left byte, so half 2 starts at
  // 8001h, a right one; it ends at F999h, also right, and half 1 follows from 0 with a left byte.
  for (size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(addresses[i], i % 2 ? 0x8001 : 0x0000) << i;
  }
  EXPECT_EQ(sink_.channels, 2);
  ASSERT_GT(sink_.played.size(), 5u * kHalf);
  // Before the first row both sides are silent; after it, left holds channel 1.
  const size_t from = 2 * 801 + 2;
  for (size_t i = from; i < sink_.played.size(); ++i) {
    ASSERT_EQ(sink_.played[i], i % 2 ? 128 : 178) << i;
  }
}

TEST_F(PlayerOutput, StallThenResumeFromService) {
  Boot(3);
  Start(RampModule());
  player::ServiceOutput();
  // Three services of 100 leave half 2 far short of its 31129 bytes, and five seconds outlast the
  // 3.89 s of half 1.
  player::MixChunk = 100;
  Frames(3);
  pc::Spin(pc::Seconds(5));  // half 1 ends while half 2 is far from complete
  EXPECT_EQ(player::OutputStalled, 1);
  EXPECT_EQ(player::BlockDone, 1);
  EXPECT_FALSE(card().transfer_active());
  const uint64_t before = card().bytes_played();

  // Tracing starts only now, so the list holds just the transfer that ends the stall.
  machine_->probes.trace_ports = true;
  player::MixChunk = 40000;
  player::ServiceOutput();
  EXPECT_EQ(TransferAddresses(*machine_), (std::vector<uint16_t>{0x8000}));
  EXPECT_TRUE(card().transfer_active());
  EXPECT_EQ(player::OutputStalled, 0);
  EXPECT_EQ(player::NextHalf, 2);  // swapped at once: the stall had set BlockDone
  pc::Spin(pc::Seconds(1));
  EXPECT_GT(card().bytes_played(), before);
}

TEST_F(PlayerOutput, HalfPlaysAgainWhenServiceStopsAfterAChain) {
  Boot(3);
  Start(RampModule());
  machine_->probes.trace_ports = true;
  player::ServiceOutput();
  player::ServiceOutput();  // completes half 2; no swap while half 1 plays
  EXPECT_EQ(player::HalfReady, 1);
  // Half 1 ends after 3.89 s and the handler starts half 2, which ends at 7.78 s. With no service
  // to swap the halves, the handler finds the same address and starts 8000h again; that third
  // transfer is still playing at 8 s.
  pc::Spin(pc::Seconds(4));
  pc::Spin(pc::Seconds(4));
  EXPECT_EQ(TransferAddresses(*machine_), (std::vector<uint16_t>{0x0000, 0x8000, 0x8000}));
}

TEST_F(PlayerOutput, DrainedStopLeavesTheCardAlone) {
  Boot(4);
  Start(RampModule());
  player::ServiceOutput();
  player::MixChunk = 800;
  Frames(60);
  // Taking back the ready mark keeps the handler from chaining, so the current block ends in a
  // stall and StopPlayer meets an idle card.
  player::HalfReady = 0;
  while (player::BlockDone != 1) pc::Spin(kFrame);
  EXPECT_EQ(player::OutputStalled, 1);
  player::StopPlayer();
  EXPECT_EQ(card().mixer_register(0x0E), 0x00);
  EXPECT_FALSE(card().transfer_active());
}

struct ErrorCase {
  int code;
  const char* line;
};

class PlayerStartError : public ::testing::TestWithParam<ErrorCase> {};

// Each case spoils one condition. The port is passed as if a card had been found, so error 3 has
// to come from StartPlayer's own check.
TEST_P(PlayerStartError, PrintsMessageClearsScreenAndExitsWithCode) {
  pc::Machine m(
      WithCard(GetParam().code == 3 ? std::nullopt : std::optional<pc::BlasterSettings>(Card())));
  FreshPlayer();
  std::vector<uint8_t> modes;
  m.hooks.video_mode_changed = [&modes](uint8_t mode) { modes.push_back(mode); };
  std::string name = WriteModule(RampModule());
  if (GetParam().code == 1) name += ".missing";
  if (GetParam().code == 2) pc::GetMem(pc::MaxAvail() - 100000);  // no room for the buffer
  try {
    player::StartPlayer(name, 8000, 0x22C, 7);
    // ProgramExit is how the modelled program ends, so coming back from the call is itself a
    // failure.
    ADD_FAILURE() << "StartPlayer returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, GetParam().code);
  }
  EXPECT_EQ(modes, (std::vector<uint8_t>{0x03}));
  const auto& console = dynamic_cast<const pc::StringConsole&>(m.console());
  EXPECT_EQ(console.output(), std::string("An error occured : ") + GetParam().line + "\n");
  EXPECT_EQ(pc::GetIntVec(0x0F), pc::bios::SpuriousInterrupt);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayerStartError,
    ::testing::Values(ErrorCase{1, "file not found!"},
                      ErrorCase{2, "not enough memory to load module!"},
                      ErrorCase{
                          3, "there seems to be no SOUNDBLASTER CARD installed in your system!"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) {
      return "error" + std::to_string(p.param.code);
    });

// A buffer page with someone else's block inside is not taken: the mixer would write there.
TEST(PlayerOutputMemory, BufferOverForeignBlockIsError2) {
  pc::Machine m(WithCard());
  FreshPlayer();
  // The module and the probe go below 30000h, so the buffer would be 30000h-3FFFFh.
  const uint32_t low = (0x3800 - pc::kHeapStartSegment) * 16u;
  // The large block pushes the 16-byte one up to segment 3800h, linear 38000h, in the middle of
  // the 64K page. It is freed afterwards so that the module still fits below.
  const pc::FarPtr hole = pc::GetMem(low);
  const pc::FarPtr foreign = pc::GetMem(16);
  ASSERT_EQ(foreign.seg, 0x3800);
  pc::FreeMem(hole, low);
  try {
    player::StartPlayer(WriteModule(RampModule()), 8000, 0x22C, 7);
    ADD_FAILURE() << "StartPlayer returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
}

// A real module (the shipped one without the shared corpus) plays through to its end and
// restarts, and the card never starves.
TEST(PlayerSharedRun, PlaysSongToRestart) {
  std::string path = player_test::SharedMods() + "/circuslinux-kaupunki.mod";
  if (!std::filesystem::exists(path)) path = player_test::ShippedModule();
  pc::Machine m(WithCard(Card(0x220, 5, 3)));
  CaptureSink sink;
  m.hooks.sound = &sink;
  FreshPlayer();
  player::StartPlayer(path, 8000, player::DetectBlaster(), 5);
  player::ServiceOutput();
  player::MixChunk = 800;
  // Past the song's length, or back by a jump (as the shipped song loops).
  bool restarted = false;
  uint16_t last = player::SongPosition;
  // The limit is about ten minutes of modelled time, so a song that never restarts fails the test
  // instead of hanging it.
  for (int frame = 0; frame < 60 * 600 && !restarted; ++frame) {
    player::ServiceOutput();
    if (player::SongLength < player::SongPosition || player::SongPosition < last) restarted = true;
    last = player::SongPosition;
    pc::Spin(kFrame);
  }
  EXPECT_TRUE(restarted);
  int loud = 0;
  // Counts bytes more than 32 away from the silent level 128, to tell music from silence.
  for (uint8_t b : sink.played) loud += b < 96 || b > 160;
  EXPECT_GT(loud, 1000);
  EXPECT_GT(sink.played.size(), 8000u * 10);
}

}  // namespace
