/*
 * Works out again what each of four channels plays in a tick and keeps the peaks until they are
 * taken. The player's hook is a plain function, so a global pointer leads it to the current meter.
 */
#include "tools/modplay/channel_meter.h"

#include <algorithm>
#include <cstdlib>

#include "pc/machine.h"

namespace modplay {

namespace {
ChannelMeter* g_meter = nullptr;
}  // namespace

// The record is passed by value, so stepping through it leaves the player's own state alone.
void ChannelSamples(player::ChannelRecord ch, uint32_t count, int8_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    if (ch.segment == 0) {
      out[i] = 0;
      continue;
    }
    // The position has an 8-bit fraction: 200 plus a step of 100 stores 44 and carries one whole
    // sample.
    const unsigned sum = unsigned{ch.fraction} + ch.stepFraction;
    ch.fraction = static_cast<uint8_t>(sum);
    uint32_t next = uint32_t{ch.position} + ch.stepWhole + (sum >> 8);
    if (next >= ch.endOffset) {
      if (ch.loopStart == 0) {
        ch.segment = 0;
        out[i] = 0;
        continue;
      }
      ch.endOffset = ch.loopEnd;
      next = ch.loopStart;
    }
    ch.position = static_cast<uint16_t>(next);
    const auto s = static_cast<int8_t>(pc::peekb(ch.segment, ch.position));
    out[i] = static_cast<int8_t>((s * ch.volume) >> 8);
  }
}

ChannelMeter::ChannelMeter() {
  g_meter = this;
  player::TickTrace = OnTick;
}

ChannelMeter::~ChannelMeter() {
  // A meter created later keeps its hook when an older one goes.
  if (g_meter == this) {
    player::TickTrace = nullptr;
    g_meter = nullptr;
  }
}

void ChannelMeter::OnTick(uint32_t samples) {
  if (g_meter) g_meter->Tick(samples);
}

void ChannelMeter::Tick(uint32_t samples) {
  // A smaller count than last time means the 32-bit counter wrapped.
  if (samples < last_) wraps_ += uint64_t{1} << 32;
  last_ = samples;
  const uint32_t count = player::SamplesPerTick;
  TickPeaks tick{wraps_ + samples, {}};
  for (int c = 0; c < 4; ++c) {
    std::vector<int8_t>& out = samples_[static_cast<size_t>(c)];
    out.resize(count);
    ChannelSamples(player::ChannelState[c + 1], count, out.data());
    int peak = 0;
    for (int8_t v : out) peak = std::max(peak, std::abs(int{v}));
    tick.peaks[static_cast<size_t>(c)] = peak;
  }
  ticks_.push_back(tick);
  if (observe) observe(tick.first, samples_);
}

// Takes every tick that overlaps from up to, but not including, to. Ticks that ended by then are
// dropped, so later calls should move forward; the newest stays because its end isn't known yet.
ChannelPeaks ChannelMeter::Take(uint64_t from, uint64_t to) {
  ChannelPeaks peaks{};
  // A tick's samples run up to the next tick's first.
  for (size_t i = 0; i < ticks_.size(); ++i) {
    const uint64_t first = ticks_[i].first;
    const uint64_t end = i + 1 < ticks_.size() ? ticks_[i + 1].first : UINT64_MAX;
    if (first >= to) break;
    if (end <= from) continue;
    for (size_t c = 0; c < 4; ++c) peaks[c] = std::max(peaks[c], ticks_[i].peaks[c]);
  }
  while (ticks_.size() > 1 && ticks_[1].first <= to) ticks_.pop_front();
  return peaks;
}

}  // namespace modplay
