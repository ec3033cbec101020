// The window's sound output on SDL's dummy device: conversion streams, cushion and ceiling.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <string>
#include <vector>

#include "host/sound/audio_out.h"

namespace {

class AudioOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string error;
    ASSERT_TRUE(out_.Open(&error)) << error;
    // Holding the device's lock keeps its thread from draining the queue while we look.
    SDL_LockAudioDevice(out_.device());
  }
  // gtest calls this even when the ASSERT in SetUp has failed. No lock was taken then, hence the
  // is_open test. The unlock comes before Close because SDL's audio thread needs the lock to
  // finish its last callback.
  void TearDown() override {
    if (out_.is_open()) SDL_UnlockAudioDevice(out_.device());
    SDL_ClearQueuedAudio(out_.device());
    out_.Close();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
  }
  // At 8000 bytes a second, 8 bytes last 1 ms: 160 make 20 ms and 400 make 50 ms.
  void PlayMono(size_t count) {
    std::vector<uint8_t> bytes(count, 0xC0);
    out_.Play(bytes.data(), bytes.size(), 8000, 1, 0);
  }
  host::AudioOut out_;
};

TEST_F(AudioOutTest, StartsWithACushionAndNeverQueuesBeyondTheCeiling) {
  PlayMono(160);  // 20 ms, of which the resampler may hold a little back
  uint32_t cushion = out_.BytesForMs(host::AudioOut::kCushionMs);
  EXPECT_GE(out_.queued_bytes(), cushion + out_.BytesForMs(15));
  EXPECT_LE(out_.queued_bytes(), cushion + out_.BytesForMs(21));
  EXPECT_EQ(out_.dropped_bytes(), 0u);

  PlayMono(8000);  // a whole second at once
  uint32_t ceiling = out_.BytesForMs(host::AudioOut::kCeilingMs);
  EXPECT_LE(out_.queued_bytes(), ceiling);
  // The lower bound shows that the long sound filled the queue up to the ceiling instead of being
  // refused whole.
  EXPECT_GE(out_.queued_bytes(), ceiling - out_.BytesForMs(1));
  // What did not fit is dropped, not kept for later.
  EXPECT_GE(out_.dropped_bytes(), out_.BytesForMs(850));
  PlayMono(400);
  EXPECT_LE(out_.queued_bytes(), ceiling);
}

TEST_F(AudioOutTest, ANewRateOrChannelCountBuildsANewStream) {
  std::vector<uint8_t> bytes(160, 0x80);
  struct Step {
    double bytes_per_second;
    int channels;
    // The running total after the step, so a repeated format leaves it unchanged. The last step
    // returns to the first format and still raises it from 3 to 4: an earlier stream is not taken
    // up again.
    int streams;
  };
  const Step steps[] = {
      {8000, 1, 1},     {8000, 1, 1},     {31746.03, 2, 2},
      {31746.03, 2, 2}, {15873.02, 1, 3}, {8000, 1, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bytes_per_second);
    out_.Play(bytes.data(), bytes.size(), s.bytes_per_second, s.channels, 0);
    EXPECT_EQ(out_.streams_built(), s.streams);
  }
}

TEST_F(AudioOutTest, ACutLeavesTheCushionAndTheNextSoundQueuedAfterIt) {
  PlayMono(8000);
  const uint32_t cushion = out_.BytesForMs(host::AudioOut::kCushionMs);
  // Without sound above the cushion, the cut below would have nothing to remove and the test would
  // prove nothing.
  ASSERT_GT(out_.queued_bytes(), cushion);
  out_.Cut();
  EXPECT_EQ(out_.queued_bytes(), cushion);
  PlayMono(160);
  EXPECT_GE(out_.queued_bytes(), cushion + out_.BytesForMs(15));
  EXPECT_LE(out_.queued_bytes(), cushion + out_.BytesForMs(21));
}

// Ten stereo frames of `full` in the sample type T, faded; each frame's samples.
template <typename T>
std::vector<double> Faded(SDL_AudioFormat format, double full, bool out) {
  std::vector<T> samples(20, static_cast<T>(full));
  // The fade works in place on raw bytes, so the length is in bytes: 20 samples of int16_t are 40.
  host::FadeSamples(reinterpret_cast<uint8_t*>(samples.data()), samples.size() * sizeof(T), format,
                    2, out);
  EXPECT_EQ(samples[0], samples[1]);  // both channels alike
  std::vector<double> frames;
  for (size_t i = 0; i < samples.size(); i += 2) frames.push_back(static_cast<double>(samples[i]));
  return frames;
}

TEST(AudioOut, FadesGoByEqualStepsToAndFromSilenceInEachFormat) {
  struct Case {
    SDL_AudioFormat format;
    // Unsigned 8-bit sound rests at 128, not 0, so its 228 is a swing of 100, as in the signed
    // 8-bit case.
    double full, silence;
    std::vector<double> (*faded)(SDL_AudioFormat, double, bool);
  };
  const Case cases[] = {{AUDIO_S16SYS, 20000, 0, Faded<int16_t>},
                        {AUDIO_S32SYS, 1e9, 0, Faded<int32_t>},
                        {AUDIO_F32SYS, 0.5, 0, Faded<float>},
                        {AUDIO_U8, 228, 128, Faded<uint8_t>},
                        {AUDIO_S8, 100, 0, Faded<int8_t>}};
  for (const Case& c : cases) {
    for (bool out : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.format << (out ? " out" : " in"));
      const std::vector<double> frames = c.faded(c.format, c.full, out);
      for (size_t f = 0; f < frames.size(); ++f) {
        // The first frame has already moved one step and the last one arrives. With ten frames,
        // 20000 fades out as 18000, 16000 and so on down to 0, and fades in from 2000 up to 20000.
        const double step = static_cast<double>(f + 1) / static_cast<double>(frames.size());
        EXPECT_NEAR(frames[f], c.silence + (c.full - c.silence) * (out ? 1 - step : step), 1.0)
            << f;
      }
    }
  }
}

TEST(AudioOut, NoDeviceIsReportedAndPlayIsHarmless) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  host::AudioOut out;
  std::string error;
  EXPECT_FALSE(out.Open(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(out.is_open());
  uint8_t bytes[4] = {1, 2, 3, 4};
  // Passes if the call simply returns with no device open.
  out.Play(bytes, 4, 8000, 1, 0);
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
}

}  // namespace
#else
// Keeps an entry in the test list of a build without the window, shown as skipped.
TEST(AudioOut, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
