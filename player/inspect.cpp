/*
 * Takes snapshots of the player's globals: the song, the channels and the mixer. The three Inspect
 * functions don't depend on one another, and only InspectSong goes on to read pattern memory,
 * passing each four-byte cell through DecodeCell. The player's tables are indexed from 1, while
 * the views count positions and channels from 0.
 */
#include "player/inspect.h"

#include "pc/memory.h"
#include "player/module.h"

namespace player {

// The instrument number is split around the period: bytes 11 AC 2C 40 (hex) give period 1ACh,
// instrument 12h, effect Ch and parameter 40h.
Cell DecodeCell(const uint8_t b[4]) {
  Cell c;
  c.period = static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]);
  c.instrument = static_cast<uint8_t>((b[0] & 0xF0) | b[2] >> 4);
  c.effect = b[2] & 0x0F;
  c.param = b[3];
  return c;
}

SongView InspectSong() {
  SongView v;
  v.loaded = ModuleLoaded != 0 && !ModuleHeader.IsNil();
  if (!v.loaded) return v;
  v.title = ModuleTitle();
  for (int i = 1; i <= SongLength && i <= kOrderEntries; ++i) v.orders.push_back(OrderTable[i]);
  v.speed = Speed;
  // RowCounter steps by four a channel, sixteen a row: the next row to decode.
  int position = SongPosition;
  // A RowCounter of 17 gives row 0 and 1009 gives row 62; 1 gives -1, as nothing of this position
  // is decoded yet.
  int row = RowCounter >= 1 && RowCounter < 1023 ? (RowCounter - 1) / 16 - 1 : -1;
  if (row < 0 && position > 1 && RowCounter == 1) {
    --position;  // the last row of the previous position is playing
    row = kPatternRows - 1;
  }
  v.position = position - 1;
  v.row = row;
  if (position < 1 || position > kOrderEntries) return v;
  v.pattern = OrderTable[position];
  // The position, row and pattern number stay in the view, with the cells left empty.
  if (v.pattern + 1 > kMaxPatterns) return v;
  const pc::FarPtr p = PatternTable[v.pattern + 1];
  if (p.IsNil()) return v;
  for (int i = 0; i < kPatternRows * kChannels; ++i) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = pc::peekb(p.seg, static_cast<uint16_t>(p.off + 4 * i + k));
    v.cells[i] = DecodeCell(b);
  }
  return v;
}

std::array<ChannelView, kChannels> InspectChannels() {
  std::array<ChannelView, kChannels> out;
  for (int c = 0; c < kChannels; ++c) {
    const ChannelRecord& r = ChannelState[c + 1];
    ChannelView& v = out[c];
    v.instrument = r.instrument;
    if (ModuleLoaded && r.instrument != 0) v.name = InstrumentName(r.instrument);
    v.period = r.period;
    v.volume = r.volume;
    v.effect = r.effect;
    v.param = r.param;
    v.playing = r.segment != 0;
    v.segment = r.segment;
    // A whole part of 1 and a fraction of 80h make 0180h, one and a half bytes.
    v.step = static_cast<uint16_t>(r.stepWhole << 8 | r.stepFraction);
    v.start = r.startOffset;
    v.end = r.endOffset;
    v.position = r.position;
    v.loop_start = r.loopStart;
    v.loop_end = r.loopEnd;
  }
  return out;
}

MixView InspectMix() {
  MixView v;
  v.buffer = MixBuffer;
  v.half_length = HalfLength;
  v.second_half = HalfOffset[2];
  v.position = MixPos;
  v.mixing = MixSegment == MixBuffer && HalfReady == 0;
  v.chunk = MixChunk;
  return v;
}

}  // namespace player
