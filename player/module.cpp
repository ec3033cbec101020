#include "player/module.h"

#include <algorithm>

#include "pc/dos.h"
#include "pc/heap.h"
#include "player/blaster.h"
#include "player/output.h"
#include "player/sequencer.h"
#include "player/state.h"

namespace player {

namespace {

// Where the parts of the file lie for 31 and for 15 instrument records.
struct Layout {
  int instruments;
  uint16_t song_length;
  uint16_t order_table;
  uint16_t patterns;
};
constexpr Layout kLayout31{31, 950, 952, 1084};
constexpr Layout kLayout15{15, 470, 472, 600};
constexpr uint16_t kSignatureOffset = 1080;
constexpr uint32_t kSizeMargin = 10240;

uint8_t HeaderByte(uint32_t offset) {
  return pc::peekb(ModuleHeader.seg, static_cast<uint16_t>(ModuleHeader.off + offset));
}

uint16_t HeaderWord(uint32_t offset) {
  return static_cast<uint16_t>(HeaderByte(offset) << 8 | HeaderByte(offset + 1));
}

// Instrument k's 30-byte record in the header: name, length, fine tune, volume, loop.
uint32_t InstrumentRecord(int k) {
  return 20 + 30u * static_cast<uint32_t>(k - 1);
}

// Loads instrument k from its record; the file position steps over all of its bytes.
// Returns false when the heap cannot hold the sample.
bool LoadSample(pc::DosFile& file, int k, uint32_t& position) {
  const uint32_t record = InstrumentRecord(k);
  const uint32_t words = HeaderWord(record + 22);
  const uint32_t file_bytes = 2 * words;
  if (words <= 2) {
    SampleTable[k].volume = 0;
    position += file_bytes;
    return true;
  }
  // Every offset of a sample has to fit in 16 bits.
  const uint16_t bytes = static_cast<uint16_t>(std::min<uint32_t>(file_bytes, 0xFFFF));
  if (bytes >= pc::MaxAvail()) return false;
  pc::FarPtr block = pc::GetMem(bytes);
  SampleBlocks[k] = block;
  SampleBlockSize[k] = bytes;
  pc::SeekFile(file, position);
  pc::ReadFile(file, block, bytes);
  position += file_bytes;

  SampleInfo& info = SampleTable[k];
  info.volume = std::min<uint16_t>(HeaderByte(record + 25), 64);
  uint32_t loop_from = 2u * HeaderWord(record + 26);
  uint32_t loop_to = std::min<uint32_t>(loop_from + 2u * HeaderWord(record + 28), bytes);
  info.segment = block.seg;
  info.startOffset = block.off;
  info.endOffset = static_cast<uint16_t>(block.off + bytes);
  // A loop starting at or past its clipped end would play bytes outside the sample.
  if (loop_to >= 10 && loop_from < loop_to) {
    // A loop start of 0 would mean "no loop".
    if (loop_from == 0) loop_from = 1;
    info.loopStart = static_cast<uint16_t>(block.off + loop_from);
    info.loopEnd = static_cast<uint16_t>(block.off + loop_to);
  } else {
    info.loopStart = 0;
    info.loopEnd = info.endOffset;
  }
  return true;
}

}  // namespace

void ReleaseModule() {
  for (int p = kMaxPatterns; p >= 1; --p) {
    if (!PatternTable[p].IsNil()) pc::FreeMem(PatternTable[p], kPatternBytes);
    PatternTable[p] = {};
  }
  for (int k = kMaxInstruments; k >= 1; --k) {
    if (!SampleBlocks[k].IsNil()) pc::FreeMem(SampleBlocks[k], SampleBlockSize[k]);
    SampleBlocks[k] = {};
  }
  if (!ModuleHeader.IsNil()) pc::FreeMem(ModuleHeader, kHeaderBytes);
  ModuleHeader = {};
}

void FreeModule() {
  if (ModuleLoaded != 1) return;
  ModuleLoaded = 0;
  ReleaseModule();
}

namespace {

constexpr uint32_t kTitleBytes = 20;
constexpr uint32_t kNameBytes = 22;

bool WideSignature(uint8_t a, uint8_t b) {
  return (a == 'M' && b == '.') || (a == 'F' && b == 'L');
}

std::string HeaderText(uint32_t offset, uint32_t size) {
  std::string text;
  for (uint32_t i = 0; i < size; ++i) {
    const uint8_t c = HeaderByte(offset + i);
    if (c == 0) break;
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string ModuleTitle() {
  return ModuleHeader.IsNil() ? std::string() : HeaderText(0, kTitleBytes);
}

int InstrumentCount() {
  if (ModuleHeader.IsNil()) return 0;
  return WideSignature(HeaderByte(kSignatureOffset), HeaderByte(kSignatureOffset + 1))
             ? kLayout31.instruments
             : kLayout15.instruments;
}

std::string InstrumentName(int k) {
  if (k < 1 || k > InstrumentCount()) return std::string();
  return HeaderText(InstrumentRecord(k), kNameBytes);
}

uint8_t LoadModule(const std::string& name, uint16_t rate) {
  ComputeTimingConstants(rate);
  if (DetectBlaster() == 0) return kNoSoundCard;

  ModuleHeader = pc::GetMem(kHeaderBytes);
  if (ModuleHeader.IsNil()) return kNotEnoughMemory;
  pc::DosFile file;
  if (pc::OpenFile(name, file) != 0) return kFileNotFound;
  // In 64 bits: a file near 4 GB must not wrap past the check.
  if (uint64_t{pc::FileSize(file)} + kSizeMargin > pc::MaxAvail()) {
    pc::FreeMem(ModuleHeader, kHeaderBytes);
    ModuleHeader = {};
    return kNotEnoughMemory;
  }

  // Only "M." and "FL" mark 31 instruments; a file too short for the signature has 15.
  uint8_t signature[2] = {0, 0};
  pc::SeekFile(file, kSignatureOffset);
  pc::ReadFile(file, signature, 2);
  const bool wide = WideSignature(signature[0], signature[1]);
  const Layout& layout = wide ? kLayout31 : kLayout15;
  pc::SeekFile(file, layout.song_length);
  pc::ReadFile(file, &SongLength, 1);

  pc::SeekFile(file, 0);
  pc::ReadFile(file, ModuleHeader, kHeaderBytes);

  uint8_t highest = 0;
  for (int i = 0; i < kOrderEntries; ++i) {
    highest = std::max(highest, HeaderByte(layout.order_table + static_cast<uint32_t>(i)));
  }
  PatternCount = static_cast<uint16_t>(highest + 1);
  uint32_t position = layout.patterns + uint32_t{kPatternBytes} * PatternCount;

  for (int k = 1; k <= kMaxInstruments; ++k) {
    SampleBlocks[k] = {};
    SampleTable[k].segment = 0;
  }
  for (int k = 1; k <= layout.instruments; ++k) {
    if (!LoadSample(file, k, position)) {
      ReleaseModule();
      return kNotEnoughMemory;
    }
  }

  for (int i = 1; i <= kOrderEntries; ++i) {
    OrderTable[i] = HeaderByte(layout.order_table + static_cast<uint32_t>(i - 1));
  }

  // The table holds 128 patterns; positions naming a higher one play an empty pattern.
  const int loaded = std::min<int>(PatternCount, kMaxPatterns);
  for (int p = 1; p <= loaded; ++p) {
    if (pc::MaxAvail() <= kPatternBytes) {
      ReleaseModule();
      return kNotEnoughMemory;
    }
    PatternTable[p] = pc::GetMem(kPatternBytes);
    pc::SeekFile(file, layout.patterns + uint32_t{kPatternBytes} * static_cast<uint32_t>(p - 1));
    pc::ReadFile(file, PatternTable[p], kPatternBytes);
  }
  pc::CloseFile(file);

  SetStartState();
  ModuleLoaded = 1;
  if (!SetUpOutput(rate)) {
    FreeModule();
    return kNotEnoughMemory;
  }
  return kLoadOk;
}

}  // namespace player
