// The sound card's output to the host's audio device, for the window and modplay: resampled
// here to the device's rate, then converted by an SDL audio stream to the device's format and
// channels.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/resampler.h"
#include "pc/audio.h"

namespace host {

class AudioOut : public pc::AudioSink {
 public:
  // The card runs on the host's clock; the device's queue absorbs the difference, kept
  // between a small cushion (refilled with silence after running dry, so that late events
  // do not crackle) and a ceiling (beyond which new sound is dropped). The card hands over
  // 5 ms at a time; the ceiling, the device's buffer and the resampler's delay keep what
  // is heard within 60 ms of what the card plays.
  static constexpr int kDeviceRate = 48000;
  static constexpr int kDeviceFrames = 512;
  static constexpr int kCushionMs = 20;
  static constexpr int kCeilingMs = 40;

  AudioOut() = default;
  ~AudioOut() override { Close(); }
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default output device; false with a message when there is none.
  bool Open(std::string* error);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // Lets what is queued play out (a short wait), then closes the device.
  void Close();

  bool is_open() const { return device_ != 0; }
  SDL_AudioDeviceID device() const { return device_; }
  uint32_t queued_bytes() const;
  uint32_t BytesForMs(int ms) const;
  uint64_t dropped_bytes() const { return dropped_bytes_; }
  // From the moment the card plays a sound to the moment the device takes it from its
  // buffer: the queue ahead of it, the device's buffer and the resampler's delay.
  double mean_latency_ms() const;
  double max_latency_ms() const { return latency_max_ms_; }
  int streams_built() const { return streams_built_; }

 private:
  bool Rebuild(double rate, int channels);
  // Moves what the stream has converted into the device queue, within the ceiling.
  void QueueConverted();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  SDL_AudioStream* stream_ = nullptr;
  std::unique_ptr<Resampler> resampler_;
  std::vector<uint8_t> carry_;  // an odd byte of a stereo pair split across calls
  std::vector<float> resampled_;
  std::vector<uint8_t> out_;
  uint64_t dropped_bytes_ = 0;
  double latency_sum_ms_ = 0, latency_max_ms_ = 0;
  uint64_t latency_count_ = 0;
  int streams_built_ = 0;
};

}  // namespace host
