// The figures that vecballs-headless --stats and the window's VECBALLS_STATS print at the
// end: how the program's frames met the display's retraces, and the frame rate.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "pc/audio.h"
#include "pc/vga.h"

namespace host {

// Prints one figure a line, each line starting with `who` and a colon.
void PrintShowStats(std::FILE* out, std::string_view who, const pc::Vga::DisplayCounts& counts);

// Notes where the card's sound stopped for longer than kGap after it had started: a mixer
// that fell behind.
class SoundGapWatch : public pc::AudioSink {
 public:
  static constexpr pc::Time kGap = pc::Milliseconds(1);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  uint64_t gaps() const { return gaps_; }
  pc::Time longest() const { return longest_; }
  bool started() const { return started_; }

 private:
  bool started_ = false;
  double end_ = 0;  // when the last byte so far ends, in nanoseconds
  uint64_t gaps_ = 0;
  pc::Time longest_ = 0;
};

void PrintSoundGaps(std::FILE* out, std::string_view who, const SoundGapWatch& watch);

}  // namespace host
