#include "host/capture/run_hash.h"

#include <cinttypes>

namespace host {

void Fnv64::Add(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 0x100000001b3ull;
  }
}

uint64_t FrameFingerprint(const pc::Frame& frame) {
  Fnv64 h;
  // Byte by byte in a fixed order, so the hash does not depend on the host's byte order.
  for (uint32_t pixel : frame.pixels) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                            static_cast<uint8_t>(pixel)};
    h.Add(rgb, sizeof rgb);
  }
  return h.value();
}

void RunHash::OnFrame(const pc::Frame& frame) {
  std::fprintf(out_, "frame %" PRIu64 " %" PRId64 " %016" PRIx64 "\n", frame.number, frame.time,
               FrameFingerprint(frame));
}

void RunHash::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                   pc::Time) {
  // The format belongs to the sound: the same bytes at another rate are another sound.
  const int64_t rate = static_cast<int64_t>(bytes_per_second * 1000.0);
  const int64_t format[2] = {rate, channels};
  sound_.Add(format, sizeof format);
  sound_.Add(bytes, count);
  sound_bytes_ += count;
}

void RunHash::Finish() {
  std::fprintf(out_, "sound %" PRIu64 " %016" PRIx64 "\n", sound_bytes_, sound_.value());
  std::fflush(out_);
}

}  // namespace host
