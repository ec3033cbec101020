/*
 * Serializes a Module into the bytes of a four-channel MOD file. WriteModule checks the song's
 * overall shape, then appends title, instrument records, order table, tag, pattern cells and
 * sample data in that fixed order. The Put helpers append to one shared buffer and throw on values
 * the format can't hold, so a bad module yields an exception and no bytes.
 */
#include "tools/compose/module.h"

#include <algorithm>
#include <stdexcept>

namespace compose {
namespace {

// Periods shrink as pitch rises and halve with each octave: 856, 428, 214 for C. PutCell's limits
// are the first and last entries, so change them together.
constexpr std::array<uint16_t, kNotes> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1..B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2..B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3..B-3
};

// Longer text is cut and shorter text is filled with zeros. Text that fills the width gets no
// terminator.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
}

// Words are big-endian: 0x1234 is written as 12 34.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  if (value > 0xFFFF) throw std::runtime_error("word field overflow");
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutInstrument(std::vector<uint8_t>& out, const Sample& s) {
  if (s.data.size() % 2 != 0 || s.loop_start % 2 != 0 || s.loop_length % 2 != 0) {
    throw std::runtime_error("sample '" + s.name + "' is not word aligned");
  }
  if (s.loop_length > 0 && s.loop_start + s.loop_length != s.data.size()) {
    // The player plays the first pass to the sample's end before looping.
    throw std::runtime_error("sample '" + s.name + "' loop must end at the sample's end");
  }
  if (s.volume > 64) throw std::runtime_error("sample '" + s.name + "' volume above 64");
  PutText(out, s.name, 22);
  // Lengths and loop points are stored in 16-bit words, hence the even sizes required above. A
  // sample can be at most 65535 words, or 131070 bytes; PutWord throws beyond that.
  PutWord(out, static_cast<uint32_t>(s.data.size() / 2));
  out.push_back(0);  // finetune
  out.push_back(s.volume);
  if (s.loop_length > 0) {
    PutWord(out, s.loop_start / 2);
    PutWord(out, s.loop_length / 2);
  } else {
    PutWord(out, 0);
    PutWord(out, 1);  // the conventional "no loop"
  }
}

void PutCell(std::vector<uint8_t>& out, const Cell& c) {
  // Period 0 means the cell has no note, so it passes the range check.
  if (c.period != 0 && (c.period < 113 || c.period > 856)) {
    throw std::runtime_error("period out of range");
  }
  if (c.instrument > kInstruments || c.effect > 15) throw std::runtime_error("bad cell");
  // The instrument number is split around the 12-bit period. Instrument 17 with period 428
  // (0x1AC), effect 0xC and param 0x28 gives 11 AC 1C 28.
  out.push_back(static_cast<uint8_t>((c.instrument & 0xF0) | (c.period >> 8)));
  out.push_back(static_cast<uint8_t>(c.period & 0xFF));
  out.push_back(static_cast<uint8_t>(((c.instrument & 0x0F) << 4) | c.effect));
  out.push_back(c.param);
}

}  // namespace

uint16_t PeriodOf(int note) {
  if (note < 0 || note >= kNotes) throw std::runtime_error("note out of the 3-octave range");
  return kPeriods[static_cast<size_t>(note)];
}

std::vector<uint8_t> WriteModule(const Module& module) {
  if (module.order.empty() || module.order.size() > kOrderSlots) {
    throw std::runtime_error("song length must be 1..128");
  }
  if (module.patterns.empty() || module.patterns.size() > 64) {
    throw std::runtime_error("pattern count must be 1..64");
  }
  // Only the highest entry is compared with the count: an order of 0, 1, 0, 2 needs exactly three
  // patterns.
  uint8_t highest = 0;
  for (uint8_t p : module.order) highest = std::max(highest, p);
  if (highest + 1u != module.patterns.size()) {
    // The loader counts patterns from the order table, so every pattern must be named.
    throw std::runtime_error("patterns must be exactly those the order table names");
  }
  std::vector<uint8_t> out;
  PutText(out, module.title, 20);
  for (const Sample& s : module.samples) PutInstrument(out, s);
  out.push_back(static_cast<uint8_t>(module.order.size()));
  out.push_back(127);  // restart byte, unused
  for (size_t i = 0; i < kOrderSlots; ++i) {
    // Slots past the song's length hold 0, which is a valid pattern because an empty list was
    // refused above.
    uint8_t p = i < module.order.size() ? module.order[i] : 0;
    if (p >= module.patterns.size()) throw std::runtime_error("order names a missing pattern");
    out.push_back(p);
  }
  PutText(out, "M.K.", 4);
  for (const Pattern& p : module.patterns) {
    for (const auto& row : p.rows) {
      for (const Cell& c : row) PutCell(out, c);
    }
  }
  // Sample data carries no offsets. A reader finds each sample by adding up the lengths before it,
  // so this order must match the instrument records.
  for (const Sample& s : module.samples) {
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace compose
