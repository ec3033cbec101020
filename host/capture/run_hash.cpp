/*
 * Reduces a run's pictures and sound to 64-bit hashes, so that two runs can be compared by a few
 * numbers. RunHash prints a line for a frame as it arrives and the sound's total in Finish.
 * RunFingerprint instead copies frames into a batch and folds their prints into one running hash
 * when the batch fills, or sooner when print() or an assignment needs it. Sound goes into a
 * separate hash at once, so a waiting frame carries the sound totals of its own moment.
 */
#include "host/capture/run_hash.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "host/capture/output_file.h"

namespace host {

void Fnv64::Add(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    // XOR before multiply is the FNV-1a order; the product wraps modulo 2^64. Splitting the same
    // bytes over several calls gives the same hash.
    hash_ ^= p[i];
    hash_ *= 0x100000001b3ull;
  }
}

uint64_t FrameFingerprint(const pc::Frame& frame) {
  Fnv64 h;
  // Byte by byte in a fixed order, so the hash does not depend on the host's byte order.
  for (uint32_t pixel : frame.pixels) {
    // The top byte is left out: 0x00FF8000 adds FF, 80, 00.
    const uint8_t rgb[3] = {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                            static_cast<uint8_t>(pixel)};
    h.Add(rgb, sizeof rgb);
  }
  return h.value();
}

void RunHash::OnFrame(const pc::Frame& frame) {
  // Cleared so that a stale error is not reported as this write's.
  errno = 0;
  if (std::fprintf(out_, "frame %" PRIu64 " %" PRId64 " %016" PRIx64 "\n", frame.number, frame.time,
                   FrameFingerprint(frame)) < 0 &&
      out_ == stdout) {
    NoteStdoutError(errno);  // a reader gone ends the run
  }
}

void AddSound(Fnv64* hash, const uint8_t* bytes, size_t count, double bytes_per_second,
              int channels) {
  // Kept in thousandths, so 22050.5 becomes 22050500. The format is hashed on every call, so
  // cutting the same sound into other pieces changes the hash.
  const int64_t rate = static_cast<int64_t>(bytes_per_second * 1000.0);
  const int64_t format[2] = {rate, channels};
  hash->Add(format, sizeof format);
  hash->Add(bytes, count);
}

// NOLINTNEXTLINE(performance-noexcept-move-constructor): the waiting frames' `after`s may throw
RunFingerprint& RunFingerprint::operator=(RunFingerprint&& other) {
  // Runs this object's own pending callbacks before their frames are overwritten.
  TakeWaiting();
  frames_ = other.frames_;
  frame_hash_ = other.frame_hash_;
  waiting_pixels_ = std::move(other.waiting_pixels_);
  waiting_ = std::move(other.waiting_);
  waiting_count_ = other.waiting_count_;
  other.waiting_count_ = 0;
  sound_bytes_ = other.sound_bytes_;
  sound_hash_ = other.sound_hash_;
  return *this;
}

void RunFingerprint::AddFrame(const pc::Frame& frame, After after) {
  ++frames_;
  if (waiting_pixels_.empty()) waiting_pixels_.resize(kFingerprintBatch * kFramePairs);
  std::memcpy(waiting_pixels_.data() + waiting_count_ * kFramePairs, frame.pixels.data(),
              sizeof frame.pixels);
  // frames_ already counts this frame; its frame hash is known only once the batch is taken.
  waiting_[waiting_count_++] = {frame.number, frame.time,          frames_,
                                sound_bytes_, sound_hash_.value(), std::move(after)};
  if (waiting_count_ == kFingerprintBatch) TakeWaiting();
}

void RunFingerprint::TakeWaiting() const {
  if (waiting_count_ == 0) return;
  uint64_t prints[kFingerprintBatch];
  FrameFingerprints(waiting_pixels_.data(), waiting_count_, prints);
  const size_t count = waiting_count_;
  // Reset before the callbacks run, so one that calls print() does not take the same batch again.
  waiting_count_ = 0;
  for (size_t k = 0; k < count; ++k) {
    Waiting& w = waiting_[k];
    // Each in a fixed order of bytes, so the hash does not depend on the host's byte order.
    const uint64_t fields[3] = {w.number, static_cast<uint64_t>(w.time), prints[k]};
    for (uint64_t v : fields) {
      uint8_t bytes[8];
      // Lowest byte first: 0x0102 gives 02, 01, then six zeros.
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
      frame_hash_.Add(bytes, sizeof bytes);
    }
    if (w.after) {
      const After after = std::move(w.after);
      w.after = nullptr;
      after({w.frames, frame_hash_.value(), w.sound_bytes, w.sound_hash});
    }
  }
}

void RunFingerprint::AddSound(const uint8_t* bytes, size_t count, double bytes_per_second,
                              int channels) {
  host::AddSound(&sound_hash_, bytes, count, bytes_per_second, channels);
  sound_bytes_ += count;
}

RunPrint RunFingerprint::print() const {
  // Without this the frame count would be ahead of the frame hash.
  TakeWaiting();
  return {frames_, frame_hash_.value(), sound_bytes_, sound_hash_.value()};
}

void RunHash::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                   pc::Time) {
  AddSound(&sound_, bytes, count, bytes_per_second, channels);
  sound_bytes_ += count;
}

void RunHash::Finish() {
  std::fprintf(out_, "sound %" PRIu64 " %016" PRIx64 "\n", sound_bytes_, sound_.value());
  std::fflush(out_);
}

}  // namespace host
