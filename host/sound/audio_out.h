// The sound card's output to the host's audio device, for the window and modplay: resampled
// here to the device's rate, then converted by an SDL audio stream to the device's format and
// channels.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/rate_control.h"
#include "host/sound/resampler.h"
#include "host/sound/sdl_audio.h"
#include "pc/audio.h"

namespace host {

// Samples of the device's format faded over the frames given: out from full to silence, or
// in from silence to full, by equal steps. A format this does not know is made silence.
void FadeSamples(uint8_t* bytes, size_t size, SDL_AudioFormat format, int channels, bool out);

class AudioOut : public pc::AudioSink {
 public:
  // The card runs on the real clock; the device's queue absorbs the difference, held at
  // the rate control's level (RateControl: the resampling ratio trimmed by at most 0.5%
  // from the queue's fill), started with that much silence (and refilled with it after
  // running dry, so that late events do not crackle), with a ceiling beyond which new sound
  // is dropped. The card hands over 5 ms at a time; what is heard comes about 45 ms after
  // the card plays it (the queue, the device's buffer, the resampler's delay).
  static constexpr int kDeviceRate = 48000;
  static constexpr int kDeviceFrames = 512;
  static constexpr int kCushionMs = 30;
  static constexpr int kCeilingMs = 80;
  static constexpr int kFadeMs = 5;

  AudioOut() = default;
  ~AudioOut() override { Close(); }
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default output device; false with a message when there is none.
  bool Open(std::string* error);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // The real clock runs `scale` virtual seconds a host second (locked to the display): the
  // card's rate as the resampler takes it follows.
  void SetClockScale(double scale) { clock_scale_ = scale; }
  // A seek: the sound will go on from another moment. What is queued fades out over
  // kFadeMs and the rest is dropped, silence keeping the cushion, and the next sound fades
  // in over as long: no click at the jump.
  void Cut();
  // After a cut, the sound goes on from the card's stream at `stream_bytes` (of `channels`,
  // since its rate or channels were last set): the rest of a frame begun there is left out,
  // so that the left and right bytes stay paired.
  void Continue(uint64_t stream_bytes, int channels);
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
  // The queue's fill as each block of the card's sound came (before it was added), and the
  // times it had run dry while the card kept playing.
  double fill_min_ms() const { return 1000 * rate_.fill_min(); }
  double fill_mean_ms() const { return 1000 * rate_.fill_mean(); }
  double fill_max_ms() const { return 1000 * rate_.fill_max(); }
  uint64_t underruns() const { return rate_.underruns(); }
  uint64_t underruns_host_away() const { return rate_.underruns_host_away(); }
  // The device's rate as measured (0 until known).
  double device_rate() const { return rate_.pace().known() ? rate_.pace().rate() : 0; }
  // The resampling ratio's trim now (the rate control's), and the largest one so far.
  double trim() const { return rate_.trim(); }
  double max_trim() const { return rate_.max_trim(); }

 private:
  bool Rebuild(double rate, int channels);
  // Looks at the queue's fill and sets the resampler's rate from the clock and the trim.
  void Follow(double rate);
  uint32_t frame_bytes() const;
  // Moves what the stream has converted into the device queue, within the ceiling.
  void QueueConverted();
  // Into the device's queue, keeping the last of it for Cut.
  void Queue(const uint8_t* bytes, uint32_t size);

  const SdlAudio* sdl_ = nullptr;  // found at the first Open
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  SDL_AudioStream* stream_ = nullptr;
  std::unique_ptr<Resampler> resampler_;
  std::vector<uint8_t> carry_;  // an odd byte of a stereo pair split across calls
  std::vector<float> resampled_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> tail_;  // the last bytes queued, at least as many as the queue holds
  uint32_t fade_in_left_ = 0;  // bytes of the next sound still to fade in
  size_t skip_bytes_ = 0;      // of the next sound, the rest of a frame begun before it
  uint32_t fade_in_length_ = 0;
  uint64_t dropped_bytes_ = 0;
  double card_rate_ = 0;
  double clock_scale_ = 1.0;
  RateControl rate_;
  double latency_sum_ms_ = 0, latency_max_ms_ = 0;
  uint64_t latency_count_ = 0;
  int streams_built_ = 0;
};

}  // namespace host
