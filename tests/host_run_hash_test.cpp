// Frames' fingerprints taken a batch at a time, at every level, against one frame's bytes at
// a time; and the run's print the same whenever it is asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "host/capture/fingerprint_kernel.h"
#include "host/capture/run_hash.h"
#include "pc/simd.h"

namespace {

std::unique_ptr<pc::Frame> Picture(int kind, uint32_t seed) {
  auto f = std::make_unique<pc::Frame>();
  std::mt19937 random(seed);
  for (size_t i = 0; i < f->pixels.size(); ++i) {
    switch (kind) {
      case 0:  // anything, the unused top byte too
        f->pixels[i] = static_cast<uint32_t>(random());
        break;
      case 1:  // black
        f->pixels[i] = 0;
        break;
      case 2:  // white
        f->pixels[i] = 0xFFFFFF;
        break;
      default:  // black but for the last pixel
        f->pixels[i] = i + 1 == f->pixels.size() ? 0x010000 : 0;
        break;
    }
  }
  f->number = seed;
  f->time = static_cast<pc::Time>(seed) * 16'683'350;
  return f;
}

std::vector<std::unique_ptr<pc::Frame>> Pictures(size_t count, uint32_t seed) {
  std::vector<std::unique_ptr<pc::Frame>> frames;
  for (size_t k = 0; k < count; ++k)
    frames.push_back(Picture(static_cast<int>((k + seed) % 4), seed + static_cast<uint32_t>(k)));
  return frames;
}

TEST(FrameFingerprints, EveryLevelAndBatchSizeGivesEachFramesOwn) {
  for (size_t count = 1; count <= host::kFingerprintBatch; ++count) {
    SCOPED_TRACE(count);
    const auto frames = Pictures(count, static_cast<uint32_t>(count));
    std::vector<uint64_t> batch(host::kFingerprintBatch * host::kFramePairs);
    for (size_t k = 0; k < count; ++k)
      std::memcpy(batch.data() + k * host::kFramePairs, frames[k]->pixels.data(),
                  sizeof frames[k]->pixels);
    for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
      SCOPED_TRACE(pc::SimdLevelName(level));
      pc::ScopedSimdLevel at(level);
      std::vector<uint64_t> prints(count);
      host::FrameFingerprints(batch.data(), count, prints.data());
      for (size_t k = 0; k < count; ++k) EXPECT_EQ(prints[k], host::FrameFingerprint(*frames[k]));
    }
  }
}

// The print as one frame at a time makes it.
host::RunPrint OneAtATime(const std::vector<std::unique_ptr<pc::Frame>>& frames, size_t count) {
  host::Fnv64 hash;
  for (size_t k = 0; k < count; ++k) {
    const uint64_t fields[3] = {frames[k]->number, static_cast<uint64_t>(frames[k]->time),
                                host::FrameFingerprint(*frames[k])};
    for (uint64_t v : fields) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
      hash.Add(bytes, sizeof bytes);
    }
  }
  return {count, hash.value(), 0, host::Fnv64().value()};
}

TEST(RunFingerprint, PrintIsTheSameWheneverAskedFor) {
  const auto frames = Pictures(21, 7);
  // Asked for after every frame, after every third, and only at the end.
  for (size_t every : {1, 3, 21}) {
    SCOPED_TRACE(every);
    host::RunFingerprint run;
    EXPECT_EQ(run.print(), OneAtATime(frames, 0));
    for (size_t k = 0; k < frames.size(); ++k) {
      run.AddFrame(*frames[k]);
      if ((k + 1) % every == 0) {
        EXPECT_EQ(run.print(), OneAtATime(frames, k + 1));
      }
    }
    EXPECT_EQ(run.print(), OneAtATime(frames, frames.size()));
  }
}

// The print right after each frame reaches its `after` once the frame is hashed, with the
// sound up to that frame, however much sound and how many frames came after it; a fingerprint
// replaced tells those of its frames still waiting first.
TEST(RunFingerprint, EachFrameIsToldThePrintRightAfterIt) {
  const auto frames = Pictures(11, 3);
  const uint8_t sound[5] = {1, 2, 3, 4, 5};
  std::vector<host::RunPrint> expected, told(frames.size());
  host::RunFingerprint run;
  host::Fnv64 sound_hash;
  for (size_t k = 0; k < frames.size(); ++k) {
    run.AddFrame(*frames[k], [&told, k](const host::RunPrint& p) { told[k] = p; });
    host::RunPrint after = OneAtATime(frames, k + 1);
    after.sound_bytes = 5 * k;
    after.sound_hash = sound_hash.value();
    expected.push_back(after);
    run.AddSound(sound, sizeof sound, 8000, 1);
    host::AddSound(&sound_hash, sound, sizeof sound, 8000, 1);
  }
  EXPECT_EQ(run.frames(), frames.size());
  run = host::RunFingerprint();
  EXPECT_EQ(told, expected);
}

}  // namespace
