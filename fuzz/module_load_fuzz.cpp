// A module file of any bytes through the loader alone, thousands a second: the module loads
// or is refused for lack of memory; every pattern and sample lies in a block of its own size
// inside the machine's memory, every sample's bounds inside its block; freeing returns them.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "player/module.h"
#include "player/player.h"
#include "player/state.h"

namespace {

// Reads a block byte by byte as the sequencer and the mixer do. Not traced for coverage:
// the bytes are the input's, and tracing each compare would cost most of the run.
__attribute__((no_sanitize("coverage"))) uint64_t SumBlock(pc::FarPtr block, uint32_t bytes) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    sum += pc::peekb(block.seg, static_cast<uint16_t>(block.off + i));
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/FUZZ.MOD";
  fuzz::WriteBytes(path, data, size);
  // One machine for every input (building one fills its megabyte each time): each load
  // starts from the same heap and no open file.
  static pc::Machine& m = *new pc::Machine([] {
    pc::MachineConfig config;
    config.card = pc::BlasterSettings{0x220, 7, 1, 4};
    return config;
  }());
  static const pc::Heap fresh_heap = m.heap();
  m.heap() = fresh_heap;
  m.files().clear();
  player::ResetProgramState();
  player::InitPlayerDefaults();

  const uint8_t code = player::LoadModule(path, 8000);
  FUZZ_CHECK(code == player::kLoadOk || code == player::kNotEnoughMemory);
  if (code != player::kLoadOk) return 0;
  FUZZ_CHECK(player::ModuleLoaded == 1);

  // Walk what the sequencer and the mixer will read: each byte of each block.
  uint64_t sum = 0, walked = 0;
  const int patterns = std::min<int>(player::PatternCount, player::kMaxPatterns);
  for (int p = 1; p <= player::kMaxPatterns; ++p) {
    const pc::FarPtr block = player::PatternTable[p];
    FUZZ_CHECK(block.IsNil() == (p > patterns));
    if (block.IsNil()) continue;
    FUZZ_CHECK(m.heap().IsAllocated(pc::Linear(block.seg, block.off),
                                    pc::Linear(block.seg, block.off) + player::kPatternBytes));
    sum += SumBlock(block, player::kPatternBytes);
    walked += player::kPatternBytes;
  }
  for (int k = 1; k <= player::kMaxInstruments; ++k) {
    const pc::FarPtr block = player::SampleBlocks[k];
    const player::SampleInfo& s = player::SampleTable[k];
    if (block.IsNil()) {
      FUZZ_CHECK(s.segment == 0);
      continue;
    }
    const uint16_t bytes = player::SampleBlockSize[k];
    const uint32_t begin = pc::Linear(block.seg, block.off);
    FUZZ_CHECK(m.heap().IsAllocated(begin, begin + bytes));
    if (s.segment != 0) {
      // The mixer plays from the start to the end offset, and loops inside them.
      FUZZ_CHECK(s.segment == block.seg);
      FUZZ_CHECK(s.startOffset >= block.off && s.endOffset <= block.off + bytes);
      FUZZ_CHECK(s.startOffset <= s.endOffset);
      if (s.loopStart != 0) {
        FUZZ_CHECK(s.loopStart >= s.startOffset && s.loopStart < s.loopEnd);
        FUZZ_CHECK(s.loopEnd <= s.endOffset);
      }
    }
    sum += SumBlock(block, bytes);
    walked += bytes;
  }
  FUZZ_CHECK(sum <= 255 * walked);

  player::FreeModule();
  FUZZ_CHECK(player::ModuleLoaded == 0);
  FUZZ_CHECK(player::ModuleHeader.IsNil());
  for (const pc::FarPtr& p : player::PatternTable) FUZZ_CHECK(p.IsNil());
  for (const pc::FarPtr& s : player::SampleBlocks) FUZZ_CHECK(s.IsNil());
  return 0;
}
