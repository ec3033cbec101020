// The sound card's output to the host's audio device: resampled here to the device's rate,
// then converted by an SDL audio stream to the device's format and channels.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/resampler.h"
#include "pc/audio.h"

namespace host {

class AudioOut : public pc::AudioSink {
 public:
  // The card runs on the host's clock; the device's queue absorbs the difference, kept
  // between a small cushion (refilled with silence after running dry, so that late events
  // do not crackle) and a ceiling (beyond which new sound is dropped).
  static constexpr int kDeviceRate = 48000;
  static constexpr int kDeviceFrames = 512;
  static constexpr int kCushionMs = 30;
  static constexpr int kCeilingMs = 80;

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
  int streams_built_ = 0;
};

}  // namespace host
