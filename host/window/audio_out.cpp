/*
 * Sound of varying rate and channel count is converted to the device's format and queued through
 * SDL. Open must succeed first; until then Play does nothing. Play gathers bytes in carry_ and
 * feeds whole sample frames to the stream, and QueueConverted moves the result to the device,
 * adding silence when the queue is empty and dropping what would pass the ceiling. Rebuild
 * replaces the stream when the input format changes.
 */
#include "host/window/audio_out.h"

#include <algorithm>
#include <cmath>

namespace host {

bool AudioOut::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  // SDL may choose another rate or channel count, which spec_ then holds, so later sizes come from
  // spec_ and not from want. The sample format is not among the allowed changes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    *error = std::string("no audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

uint32_t AudioOut::BytesForMs(int ms) const {
  uint32_t frame = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
  // Rounds down to whole frames before turning them into bytes: 10 ms at 22050 Hz in 16-bit stereo
  // is 220 frames, 880 bytes.
  return static_cast<uint32_t>(static_cast<int64_t>(spec_.freq) * ms / 1000) * frame;
}

uint32_t AudioOut::queued_bytes() const {
  return device_ ? SDL_GetQueuedAudioSize(device_) : 0;
}

bool AudioOut::Rebuild(int rate, int channels) {
  // The old stream's tail is queued before the stream is freed. Bytes left in carry_ are part of a
  // frame in the old layout and would shift the new one's channels, so they are discarded.
  Flush();
  if (stream_) SDL_FreeAudioStream(stream_);
  carry_.clear();
  stream_ = SDL_NewAudioStream(AUDIO_U8, static_cast<Uint8>(channels), rate, spec_.format,
                               spec_.channels, spec_.freq);
  in_rate_ = rate;
  in_channels_ = channels;
  ++streams_built_;
  return stream_ != nullptr;
}

void AudioOut::Flush() {
  if (!stream_) return;
  SDL_AudioStreamFlush(stream_);
  QueueConverted();
}

void AudioOut::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                    pc::Time) {
  if (!device_ || count == 0 || channels < 1 || bytes_per_second <= 0) return;
  int rate = static_cast<int>(std::lround(bytes_per_second / channels));
  if ((rate != in_rate_ || channels != in_channels_ || !stream_) && !Rebuild(rate, channels)) {
    return;
  }
  // The stream takes whole sample frames only.
  carry_.insert(carry_.end(), bytes, bytes + count);
  // With 2 channels and 7 bytes held, 6 go to the stream and 1 waits for the next call.
  size_t whole = carry_.size() / static_cast<size_t>(channels) * static_cast<size_t>(channels);
  if (whole == 0) return;
  SDL_AudioStreamPut(stream_, carry_.data(), static_cast<int>(whole));
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(whole));
  QueueConverted();
}

void AudioOut::QueueConverted() {
  int available = SDL_AudioStreamAvailable(stream_);
  if (available <= 0) return;
  out_.resize(static_cast<size_t>(available));
  int got = SDL_AudioStreamGet(stream_, out_.data(), available);
  if (got <= 0) return;
  uint32_t size = static_cast<uint32_t>(got);
  uint32_t queued = SDL_GetQueuedAudioSize(device_);
  if (queued == 0) {
    // Ran dry (or just started): a cushion of silence rides out late frames from now on.
    std::vector<uint8_t> silence(BytesForMs(kCushionMs), spec_.silence);
    SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size()));
    queued = static_cast<uint32_t>(silence.size());
  }
  uint32_t ceiling = BytesForMs(kCeilingMs);
  uint32_t room = queued < ceiling ? ceiling - queued : 0;
  uint32_t frame = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
  // Cut to whole frames so that the channels stay aligned: room for 10 bytes at 4 a frame takes 8.
  // Dropping the rest bounds the delay.
  uint32_t take = std::min(size, room) / frame * frame;
  if (take > 0) SDL_QueueAudio(device_, out_.data(), take);
  dropped_bytes_ += size - take;
}

void AudioOut::Close() {
  if (!device_) return;
  // Converts what the stream still holds before the wait, which ends after 20 rounds of 5 ms even
  // if the queue never empties.
  Flush();
  // The tail is short by construction; let it reach the speaker.
  for (int i = 0; i < 20 && SDL_GetQueuedAudioSize(device_) > 0; ++i) SDL_Delay(5);
  if (stream_) SDL_FreeAudioStream(stream_);
  stream_ = nullptr;
  SDL_CloseAudioDevice(device_);
  // Zero makes a second Close return at once and Play ignore later sound.
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
