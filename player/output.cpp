#include "player/output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/processor.h"
#include "player/blaster.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/state.h"

namespace player {

using namespace pc::ports;

namespace {

constexpr uint32_t kProbeBytes = 1000;
constexpr uint32_t kReserveBytes = 16384;
constexpr uint32_t kBufferBytes = 65536;
constexpr uint16_t kSecondHalf = 0x8000;
constexpr uint16_t kPrimeChunk = 40000;  // more than a half holds: the mixer stops there
// Processor cycles (docs/processor_time.md): the service's flag tests and the call.
constexpr pc::Cycles kServiceCall = {40, 20};

uint16_t Base() {
  return DspPort & 0x0FF0;
}

struct Block {
  uint32_t begin, end;  // linear
};

// How far from `from` the blocks together hold every byte.
uint32_t CoveredUpTo(std::vector<Block> blocks, uint32_t from) {
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.begin < b.begin; });
  uint32_t reached = from;
  for (const Block& block : blocks) {
    if (block.begin > reached) break;
    reached = std::max(reached, block.end);
  }
  return reached;
}

Block Reserve(uint32_t bytes) {
  const pc::FarPtr block = pc::GetMem(bytes);
  if (block.IsNil()) return {0, 0};
  const uint32_t begin = pc::Linear(block.seg, 0);
  return {begin, begin + bytes};
}

void SetMixerBits(uint8_t reg, uint8_t bits, uint8_t& saved) {
  pc::outp(static_cast<uint16_t>(Base() + kMixerIndex), reg);
  saved = pc::inp(static_cast<uint16_t>(Base() + kMixerData));
  pc::outp(static_cast<uint16_t>(Base() + kMixerData), static_cast<uint8_t>(saved | bits));
}

void RestoreMixer(uint8_t reg, uint8_t saved) {
  pc::outp(static_cast<uint16_t>(Base() + kMixerIndex), reg);
  pc::outp(static_cast<uint16_t>(Base() + kMixerData), saved);
}

}  // namespace

bool SetUpOutput(uint16_t rate) {
  const pc::FarPtr probe = pc::GetMem(kProbeBytes);
  if (probe.IsNil()) return false;
  // The second whole 64 KB page above the probe, so that no half crosses a DMA page.
  const uint16_t b = static_cast<uint16_t>(((probe.seg >> 12) + 2) << 12);
  // Reserve up to that page, then the rest of the buffer, so that nothing else is ever
  // given memory the card plays from. The blocks are never released.
  std::vector<Block> reserved;
  for (;;) {
    const Block block = Reserve(kReserveBytes);
    if (block.end == 0) return false;
    reserved.push_back(block);
    if (block.begin > pc::Linear(b, 0)) break;
  }
  const uint32_t begin = pc::Linear(b, 0);
  const uint32_t reached = CoveredUpTo(reserved, begin);
  if (reached == begin) return false;  // the page starts in memory that is not ours
  if (reached < begin + kBufferBytes) {
    const Block rest = Reserve(begin + kBufferBytes - reached);
    if (rest.begin != reached) return false;
  }

  MixBuffer = b;
  const auto page = static_cast<uint8_t>(b >> 12);
  HalfSegment = {0, b, b};
  HalfOffset = {0, 0, kSecondHalf};
  HalfPage = {0, page, page};
  HalfDmaAddress = {0, 0, kSecondHalf};

  MixSegment = b;
  MixPos = 0;
  MixEnd = HalfLength;
  DmaPage = page;
  DmaAddress = 0;
  DmaLength = static_cast<uint16_t>(MixEnd - MixPos);

  const double c = BlasterPro == 1 ? 2.0 : 1.0;
  const long divisor = std::lround(1000000.0 / (std::max<uint16_t>(rate, 1) * c));
  TimeConstant = static_cast<uint8_t>(256 - divisor);
  MixProc = BlasterPro == 1 ? MixStereo : MixMono;
  HalfReady = 0;
  pc::outp(kPicMask, 0x00);  // every line of the first controller, not only the card's
  return true;
}

void StartBlock() {
  const auto count = static_cast<uint16_t>(DmaLength - 1);
  const auto low = static_cast<uint8_t>(count);
  const auto high = static_cast<uint8_t>(count >> 8);
  pc::outp(kDmaSingleMask, 0x05);     // mask channel 1
  pc::outp(kDmaClearFlipFlop, 0x00);  // clear the byte flip-flop
  pc::outp(kDmaMode, 0x49);           // channel 1, single, increment, memory to device
  pc::outp(kDmaAddress1, static_cast<uint8_t>(DmaAddress));
  pc::outp(kDmaAddress1, static_cast<uint8_t>(DmaAddress >> 8));
  pc::outp(kDmaPage1, DmaPage);
  pc::outp(kDmaCount1, low);
  pc::outp(kDmaCount1, high);
  pc::outp(kDmaSingleMask, 0x01);  // unmask channel 1
  WriteDsp(0x40);
  WriteDsp(TimeConstant);
  WriteDsp(0x14);
  WriteDsp(low);
  WriteDsp(high);
}

void BlasterIsr() {
  pc::inp(static_cast<uint16_t>(Base() + kDspReadStatus));  // acknowledges the card
  BlockDone = 1;
  if (HalfReady == 1) {
    StartBlock();
  } else {
    OutputStalled = 1;
  }
  pc::outp(kPicCommand, kEndOfInterrupt);
}

void ServiceOutput() {
  pc::Charge(kServiceCall);
  if (HalfReady == 0) MixProc(MixChunk);
  if (HalfReady != 1) return;
  if (OutputStalled == 1) StartBlock();
  OutputStalled = 0;
  if (BlockDone != 1) return;

  // HalfReady goes first, so an interrupt during the swap only marks a stall.
  HalfReady = 0;
  BlockDone = 0;
  const int half = NextHalf;
  MixSegment = HalfSegment[half];
  MixPos = HalfOffset[half];
  MixEnd = static_cast<uint16_t>(HalfOffset[half] + HalfLength);
  DmaPage = HalfPage[half];
  DmaAddress = HalfDmaAddress[half];
  if (half == 2) {
    // In stereo half 2 is sent from its second byte, so the card gets the bytes of pairs
    // alternately across transfers.
    if (BlasterPro == 1) DmaAddress = static_cast<uint16_t>(DmaAddress + 1);
    NextHalf = 1;
  } else {
    NextHalf = 2;
  }
}

void PrimeOutput(uint16_t chunk) {
  MixChunk = kPrimeChunk;
  ServiceOutput();
  MixChunk = chunk;
}

bool RestartSongIfEnded() {
  if (SongLength >= SongPosition) return false;
  RowCounter = 1024;
  SongPosition = 0;
  return true;
}

const char* LoadErrorText(uint8_t code) {
  switch (code) {
    case kFileNotFound:
      return "file not found!";
    case kNotEnoughMemory:
      return "not enough memory to load module!";
    case kNoSoundCard:
      return "there seems to be no SOUNDBLASTER CARD installed in your system!";
    default:
      return "";
  }
}

void StartPlayer(const std::string& name, uint16_t rate, uint16_t port, uint16_t irq) {
  IrqVector = static_cast<uint8_t>(irq + 8);
  DspPort = port;
  const uint8_t code = LoadModule(name, rate);
  if (code != kLoadOk) {
    pc::Regs regs;
    regs.ax = 0x0003;
    pc::Intr(0x10, regs);
    pc::Write("An error occured : ");
    pc::WriteLn(LoadErrorText(code));
    pc::Halt(code);
  }
  DspPort = port;  // the detection inside the load found the same card

  if (BlasterPro == 1) {
    SetMixerBits(0x0C, 0x08, SavedMixer0C);
    SetMixerBits(0x0E, 0x22, SavedMixer0E);  // stereo, output filter off
  }
  OutputStalled = 1;
  OldIrqVector = pc::GetIntVec(IrqVector);
  pc::SetIntVec(IrqVector, BlasterIsr);
  NextHalf = 2;
  BlockDone = 1;
}

void StopPlayer() {
  pc::SetIntVec(IrqVector, OldIrqVector);
  FreeModule();
  if (BlasterPro == 1) {
    RestoreMixer(0x0C, SavedMixer0C);
    RestoreMixer(0x0E, SavedMixer0E);
  }
}

}  // namespace player
