// Plays what the card plays through the host's sound device, resampled by SDL.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "pc/audio.h"

namespace modplay {

class SdlSink : public pc::AudioSink {
 public:
  SdlSink() = default;
  ~SdlSink() override;
  SdlSink(const SdlSink&) = delete;
  SdlSink& operator=(const SdlSink&) = delete;

  bool Open(std::string* error);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // Waits until the device has played everything queued.
  void Drain();

 private:
  bool Rebuild(int rate, int channels);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  SDL_AudioStream* stream_ = nullptr;
  int in_rate_ = 0, in_channels_ = 0;
  bool started_ = false;
  std::vector<uint8_t> converted_;
};

}  // namespace modplay
