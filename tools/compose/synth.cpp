/*
 * Computes each instrument as a vector of doubles and has Finish quantise it into a Sample. Drums
 * are one-shots timed in seconds at kDrumRate, built from decaying sines and filtered noise with
 * fixed seeds; the kick and snare signals are reused in the layered drums. Melodic instruments are
 * counted in bytes per cycle instead: an attack plays once, then a loop runs to the end of the
 * data. Their envelopes must be constant from the loop start on, and each partial must complete
 * whole cycles in the loop, or every repeat would click.
 */
#include "tools/compose/synth.h"

#include <cstddef>
#include <vector>

#include "tools/compose/dsp.h"

namespace compose {
namespace {

// A loop_start at or past the end, such as SIZE_MAX, leaves both loop fields at 0 and makes a
// one-shot. Otherwise the loop runs from there to the last byte, so the attack and loop sizes
// passed in must both be even.
Sample Finish(const char* name, const std::vector<double>& signal, uint8_t volume,
              size_t loop_start) {
  Sample s;
  s.name = name;
  s.data = Quantize(signal);
  s.volume = volume;
  if (loop_start < signal.size()) {
    s.loop_start = static_cast<uint32_t>(loop_start);
    s.loop_length = static_cast<uint32_t>(signal.size() - loop_start);
  }
  return s;
}

// Rounds an odd count up, since sample data must have even length: 0.1 s is 789 values and becomes
// 790.
size_t DrumLength(double seconds) {
  const auto n = static_cast<size_t>(seconds * kDrumRate);
  return n + (n % 2);
}

std::vector<double> KickSignal() {
  const size_t n = DrumLength(0.32);
  std::vector<double> out(n);
  Noise noise(0x1234567u);
  LowPass click_filter(2000.0, kDrumRate);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    const double freq = 48.0 + 120.0 * Exp(-t / 0.035);
    // The pitch falls from 168 Hz towards 48 Hz, so cycles are summed step by step; multiplying
    // the current frequency by t would bend the sweep.
    phase += freq / kDrumRate;
    const double attack = t < 0.001 ? t / 0.001 : 1.0;
    const double body = Sine(phase) * Exp(-t / 0.16) * attack;
    const double click = click_filter(noise.Next()) * Exp(-t / 0.003) * 0.6;
    out[i] = SoftClip(1.6 * (body + click));
  }
  return out;
}

std::vector<double> SnareSignal() {
  const size_t n = DrumLength(0.28);
  std::vector<double> out(n);
  Noise noise(0x2468ACEu);
  HighPass high(900.0, kDrumRate);
  LowPass low(3400.0, kDrumRate);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    const double body = 0.6 * (Sine(190.0 * t) + 0.5 * Sine(330.0 * t)) * Exp(-t / 0.045);
    // The two filters in series leave a noise band of roughly 900 to 3400 Hz, which fades half as
    // fast as the tonal body.
    const double rattle = low(high(noise.Next())) * Exp(-t / 0.09) * 1.4;
    out[i] = SoftClip(1.3 * (body + rattle));
  }
  return out;
}

// decay is the time in which the level falls by a factor of e. The closed hat's 0.07 s holds
// almost four of these, so it is down to about 2% where the data stops.
std::vector<double> HatSignal(double seconds, double decay, uint32_t seed) {
  const size_t n = DrumLength(seconds);
  std::vector<double> out(n);
  Noise noise(seed);
  HighPass h1(2600.0, kDrumRate), h2(2600.0, kDrumRate);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    const double attack = t < 0.002 ? t / 0.002 : 1.0;
    out[i] = h2(h1(noise.Next())) * Exp(-t / decay) * attack;
  }
  return out;
}

// Additive partial: an integer number of cycles per loop keeps the loop seamless.
struct Partial {
  double cycles;  // per `period` bytes
  double amp;
  double phase;
};

// i counts from the start of the sample, not of the loop. With whole cycles per period, the values
// at i and i + period agree for any i, so the loop may begin at any offset.
double SumPartials(const std::vector<Partial>& partials, double period, size_t i) {
  double v = 0;
  for (const Partial& p : partials) {
    v += p.amp * Sine(p.cycles * static_cast<double>(i) / period + p.phase);
  }
  return v;
}

}  // namespace

Sample MakeKick() {
  return Finish("kick", KickSignal(), 64, SIZE_MAX);
}

Sample MakeSnare() {
  return Finish("snare", SnareSignal(), 58, SIZE_MAX);
}

Sample MakeClosedHat() {
  return Finish("closed hat", HatSignal(0.07, 0.018, 0x13579BDu), 40, SIZE_MAX);
}

Sample MakeOpenHat() {
  return Finish("open hat", HatSignal(0.35, 0.11, 0x7654321u), 36, SIZE_MAX);
}

Sample MakeKickSnare() {
  std::vector<double> kick = KickSignal();
  const std::vector<double> snare = SnareSignal();
  // The result has the kick's length; the snare is shorter (0.28 s against 0.32 s) and adds
  // nothing past its end.
  for (size_t i = 0; i < kick.size(); ++i) {
    kick[i] = SoftClip(0.8 * kick[i] + (i < snare.size() ? 0.75 * snare[i] : 0.0));
  }
  return Finish("kick+snare", kick, 64, SIZE_MAX);
}

Sample MakeKickCrash() {
  std::vector<double> crash = HatSignal(1.0, 0.3, 0x5EED5EEu);
  const std::vector<double> kick = KickSignal();
  for (size_t i = 0; i < crash.size(); ++i) {
    crash[i] = SoftClip(0.9 * crash[i] + (i < kick.size() ? 0.8 * kick[i] : 0.0));
  }
  return Finish("kick+crash", crash, 62, SIZE_MAX);
}

Sample MakeTom() {
  const size_t n = DrumLength(0.35);
  std::vector<double> out(n);
  Noise noise(0x0BADF00u);
  LowPass soften(1800.0, kDrumRate);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    // The pitch drops from 225 Hz to 150 Hz, summed as phase like the kick's.
    phase += 150.0 * (1.0 + 0.5 * Exp(-t / 0.04)) / kDrumRate;
    const double hit = soften(noise.Next()) * Exp(-t / 0.01) * 0.3;
    out[i] = SoftClip(1.4 * (Sine(phase) * Exp(-t / 0.14) + hit));
  }
  return Finish("tom", out, 56, SIZE_MAX);
}

Sample MakeBass() {
  // Sixteen harmonics at most: 3.3 kHz at G#3, the highest bass note.
  constexpr double kCycle = 128;
  constexpr size_t kAttack = 24 * 128;
  std::vector<double> out(kAttack + 128);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(std::min(i, kAttack)) / kAttack;  // frozen in the loop
    double v = 0;
    for (int h = 1; h <= 16; ++h) {
      // A saw's 1/h series in which higher harmonics fade faster: by the loop the 16th is scaled
      // by e^-9, while the fundamental has no decay here and only follows the overall level below.
      const double amp = (h == 1 ? 1.3 : 1.0) / h * Exp(-t * (h - 1) * 0.6);
      v += amp * Sine(h * static_cast<double>(i) / kCycle);
    }
    const double ramp = i < 8 ? static_cast<double>(i) / 8.0 : 1.0;
    out[i] = v * ramp * (0.6 + 0.4 * (1 - t) * (1 - t));
  }
  return Finish("bass", out, 50, kAttack);
}

Sample MakeLead() {
  // Loop of 8192 bytes holds 255 and 257 cycles: +-7 cents around 32 bytes per cycle.
  // Four harmonics only: the lead reaches B5 (987 Hz).
  constexpr double kLoop = 8192;
  constexpr size_t kAttack = 256;
  const double weights[] = {1.0, 0.42, 0.2, 0.07};
  std::vector<Partial> partials;
  for (double osc : {255.0, 257.0}) {
    for (int h = 1; h <= 4; ++h) {
      // Scaling the offset by h shifts the second saw as a whole, keeping its shape while the two
      // start out of step. The signal is then not zero at byte 0, which is why the ramp below is
      // needed.
      partials.push_back({osc * h, weights[h - 1], osc > 256 ? 0.37 * h : 0.0});
    }
  }
  std::vector<double> out(kAttack + static_cast<size_t>(kLoop));
  for (size_t i = 0; i < out.size(); ++i) {
    const double ramp = i < 24 ? static_cast<double>(i) / 24.0 : 1.0;
    // Here t falls from 1 to 0 over the attack, the reverse of the bass, so the gain settles from
    // 1.3 to exactly 1 when the loop begins.
    const double t = i < kAttack ? 1.0 - static_cast<double>(i) / kAttack : 0.0;
    out[i] = SumPartials(partials, kLoop, i) * ramp * (1.0 + 0.3 * t * t);
  }
  return Finish("lead", out, 48, kAttack);
}

Sample MakePluck() {
  constexpr double kCycle = 32;
  constexpr size_t kAttack = 128 * 32;
  const double weights[] = {1.0, 0.5, 0.28, 0.12};
  const double decays[] = {2.0, 3.2, 4.4, 5.6};
  std::vector<double> out(kAttack + 32);
  for (size_t i = 0; i < out.size(); ++i) {
    // Holding t at 1 from kAttack on freezes the decay, so the single 32-byte cycle repeats
    // evenly. The fundamental rings on at e^-2, about 14% of its first level.
    const double t = static_cast<double>(std::min(i, kAttack)) / kAttack;
    double v = 0;
    for (int h = 1; h <= 4; ++h) {
      v += weights[h - 1] * Exp(-t * decays[h - 1]) * Sine(h * static_cast<double>(i) / kCycle);
    }
    const double ramp = i < 6 ? static_cast<double>(i) / 6.0 : 1.0;
    out[i] = v * ramp;
  }
  return Finish("pluck", out, 44, kAttack);
}

Sample MakeChord(bool minor) {
  // Just intonation: major 4:5:6:8, minor 10:12:15:20 root cycles per base period; the
  // base period repeats k times per loop and each tone has a copy one cycle sharper.
  const double ratios_major[] = {4, 5, 6, 8};
  const double ratios_minor[] = {10, 12, 15, 20};
  const double* ratios = minor ? ratios_minor : ratios_major;
  const double k = minor ? 13 : 32;
  // Both chords get 64 bytes per root cycle: 4 * 32 = 128 cycles in 8192 bytes for major, 10 * 13
  // = 130 in 8320 for minor. k must stay whole to keep the loop seamless.
  const double loop = (minor ? 640 : 256) * k;
  const double voice_weights[] = {1.0, 0.85, 0.85, 0.6};
  const double harmonics[] = {1.0, 0.3, 0.12};
  std::vector<Partial> partials;
  for (int v = 0; v < 4; ++v) {
    for (int copy = 0; copy < 2; ++copy) {
      // One extra cycle per loop is the smallest detuning that still closes the loop; the
      // fundamentals of each pair beat once per pass.
      const double cycles = ratios[v] * k + copy;
      for (int h = 1; h <= 3; ++h) {
        // Copies start out of phase by a different amount per voice, so the voices do not
        // all beat down at the same moment.
        const double phase = copy ? (0.25 * v + 0.1) * h : 0.0;
        partials.push_back({cycles * h, voice_weights[v] * harmonics[h - 1], phase});
      }
    }
  }
  constexpr size_t kAttack = 512;
  std::vector<double> out(kAttack + static_cast<size_t>(loop));
  for (size_t i = 0; i < out.size(); ++i) {
    const double ramp = i < 40 ? static_cast<double>(i) / 40.0 : 1.0;
    const double t = i < kAttack ? 1.0 - static_cast<double>(i) / kAttack : 0.0;
    out[i] = SumPartials(partials, loop, i) * ramp * (0.8 + 0.2 * t * t);
  }
  return Finish(minor ? "minor chord" : "major chord", out, 40, kAttack);
}

}  // namespace compose
