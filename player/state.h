// Every variable of the module player: card, module, sequencer and output state.
// Tables the program indexes 1-based carry an unused entry 0.
#pragma once
#include <array>
#include <cstdint>

#include "pc/cpu.h"
#include "pc/memory.h"

namespace player {

// --- Card detection and DSP access ---------------------------------------------------------

extern uint16_t DspPort;  // base+0Ch of the card, 0 = none
extern uint8_t DspVersionMajor;
extern uint8_t DspVersionMinor;
extern uint8_t BlasterPro;  // 1: stereo output and the mixer chip set-up

// Build-time choices: make every card a Pro, or none.
constexpr uint8_t ForcePro = 0;
constexpr uint8_t ForceNoPro = 0;

// --- Module and sample memory --------------------------------------------------------------

constexpr int kMaxInstruments = 31;
constexpr int kMaxPatterns = 128;
constexpr int kOrderEntries = 128;
constexpr uint16_t kPatternBytes = 1024;
constexpr uint16_t kHeaderBytes = 4096;

struct SampleInfo {
  uint16_t endOffset = 0;
  uint16_t volume = 0;
  uint16_t loopStart = 0;  // 0: no loop
  uint16_t loopEnd = 0;
  uint16_t segment = 0;  // 0: no sample
  uint16_t startOffset = 0;
};

extern pc::FarPtr ModuleHeader;  // the file's first 4096 bytes
extern std::array<SampleInfo, kMaxInstruments + 1> SampleTable;
extern std::array<pc::FarPtr, kMaxInstruments + 1> SampleBlocks;
extern std::array<uint16_t, kMaxInstruments + 1> SampleBlockSize;  // bytes allocated
extern std::array<pc::FarPtr, kMaxPatterns + 1> PatternTable;
extern std::array<uint8_t, kOrderEntries + 1> OrderTable;
extern uint8_t SongLength;
extern uint16_t PatternCount;  // 1 + the highest order entry, up to 256
extern uint8_t ModuleLoaded;

// --- Sequencer -----------------------------------------------------------------------------

struct ChannelRecord {
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t stepWhole = 0;
  uint8_t stepFraction = 0;
  uint8_t fraction = 0;
  uint16_t position = 0;
  uint16_t loopEnd = 0;
  uint16_t loopStart = 0;
  uint16_t endOffset = 0;
  uint16_t segment = 0;  // 0: silent
  uint16_t startOffset = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
  uint16_t period = 0;
  uint8_t volumeMemory = 0;
};

constexpr int kChannels = 4;

extern std::array<ChannelRecord, kChannels + 1> ChannelState;
extern uint16_t SongPosition;  // 1-based index into OrderTable
extern int16_t RowCounter;     // 1, 5, 9, ...; 1023 or more ends the pattern
extern pc::FarPtr PatternCursor;
extern uint8_t Speed;
extern uint8_t TickCounter;
extern uint16_t SamplesToTick;
extern uint16_t SamplesPerTick;
extern uint16_t TimerDivisor;
extern uint32_t StepNumerator;

// Row trace for the developer's tools: samples mixed before the row's tick, SongPosition - 1,
// row 0..63. Off (nullptr) unless a tool sets it.
using RowHook = void (*)(uint32_t samples, int order, int row);
extern RowHook RowTrace;
// Called once a tick's work is done (a row decoded or the slides stepped), with SamplesMixed:
// until the next tick the mixer only steps the channels as they stand. Off unless a tool
// sets it.
using TickHook = void (*)(uint32_t samples);
extern TickHook TickTrace;
extern uint32_t SamplesMixed;  // output samples (pairs in stereo) since the program started

// --- Output --------------------------------------------------------------------------------

extern uint16_t MixSegment;
extern uint16_t MixPos;
extern uint16_t MixEnd;
extern uint8_t HalfReady;
extern uint8_t BlockDone;
extern uint8_t OutputStalled;
extern uint16_t NextHalf;

extern uint16_t MixBuffer;  // segment of the 64 KB buffer, on a 64 KB physical boundary
extern uint16_t HalfLength;
extern std::array<uint16_t, 3> HalfSegment;
extern std::array<uint16_t, 3> HalfOffset;
extern std::array<uint8_t, 3> HalfPage;
extern std::array<uint16_t, 3> HalfDmaAddress;

extern uint16_t DmaAddress;
extern uint8_t DmaPage;
extern uint16_t DmaLength;
extern uint8_t TimeConstant;

using MixProcType = void (*)(uint16_t count);
extern MixProcType MixProc;
extern uint16_t MixChunk;

extern uint8_t IrqVector;
extern pc::Isr OldIrqVector;
extern uint8_t SavedMixer0C;
extern uint8_t SavedMixer0E;

// Every variable above back to its value when the program is loaded.
void ResetProgramState();
// The player's program-start defaults, run before the main program.
void InitPlayerDefaults();

}  // namespace player
