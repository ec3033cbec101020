// Plays a module file on a fresh machine the way the frame loop does, and watches every byte
// the mixer reads: each must lie inside one of the module's own heap blocks, and each
// channel's position inside its own sample block. Shared by the corpus tests and the fuzzer,
// so it uses no test framework.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/audio.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "player/player.h"

namespace hostile {

struct Range {
  uint32_t begin, end;  // linear
};

// How the mixer runs. A watcher of memory reads (which checks every read against the
// module's blocks) makes it go one sample at a time; without one it mixes in runs, as it
// plays in the programs, with the kernels of the active level (pc/simd.h).
enum class Mixer { kWatched, kRuns };

struct PlayResult {
  int code = 0;  // the loader's code: 0 played, else StartPlayer's exit code
  uint64_t reads = 0;
  uint64_t stray_reads = 0;  // mixer reads outside the module's blocks
  uint32_t first_stray = 0;
  uint64_t stray_positions = 0;  // a channel found outside its own sample after a mix call
  uint64_t bytes_played = 0;
  uint64_t sounding_bytes = 0;  // not at the silence level
  uint64_t sound_hash = 0;      // of every byte played, in order (FNV-1a)
  bool blocks_left = false;     // a module block still allocated after StopPlayer
  uint32_t heap_lost = 0;       // heap bytes a failed load kept
};

class CountingSink : public pc::AudioSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double, int, pc::Time) override {
    played += count;
    for (size_t i = 0; i < count; ++i) {
      sounding += bytes[i] != 0x80;
      hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
  }
  uint64_t played = 0, sounding = 0, hash = 0xCBF29CE484222325ull;
};

// The module's blocks: header, patterns, samples.
inline std::vector<Range> ModuleBlocks() {
  std::vector<Range> out;
  auto add = [&out](pc::FarPtr p, uint32_t bytes) {
    if (p.IsNil()) return;
    const uint32_t begin = pc::Linear(p.seg, p.off);
    out.push_back({begin, begin + bytes});
  };
  add(player::ModuleHeader, player::kHeaderBytes);
  for (int p = 1; p <= player::kMaxPatterns; ++p) add(player::PatternTable[p], 1024);
  for (int k = 1; k <= player::kMaxInstruments; ++k) {
    add(player::SampleBlocks[k], player::SampleBlockSize[k]);
  }
  return out;
}

namespace detail {
inline PlayResult* g_result = nullptr;
inline std::vector<Range>* g_blocks = nullptr;
inline player::MixProcType g_real_mix = nullptr;
inline bool g_in_mix = false;

inline void CheckedMix(uint16_t count) {
  g_in_mix = true;
  g_real_mix(count);
  g_in_mix = false;
  // Each channel still sounding sits on a byte of its own sample.
  for (int c = 1; c <= player::kChannels; ++c) {
    const player::ChannelRecord& ch = player::ChannelState[c];
    if (ch.segment == 0) continue;
    bool inside = false;
    for (int k = 1; k <= player::kMaxInstruments; ++k) {
      const pc::FarPtr b = player::SampleBlocks[k];
      if (b.IsNil() || b.seg != ch.segment) continue;
      inside = ch.position >= b.off && ch.position - b.off < player::SampleBlockSize[k];
    }
    if (!inside) ++g_result->stray_positions;
  }
}
}  // namespace detail

// card_type 3: a Sound Blaster 2.0 (mono), 4: a Pro (stereo). Seconds of virtual show.
inline PlayResult PlayFile(const std::string& path, uint8_t card_type, double seconds,
                           uint16_t chunk = 800, Mixer mixer = Mixer::kWatched) {
  PlayResult result;
  pc::MachineConfig config;
  config.card = pc::BlasterSettings{0x220, 7, 1, card_type};
  pc::Machine m(config);
  CountingSink sink;
  m.hooks.sound = &sink;
  player::ResetProgramState();
  player::InitPlayerDefaults();

  const uint32_t free_before = m.heap().TotalFree();
  try {
    player::StartPlayer(path, 8000, player::DetectBlaster(), 7);
  } catch (const pc::ProgramExit& exit) {
    result.code = exit.code;
    result.heap_lost = free_before - m.heap().TotalFree();
    return result;
  }

  std::vector<Range> blocks = ModuleBlocks();
  detail::g_result = &result;
  detail::g_blocks = &blocks;
  detail::g_real_mix = player::MixProc;
  player::MixProc = detail::CheckedMix;
  size_t last = 0;  // reads come in runs from one block: try the last one found first
  // While the mixer's time passes, interrupt handlers run (with the flag clear) and the
  // card's DMA reads the output buffer, where the mixer itself only writes.
  const uint32_t buffer = pc::Linear(player::MixBuffer, 0);
  if (mixer == Mixer::kWatched)
    m.probes.on_read = [&result, &blocks, &last, buffer](uint32_t linear) {
      if (!detail::g_in_mix || !pc::InterruptsEnabled()) return;
      if (linear - buffer < 0x10000) return;
      ++result.reads;
      if (last < blocks.size() && linear >= blocks[last].begin && linear < blocks[last].end) return;
      for (size_t i = 0; i < blocks.size(); ++i) {
        if (linear >= blocks[i].begin && linear < blocks[i].end) {
          last = i;
          return;
        }
      }
      if (result.stray_reads++ == 0) result.first_stray = linear;
    };

  constexpr pc::Time kFrame = pc::Microseconds(16700);
  player::MixChunk = 40000;
  player::ServiceOutput();
  player::MixChunk = chunk;
  const auto frames = static_cast<int64_t>(seconds / pc::ToSeconds(kFrame));
  for (int64_t f = 0; f < frames; ++f) {
    player::ServiceOutput();
    // The frame loop's song restart.
    if (player::SongLength < player::SongPosition) {
      player::RowCounter = 1024;
      player::SongPosition = 0;
    }
    pc::Spin(kFrame);
  }
  m.probes.on_read = nullptr;
  player::HalfReady = 0;
  player::StopPlayer();
  for (const Range& r : blocks) {
    if (m.heap().IsAllocated(r.begin, r.end)) result.blocks_left = true;
  }
  result.bytes_played = sink.played;
  result.sounding_bytes = sink.sounding;
  result.sound_hash = sink.hash;
  m.hooks.sound = nullptr;
  detail::g_result = nullptr;
  detail::g_blocks = nullptr;
  return result;
}

}  // namespace hostile
