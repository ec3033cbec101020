/*
 * Holds the storage for the player's shared state and the two functions that bring it to a known
 * starting point. ResetProgramState writes the same values as the initializers here, so a second
 * run inside one process starts like the first. InitPlayerDefaults lays the working defaults over
 * them and has to come second, because the reset would zero them again.
 */
#include "player/state.h"

#include "player/mixer.h"

namespace player {

uint16_t DspPort = 0;
uint8_t DspVersionMajor = 0;
uint8_t DspVersionMinor = 0;
uint8_t BlasterPro = 0;

pc::FarPtr ModuleHeader;
std::array<SampleInfo, kMaxInstruments + 1> SampleTable{};
std::array<pc::FarPtr, kMaxInstruments + 1> SampleBlocks{};
std::array<uint16_t, kMaxInstruments + 1> SampleBlockSize{};
std::array<pc::FarPtr, kMaxPatterns + 1> PatternTable{};
std::array<uint8_t, kOrderEntries + 1> OrderTable{};
uint8_t SongLength = 0;
uint16_t PatternCount = 0;
uint8_t ModuleLoaded = 0;

std::array<ChannelRecord, kChannels + 1> ChannelState{};
uint16_t SongPosition = 0;
int16_t RowCounter = 0;
pc::FarPtr PatternCursor;
uint8_t Speed = 0;
uint8_t TickCounter = 0;
uint16_t SamplesToTick = 0;
uint16_t SamplesPerTick = 0;
uint16_t TimerDivisor = 0;
uint32_t StepNumerator = 0;
RowHook RowTrace = nullptr;
TickHook TickTrace = nullptr;
uint32_t SamplesMixed = 0;

uint16_t MixSegment = 0;
uint16_t MixPos = 0;
uint16_t MixEnd = 0;
uint8_t HalfReady = 0;
uint8_t BlockDone = 0;
uint8_t OutputStalled = 0;
uint16_t NextHalf = 0;

uint16_t MixBuffer = 0;
uint16_t HalfLength = 0;
std::array<uint16_t, 3> HalfSegment{};
std::array<uint16_t, 3> HalfOffset{};
std::array<uint8_t, 3> HalfPage{};
std::array<uint16_t, 3> HalfDmaAddress{};

uint16_t DmaAddress = 0;
uint8_t DmaPage = 0;
uint16_t DmaLength = 0;
uint8_t TimeConstant = 0;

MixProcType MixProc = nullptr;
uint16_t MixChunk = 0;

uint8_t IrqVector = 0;
pc::Isr OldIrqVector = nullptr;
uint8_t SavedMixer0C = 0;
uint8_t SavedMixer0E = 0;

// A variable left out of this list would carry its value from one run into the next. The far
// pointers are only forgotten: no memory is released and no interrupt vector is put back.
void ResetProgramState() {
  DspPort = 0;
  DspVersionMajor = 0;
  DspVersionMinor = 0;
  BlasterPro = 0;

  ModuleHeader = {};
  SampleTable.fill({});
  SampleBlocks.fill({});
  SampleBlockSize.fill(0);
  PatternTable.fill({});
  OrderTable.fill(0);
  SongLength = 0;
  PatternCount = 0;
  ModuleLoaded = 0;

  ChannelState.fill({});
  SongPosition = 0;
  RowCounter = 0;
  PatternCursor = {};
  Speed = 0;
  TickCounter = 0;
  SamplesToTick = 0;
  SamplesPerTick = 0;
  TimerDivisor = 0;
  StepNumerator = 0;
  // Both hooks are dropped as well, so a tool has to set them after the reset.
  RowTrace = nullptr;
  TickTrace = nullptr;
  SamplesMixed = 0;

  MixSegment = 0;
  MixPos = 0;
  MixEnd = 0;
  HalfReady = 0;
  BlockDone = 0;
  OutputStalled = 0;
  NextHalf = 0;

  MixBuffer = 0;
  HalfLength = 0;
  HalfSegment.fill(0);
  HalfOffset.fill(0);
  HalfPage.fill(0);
  HalfDmaAddress.fill(0);

  DmaAddress = 0;
  DmaPage = 0;
  DmaLength = 0;
  TimeConstant = 0;

  MixProc = nullptr;
  MixChunk = 0;

  IrqVector = 0;
  OldIrqVector = nullptr;
  SavedMixer0C = 0;
  SavedMixer0E = 0;
}

void InitPlayerDefaults() {
  MixChunk = 40000;
  HalfLength = 31129;
  // Until this assignment MixProc is null, and a call through it would be undefined.
  MixProc = MixMono;
  ModuleLoaded = 0;
  Speed = 6;
  TickCounter = 6;
}

}  // namespace player
