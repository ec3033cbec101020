// Counts the gaps in what a sound device played, from outside the program: a file of
// 16-bit stereo frames as SDL's disk driver writes it. A gap is a run of at least MIN_MS of
// exact silence between the first and the last sound (the queue running dry plays silence,
// and the program then adds a cushion of it; the show's music, resampled from 8-bit, never
// holds exactly zero for a millisecond once it started).
//   sound_gaps FILE [RATE [MIN_MS]]
// Prints "N gaps" and then a line for each ("at 7.893 s: 30.2 ms").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sound_gaps FILE [RATE [MIN_MS]]\n");
    return 2;
  }
  const double rate = argc > 2 ? std::atof(argv[2]) : 48000;
  const double min_ms = argc > 3 ? std::atof(argv[3]) : 2;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<int16_t> samples;
  int16_t buffer[8192];
  for (size_t n; (n = std::fread(buffer, sizeof buffer[0], 8192, in)) > 0;) {
    samples.insert(samples.end(), buffer, buffer + n);
  }
  std::fclose(in);
  const size_t frames = samples.size() / 2;
  const auto silent = [&](size_t i) { return samples[2 * i] == 0 && samples[2 * i + 1] == 0; };
  size_t first = 0;
  while (first < frames && silent(first)) ++first;
  size_t end = frames;
  while (end > first && silent(end - 1)) --end;
  const auto shortest = static_cast<size_t>(min_ms * rate / 1000);
  std::vector<std::pair<size_t, size_t>> gaps;
  for (size_t i = first; i < end;) {
    if (!silent(i)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < end && silent(j)) ++j;
    if (j - i >= shortest) gaps.emplace_back(i, j - i);
    i = j;
  }
  std::printf("%zu gaps\n", gaps.size());
  for (const auto& [at, length] : gaps) {
    std::printf("at %.3f s: %.1f ms\n", static_cast<double>(at) / rate,
                1000.0 * static_cast<double>(length) / rate);
  }
  return 0;
}
