/*
 * Takes the card's unsigned 8-bit sound, converts it with an SDL audio stream to what the device
 * accepted, and queues the result. Open has to succeed first, since Play and Drain do nothing
 * without a device. The device starts out paused and is let go once enough is queued; Drain
 * empties the queue at the end.
 */
#include "tools/modplay/sdl_sink.h"

#include <cmath>

namespace modplay {

namespace {
constexpr int kDeviceRate = 48000;
constexpr int kStartMs = 60;  // queued before the device starts, against underruns
constexpr int kMaxMs = 300;   // beyond this the host clock has run ahead: drop
}  // namespace

SdlSink::~SdlSink() {
  if (stream_) SDL_FreeAudioStream(stream_);
  if (device_) SDL_CloseAudioDevice(device_);
  // A device number other than 0 also means that Open's SDL_InitSubSystem still needs its matching
  // quit; a failed Open has already done its own.
  if (device_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSink::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  // The rate and channel count may come back different from those asked for, so later code uses
  // spec_, not want. The sample format may not change.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    *error = std::string("no audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool SdlSink::Rebuild(int rate, int channels) {
  if (stream_) SDL_FreeAudioStream(stream_);
  stream_ = SDL_NewAudioStream(AUDIO_U8, static_cast<Uint8>(channels), rate, spec_.format,
                               spec_.channels, spec_.freq);
  in_rate_ = rate;
  in_channels_ = channels;
  return stream_ != nullptr;
}

void SdlSink::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                   pc::Time) {
  if (!device_ || count == 0 || channels < 1 || channels > 2 || bytes_per_second <= 0) return;
  // The byte rate covers both channels: 16000 bytes per second in stereo is a rate of 8000.
  // Rounding keeps tiny differences from rebuilding the stream.
  const int rate = static_cast<int>(std::lround(bytes_per_second / channels));
  if (!stream_ || rate != in_rate_ || channels != in_channels_) {
    if (!Rebuild(rate, channels)) return;
  }
  SDL_AudioStreamPut(stream_, bytes, static_cast<int>(count));
  const int available = SDL_AudioStreamAvailable(stream_);
  // The resampler may hold input back until more arrives; that is no error.
  if (available <= 0) return;
  converted_.resize(static_cast<size_t>(available));
  const int got = SDL_AudioStreamGet(stream_, converted_.data(), available);
  if (got <= 0) return;

  // At 48000 Hz, 16-bit stereo, a frame is 4 bytes and a millisecond 192, so playing starts at
  // 11520 queued bytes and blocks are dropped above 57600.
  const auto frame = static_cast<uint32_t>(SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels);
  const auto per_ms = static_cast<uint32_t>(spec_.freq / 1000) * frame;
  if (SDL_GetQueuedAudioSize(device_) > kMaxMs * per_ms) return;
  SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
  if (!started_ && SDL_GetQueuedAudioSize(device_) >= kStartMs * per_ms) {
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

void SdlSink::Drain() {
  if (!device_) return;
  // A sound shorter than kStartMs has not started the device yet; left paused, its queue would not
  // empty and the wait below would not end.
  if (!started_) SDL_PauseAudioDevice(device_, 0);
  while (SDL_GetQueuedAudioSize(device_) > 0) SDL_Delay(10);
}

}  // namespace modplay
