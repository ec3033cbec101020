// Fingerprints of a run, for comparing two builds of the show (native and WebAssembly) that
// should be the same: one line per shown frame and one for the whole sound, written as they
// come, so two runs' texts can be compared with diff.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "host/capture/fingerprint_kernel.h"
#include "pc/audio.h"
#include "pc/frame.h"

namespace host {

// 64-bit FNV-1a, carried across calls.
class Fnv64 {
 public:
  Fnv64() = default;
  // Carried on from a value it had: the whole of its state.
  explicit Fnv64(uint64_t value) : hash_(value) {}
  void Add(const void* data, size_t size);
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// What a run has shown and played so far: its frames and a hash of them (each frame's number,
// moment and fingerprint), and the sound's bytes and the hash of --hash's sound line.
struct RunPrint {
  uint64_t frames = 0;
  uint64_t frame_hash = 0;
  uint64_t sound_bytes = 0;
  uint64_t sound_hash = 0;
  bool operator==(const RunPrint&) const = default;
};

// A shown frame's fingerprint: its pixels as R, G, B bytes, the same on every host.
uint64_t FrameFingerprint(const pc::Frame& frame);

// The card's bytes with the rate and channels they were played at into `hash`: the same bytes
// at another rate are another sound.
void AddSound(Fnv64* hash, const uint8_t* bytes, size_t count, double bytes_per_second,
              int channels);

// The frames' fingerprints are taken a batch at a time (FrameFingerprints), when the batch
// is full or the print is asked for: the frames wait in it, copied.
class RunFingerprint {
 public:
  // Told the print right after a frame, once the frame's fingerprint is taken.
  using After = std::function<void(const RunPrint&)>;

  RunFingerprint() = default;
  // Carried on from a print it gave: a print is the whole of its state.
  explicit RunFingerprint(const RunPrint& print)
      : frames_(print.frames),
        frame_hash_(print.frame_hash),
        sound_bytes_(print.sound_bytes),
        sound_hash_(print.sound_hash) {}
  RunFingerprint(const RunFingerprint&) = delete;
  RunFingerprint(RunFingerprint&&) = default;
  // The frames waiting here are taken first, their `after`s told: those may throw (a stop).
  // NOLINTNEXTLINE(performance-noexcept-move-constructor)
  RunFingerprint& operator=(RunFingerprint&& other);

  void AddFrame(const pc::Frame& frame, After after = {});
  void AddSound(const uint8_t* bytes, size_t count, double bytes_per_second, int channels);
  // A frame or sound passed by unhashed: counted, the hashes no longer the run's after it.
  void CountFrame() { ++frames_; }
  void CountSound(size_t count) { sound_bytes_ += count; }
  uint64_t frames() const { return frames_; }
  RunPrint print() const;

 private:
  // The waiting frames' fingerprints, each with its number and moment, into the frames' hash.
  void TakeWaiting() const;

  uint64_t frames_ = 0;
  mutable Fnv64 frame_hash_;
  mutable std::vector<uint64_t> waiting_pixels_;  // kFingerprintBatch frames' room
  struct Waiting {
    uint64_t number = 0;
    pc::Time time = 0;
    // The print right after it, but for the frames' hash.
    uint64_t frames = 0;
    uint64_t sound_bytes = 0;
    uint64_t sound_hash = 0;
    After after;
  };
  mutable std::array<Waiting, kFingerprintBatch> waiting_{};
  mutable size_t waiting_count_ = 0;
  uint64_t sound_bytes_ = 0;
  Fnv64 sound_hash_;
};

class RunHash : public pc::AudioSink {
 public:
  explicit RunHash(std::FILE* out) : out_(out) {}
  // "frame NUMBER TIME_NS HASH" for every shown frame.
  void OnFrame(const pc::Frame& frame);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // "sound BYTES HASH": every byte the card played with the rate and channels it played at.
  void Finish();

 private:
  std::FILE* out_;
  Fnv64 sound_;
  uint64_t sound_bytes_ = 0;
};

}  // namespace host
