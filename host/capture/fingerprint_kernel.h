// Frames' fingerprints (FrameFingerprint, host/capture/run_hash.h) several at once. One
// frame's bytes make one chain of multiplies, each waiting for the one before; frames side
// by side, each in its own lane (of vectors where the level has them, pc/simd.h), keep the
// multiplier busy. Written once with Google Highway and built for every level.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/frame.h"

namespace host {

// The most frames hashed at once.
constexpr size_t kFingerprintBatch = 8;
// A frame's pixels as a batch holds them: two to a word, the first in the low half.
constexpr size_t kFramePairs = pc::Frame::kWidth * pc::Frame::kHeight / 2;

// The fingerprints of `count` frames (1 to kFingerprintBatch), frame k's pixels at
// frames + k * kFramePairs, into out[0..count). `frames` has room for kFingerprintBatch
// frames: the room past the last may be read, and what it gives is dropped.
void FrameFingerprints(const uint64_t* frames, size_t count, uint64_t* out);

}  // namespace host
