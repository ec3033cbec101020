// Latched copies: a processor read fills the four latches, a write with bit mask 0 stores
// them into the planes the Map Mask enables. Transparency comes from coded plane masks.
#include "gfx/latch.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/memory.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/processor.h"

namespace gfx {

MaskStream PictureMask{};
MaskStream TrailMask{};

namespace {
constexpr uint8_t kSkipFlag = 0x10;
constexpr int kLongestSkip = 250;

// Processor cycles (docs/processor_time.md); the port and video accesses are the bus's time.
constexpr pc::Cycles kMaskedCall = {40, 20};      // the bit mask, the index, the pointers
constexpr pc::Cycles kMaskRecord = {25, 13};      // fetch, test, step both pointers, count, loop
constexpr pc::Cycles kBlockCopy = {45, 25};       // the offsets, the call, rep's start
constexpr pc::Cycles kMaskPosition = {400, 220};  // about eight pixel reads and two masks

// The copies of one call, decoded from the stream before any of them is made (the decoding
// touches no hardware), so that the model can take them in one go. A skip moves the source
// and the destination alike, so each copy is a position from both; the positions' plane
// masks side by side make the copies one run. The intro and the overlay copy the same
// stream to another place each frame: the last few decodings are kept and used again while
// the bytes the decoding read and the count are the same.
struct PlacedCopy {
  uint8_t mask;
  uint32_t position;
};
struct DecodedCall {
  const MaskStream* stream = nullptr;
  MaskStream bytes{};
  size_t read = 0;  // of the bytes: those the decoding read
  uint16_t count = 0;
  uint16_t records = 0;  // records read: what the call charges for
  uint32_t copies = 0;
  std::array<PlacedCopy, kMaskStreamSize> decoded;
  // The plane masks of positions 0 to the last copy's; empty when the copies reach past
  // the planes' size (they cannot then lie apart from themselves).
  std::vector<uint32_t> run;
};
constexpr int kKeptCalls = 4;
std::array<DecodedCall, kKeptCalls> kept_calls;
int next_kept = 0;
// The copies at their offsets, for the copies that do not go as a run.
std::array<pc::Vga::MaskedCopy, kMaskStreamSize> placed;

const DecodedCall& Decode(const MaskStream& stream, uint16_t count) {
  for (const DecodedCall& call : kept_calls) {
    if (call.stream == &stream && call.count == count &&
        std::equal(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(call.read),
                   call.bytes.begin()))
      return call;
  }
  DecodedCall& call = kept_calls[next_kept];
  next_kept = (next_kept + 1) % kKeptCalls;
  call.stream = &stream;
  call.count = count;
  uint32_t position = 0;
  uint16_t left = count;
  uint32_t copies = 0;
  size_t i = 0;
  // A stream without an end record stops at the end of its array.
  while (i < stream.size()) {
    uint8_t b = stream[i++];
    if (!(b & kSkipFlag)) {
      call.decoded[copies++] = {b, position};
      ++position;
    } else {
      if (i >= stream.size()) break;
      uint8_t n = stream[i++];
      if (n == 0) break;
      position += n;
    }
    if (--left == 0) break;
  }
  call.read = i;
  std::copy_n(stream.begin(), i, call.bytes.begin());
  call.copies = copies;
  call.records = static_cast<uint16_t>(count - left);
  call.run.clear();
  if (copies > 0 && call.decoded[copies - 1].position < 0x10000) {
    call.run.assign(call.decoded[copies - 1].position + 1, 0);
    for (uint32_t c = 0; c < copies; ++c)
      call.run[call.decoded[c].position] = pc::vga_detail::kPlaneMask[call.decoded[c].mask & 0x0F];
  }
  return call;
}

// One copy record: the Map Mask, a read that loads the latches, a write that stores them.
void SingleCopy(const PlacedCopy& copy, uint16_t source, uint16_t dest) {
  const auto from = static_cast<uint16_t>(source + copy.position);
  const auto to = static_cast<uint16_t>(dest + copy.position);
  if (pc::LatchThroughMask(copy.mask, from, to)) return;
  pc::outp(pc::ports::kSequencerData, copy.mask);
  uint8_t ignored = pc::peekb(kVideoSegment, from);
  pc::pokeb(kVideoSegment, to, ignored);
}

void LatchCopyMasked(const MaskStream& stream, uint16_t source, uint16_t dest, uint16_t count) {
  pc::outpw(pc::ports::kGraphicsIndex, pc::ports::kGcBitMask);
  // The index stays on the Map Mask, so each copy record costs one data port write.
  pc::outp(pc::ports::kSequencerIndex, pc::ports::kSeqMapMask);
  const DecodedCall& call = Decode(stream, count);
  const uint32_t copies = call.copies;
  // As runs of the copies that end before the next due moment, each followed by the copy
  // that reaches it, made the single way.
  uint32_t c = 0;
  while (!call.run.empty() && c < copies) {
    const uint32_t n = std::min(copies - c, pc::LatchThroughMaskRoom());
    if (n == 0) {
      SingleCopy(call.decoded[c], source, dest);
      ++c;
      continue;
    }
    const PlacedCopy& first = call.decoded[c];
    const PlacedCopy& last = call.decoded[c + n - 1];
    const uint32_t span = last.position - first.position + 1;
    if (!pc::LatchThroughMaskRun(static_cast<uint16_t>(source + first.position),
                                 static_cast<uint16_t>(dest + first.position),
                                 call.run.data() + first.position, span, span - 1, last.mask, n))
      break;
    c += n;
  }
  if (c < copies) {
    for (uint32_t k = c; k < copies; ++k) {
      const PlacedCopy& copy = call.decoded[k];
      placed[k - c] = {copy.mask, static_cast<uint16_t>(source + copy.position),
                       static_cast<uint16_t>(dest + copy.position)};
    }
    if (!pc::LatchThroughMasks(placed.data(), copies - c)) {
      for (uint32_t k = c; k < copies; ++k) SingleCopy(call.decoded[k], source, dest);
    }
  }
  pc::outp(pc::ports::kGraphicsData, 0xFF);
  pc::Charge(kMaskedCall + kMaskRecord * uint32_t{call.records});
}
}  // namespace

void LatchBegin() {
  pc::outpw(pc::ports::kSequencerIndex, 0xFF00 | pc::ports::kSeqMapMask);
  pc::outpw(pc::ports::kGraphicsIndex, pc::ports::kGcBitMask);
}

void LatchCopy(uint16_t source, uint16_t dest, uint16_t count) {
  // ds = es = A000h: each byte read loads the latches, its write stores them.
  pc::RepMovsb(kVideoSegment, source, kVideoSegment, dest, count);
}

void LatchEnd() {
  pc::outpw(pc::ports::kGraphicsIndex, 0xFF00 | pc::ports::kGcBitMask);
}

void RunLengthCode(MaskStream& stream) {
  MaskStream work{};
  int j = 0;
  int k = 0;
  while (k < kMaskPositions) {
    if (stream[k] != 0) {
      work[j++] = stream[k++];
      continue;
    }
    int n = 0;
    while (k + n < kMaskPositions && n < kLongestSkip && stream[k + n] == 0) ++n;
    if (n >= 2) {
      work[j++] = kSkipFlag;
      work[j++] = static_cast<uint8_t>(n);
      k += n;
    } else {
      work[j++] = 0x00;  // a copy record that copies nothing is one byte shorter than a skip
      ++k;
    }
  }
  work[j++] = kSkipFlag;
  work[j++] = 0x00;
  stream = work;
}

void BuildPlaneMasks(uint16_t top) {
  pc::Charge(kMaskPosition, kMaskRows * 80);
  for (int r = 0; r < kMaskRows; ++r) {
    int16_t y = static_cast<int16_t>(top + r);
    for (int c = 0; c < 80; ++c) {
      uint8_t m1 = 0, m2 = 0;
      for (int p = 0; p < 4; ++p) {
        int16_t x = static_cast<int16_t>(4 * c + p);
        if (GetPixel(x, y) != 0) {
          m1 |= static_cast<uint8_t>(1 << p);
          if (GetPixel(x, static_cast<int16_t>(y + 1)) == 0) m2 |= static_cast<uint8_t>(1 << p);
        } else if (GetPixel(x, static_cast<int16_t>(y - 1)) != 0) {
          m2 |= static_cast<uint8_t>(1 << p);
        }
      }
      PictureMask[r * 80 + c] = m1;
      TrailMask[r * 80 + c] = m2;
    }
  }
  RunLengthCode(PictureMask);
  RunLengthCode(TrailMask);
}

void LatchCopyPicture(uint16_t source, uint16_t dest, uint16_t count) {
  LatchCopyMasked(PictureMask, source, dest, count);
}

void LatchCopyTrail(uint16_t source, uint16_t dest, uint16_t count) {
  LatchCopyMasked(TrailMask, source, dest, count);
}

void LatchCopyBlock(uint16_t source, uint16_t dest) {
  pc::Charge(kBlockCopy);
  LatchBegin();
  LatchCopy(source, dest, kMaskPositions);
  LatchEnd();
}

}  // namespace gfx
