/*
 * Prints end-of-run figures headed by the caller's name, and finds holes in a stream of sound.
 * SoundGapWatch::Play works out where each block's sound ends and compares the next block's start
 * with that; PrintSoundGaps reports the totals.
 */
#include "host/process/show_stats.h"

#include <algorithm>
#include <string>

#include "driver/inspect.h"

namespace host {

void PrintShowStats(std::FILE* out, std::string_view who, const pc::Vga::DisplayCounts& counts) {
  // A string_view need not end in a zero byte, which %s relies on, hence the copy.
  const std::string w(who);
  auto line = [&](const char* what, unsigned long long n) {
    std::fprintf(out, "%s: %s: %llu\n", w.c_str(), what, n);
  };
  const driver::ShowFigures show = driver::InspectShow();
  line("program frames", show.frames);
  line("retraces in graphics modes", counts.retraces);
  line("retraces with no new frame", counts.without_new_frame);
  line("retraces with more than one flip", counts.with_several_flips);
  // The program measures its rate once, when the ending starts.
  if (show.ending) {
    std::fprintf(out, "%s: frames per second: %.2f\n", w.c_str(), show.measured_frames_per_second);
  } else {
    std::fprintf(out, "%s: frames per second: not measured (the show did not reach its end)\n",
                 w.c_str());
  }
}

void SoundGapWatch::Play(const uint8_t*, size_t count, double bytes_per_second, int,
                         pc::Time when) {
  // An empty block has no length and a rate of 0 cannot be divided by; neither starts the sound
  // nor moves its end.
  if (count == 0 || bytes_per_second <= 0) return;
  const auto at = static_cast<double>(when);
  if (started_ && at - end_ > static_cast<double>(kGap)) {
    ++gaps_;
    longest_ = std::max(longest_, static_cast<pc::Time>(at - end_));
  }
  started_ = true;
  // 441 bytes at 22050 a second from moment 0 end at 20,000,000 ns: a next block at 20.5 ms is no
  // gap, one at 22 ms is a gap of 2 ms.
  end_ = at + static_cast<double>(count) * 1e9 / bytes_per_second;
}

void PrintSoundGaps(std::FILE* out, std::string_view who, const SoundGapWatch& watch) {
  const std::string w(who);
  if (!watch.started()) {
    std::fprintf(out, "%s: sound: none played\n", w.c_str());
    return;
  }
  std::fprintf(out, "%s: gaps of more than 1 ms in the sound after it started: %llu", w.c_str(),
               static_cast<unsigned long long>(watch.gaps()));
  if (watch.gaps() > 0)
    std::fprintf(out, " (longest %.1f ms)", pc::ToSeconds(watch.longest()) * 1e3);
  std::fputc('\n', out);
}

}  // namespace host
