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
  void TearDown() override {
    if (out_.is_open()) SDL_UnlockAudioDevice(out_.device());
    SDL_ClearQueuedAudio(out_.device());
    out_.Close();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
  }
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

TEST(AudioOut, NoDeviceIsReportedAndPlayIsHarmless) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  host::AudioOut out;
  std::string error;
  EXPECT_FALSE(out.Open(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(out.is_open());
  uint8_t bytes[4] = {1, 2, 3, 4};
  out.Play(bytes, 4, 8000, 1, 0);
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
}

}  // namespace
#else
TEST(AudioOut, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
