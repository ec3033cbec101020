/*
 * Takes the card's 8-bit sound, brings it to the device's rate and format, and keeps the device's
 * queue filled between running dry and lagging. Open must succeed before Play has any effect. Play
 * then builds the converters when the rate or channels change, trims the ratio by the queue's
 * fill, resamples whole frames and passes them through the SDL stream into the queue. Each byte
 * queued is also remembered in a tail, because Cut has to fade out sound that SDL no longer gives
 * back. Cut also forces fresh converters and arms a fade-in for the next sound.
 */
#include "host/sound/audio_out.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace host {

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The gain moves by one step per frame and is shared by the frame's channels. Over 4 frames, out
// gives 0.75, 0.5, 0.25, 0 and in gives 0.25, 0.5, 0.75, 1. Bytes after the last whole frame stay
// as they are.
void FadeSamples(uint8_t* bytes, size_t size, SDL_AudioFormat format, int channels, bool out) {
  const size_t sample = SDL_AUDIO_BITSIZE(format) / 8;
  const size_t frame = sample * static_cast<size_t>(std::max(channels, 1));
  const size_t frames = frame ? size / frame : 0;
  for (size_t f = 0; f < frames; ++f) {
    const double step = static_cast<double>(f + 1) / static_cast<double>(frames);
    const double gain = out ? 1.0 - step : step;
    for (int c = 0; c < channels; ++c) {
      uint8_t* at = bytes + f * frame + static_cast<size_t>(c) * sample;
      switch (format) {
        case AUDIO_S16SYS: {
          int16_t v;
          std::memcpy(&v, at, sizeof v);
          v = static_cast<int16_t>(std::lround(v * gain));
          std::memcpy(at, &v, sizeof v);
          break;
        }
        case AUDIO_S32SYS: {
          int32_t v;
          std::memcpy(&v, at, sizeof v);
          v = static_cast<int32_t>(std::llround(v * gain));
          std::memcpy(at, &v, sizeof v);
          break;
        }
        case AUDIO_F32SYS: {
          float v;
          std::memcpy(&v, at, sizeof v);
          v = static_cast<float>(v * gain);
          std::memcpy(at, &v, sizeof v);
          break;
        }
        // Unsigned samples rest at 128, so the distance from there is scaled: 228 at half gain
        // becomes 178.
        case AUDIO_U8:
          *at = static_cast<uint8_t>(128 + std::lround((*at - 128) * gain));
          break;
        case AUDIO_S8:
          *at = static_cast<uint8_t>(std::lround(static_cast<int8_t>(*at) * gain));
          break;
        default:
          std::memset(at, 0, sample);
          break;
      }
    }
  }
}

bool AudioOut::Open(std::string* error) {
  if (!sdl_) sdl_ = FindSdlAudio(error);
  if (!sdl_) {
    *error = "no audio: " + *error;
    return false;
  }
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no audio: ") + sdl_->GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  // The device may choose another rate, format or channel count, so everything later reckons with
  // spec_, not with what was asked.
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device_ == 0) {
    *error = std::string("no audio device: ") + sdl_->GetError();
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = RateControl(spec_.freq, spec_.samples);
  // SDL opens a device paused; without this the queue would never drain.
  sdl_->PauseAudioDevice(device_, 0);
  return true;
}

// Cut down to whole frames before the bytes are counted, so the result never splits a frame: 5 ms
// at 44100 Hz is 220 frames, 880 bytes in 16-bit stereo.
uint32_t AudioOut::BytesForMs(int ms) const {
  return static_cast<uint32_t>(static_cast<int64_t>(spec_.freq) * ms / 1000) * frame_bytes();
}

uint32_t AudioOut::queued_bytes() const {
  return device_ ? sdl_->GetQueuedAudioSize(device_) : 0;
}

bool AudioOut::Rebuild(double rate, int channels) {
  if (stream_) sdl_->FreeAudioStream(stream_);
  carry_.clear();
  // Same rate on both sides: the stream converts at once, holding nothing back.
  stream_ = sdl_->NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), spec_.freq,
                                 spec_.format, spec_.channels, spec_.freq);
  resampler_ = std::make_unique<Resampler>(rate * clock_scale_, spec_.freq, channels);
  card_rate_ = rate;
  rate_.Restart();
  ++streams_built_;
  return stream_ != nullptr;
}

void AudioOut::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                    pc::Time) {
  if (!device_ || count == 0 || channels < 1 || channels > 2 || bytes_per_second <= 0) return;
  // A sample is one byte, so 44100 bytes a second in stereo are 22050 frames a second.
  double rate = bytes_per_second / channels;
  if (!stream_ || !resampler_ || card_rate_ != rate || resampler_->channels() != channels) {
    if (!Rebuild(rate, channels)) return;
  }
  Follow(rate);
  // Kept apart from carry_, which Rebuild clears, so a skip set after a cut outlives the rebuild
  // the cut causes.
  if (skip_bytes_ > 0) {
    const size_t skip = std::min(skip_bytes_, count);
    skip_bytes_ -= skip;
    bytes += skip;
    count -= skip;
    if (count == 0) return;
  }
  // Whole frames only; a stereo pair may straddle two calls.
  carry_.insert(carry_.end(), bytes, bytes + count);
  // Five stereo bytes give 2 frames; the fifth byte waits in carry_ for its partner.
  size_t frames = carry_.size() / static_cast<size_t>(channels);
  if (frames == 0) return;
  resampled_.clear();
  resampler_->Process(carry_.data(), frames, &resampled_);
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(
                                                    frames * static_cast<size_t>(channels)));
  if (resampled_.empty()) return;
  sdl_->AudioStreamPut(stream_, resampled_.data(),
                       static_cast<int>(resampled_.size() * sizeof(float)));
  QueueConverted();
}

uint32_t AudioOut::frame_bytes() const {
  return SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
}

void AudioOut::Follow(double rate) {
  rate_.Look(SteadyNs(), sdl_->GetQueuedAudioSize(device_) / frame_bytes());
  resampler_->SetInRate(rate * clock_scale_ * rate_.factor());
}

void AudioOut::QueueConverted() {
  int available = sdl_->AudioStreamAvailable(stream_);
  if (available <= 0) return;
  out_.resize(static_cast<size_t>(available));
  int got = sdl_->AudioStreamGet(stream_, out_.data(), available);
  if (got <= 0) return;
  uint32_t size = static_cast<uint32_t>(got);
  uint32_t queued = sdl_->GetQueuedAudioSize(device_);
  if (queued == 0) {
    // Ran dry (or just started): a cushion of silence rides out late events from now on.
    rate_.RanDry(SteadyNs());
    std::vector<uint8_t> silence(BytesForMs(kCushionMs), spec_.silence);
    Queue(silence.data(), static_cast<uint32_t>(silence.size()));
    queued = static_cast<uint32_t>(silence.size());
  }
  uint32_t ceiling = BytesForMs(kCeilingMs);
  // The queue may already be over the ceiling; the test keeps the unsigned difference from
  // wrapping.
  uint32_t room = queued < ceiling ? ceiling - queued : 0;
  // With 15360 bytes as ceiling, 15000 queued and 960 arriving, 360 are taken and 600 counted as
  // dropped.
  uint32_t take = std::min(size, room) / frame_bytes() * frame_bytes();
  if (take > 0) {
    const double bytes_per_ms = static_cast<double>(BytesForMs(1000)) / 1000;
    const double latency = queued / bytes_per_ms + 1000.0 * spec_.samples / spec_.freq +
                           1000 * resampler_->delay_seconds();
    latency_sum_ms_ += latency;
    latency_max_ms_ = std::max(latency_max_ms_, latency);
    ++latency_count_;
    if (fade_in_left_ > 0) {
      // The first of the sound after a cut comes in from silence.
      const uint32_t done = fade_in_length_ - fade_in_left_;
      // A block may be shorter than the fade, so it is laid at its own place in a full-length
      // ramp: after a first block of 400 bytes out of 960, the next goes on at 400 with the gain
      // reached there.
      const uint32_t part = std::min(take, fade_in_left_);
      std::vector<uint8_t> ramp(fade_in_length_, 0);
      std::memcpy(ramp.data() + done, out_.data(), part);
      FadeSamples(ramp.data(), ramp.size(), spec_.format, spec_.channels, false);
      std::memcpy(out_.data(), ramp.data() + done, part);
      fade_in_left_ -= part;
    }
    Queue(out_.data(), take);
  }
  dropped_bytes_ += size - take;
  rate_.Queued(sdl_->GetQueuedAudioSize(device_) / frame_bytes());
}

void AudioOut::Queue(const uint8_t* bytes, uint32_t size) {
  sdl_->QueueAudio(device_, bytes, size);
  tail_.insert(tail_.end(), bytes, bytes + size);
  // More than the queue can hold is never needed.
  const size_t keep = BytesForMs(kCushionMs + kCeilingMs);
  // Trimmed only past twice the needed length, so that most calls need not shift the whole tail.
  if (tail_.size() > 2 * keep)
    tail_.erase(tail_.begin(), tail_.end() - static_cast<ptrdiff_t>(keep));
}

void AudioOut::Continue(uint64_t stream_bytes, int channels) {
  // After 7 stereo bytes one is skipped, after 8 none.
  skip_bytes_ = channels > 1 ? (channels - stream_bytes % channels) % channels : 0;
}

void AudioOut::Cut() {
  if (!device_) return;
  const uint32_t frame = frame_bytes();
  const uint32_t fade = BytesForMs(kFadeMs);
  // The device takes from its queue under this lock, so the size read stays true until the queue
  // is cleared and refilled.
  sdl_->LockAudioDevice(device_);
  const uint32_t queued =
      std::min<uint32_t>(sdl_->GetQueuedAudioSize(device_), static_cast<uint32_t>(tail_.size()));
  sdl_->ClearQueuedAudio(device_);
  // What would have played next, fading out, then silence up to the cushion.
  std::vector<uint8_t> next(BytesForMs(kCushionMs), spec_.silence);
  const uint32_t out = std::min(queued, fade) / frame * frame;
  // The last `queued` bytes of the tail are those not yet played, so the sound due next starts
  // there.
  std::memcpy(next.data(), tail_.data() + tail_.size() - queued, out);
  FadeSamples(next.data(), out, spec_.format, spec_.channels, true);
  tail_.clear();
  Queue(next.data(), static_cast<uint32_t>(next.size()));
  sdl_->UnlockAudioDevice(device_);
  // The sound from the new moment starts afresh: nothing of the old one held back.
  carry_.clear();
  // No real rate is 0, so the next Play rebuilds the stream and the resampler.
  card_rate_ = 0;
  fade_in_length_ = fade_in_left_ = fade;
}

double AudioOut::mean_latency_ms() const {
  return latency_count_ ? latency_sum_ms_ / static_cast<double>(latency_count_) : 0;
}

void AudioOut::Close() {
  // Makes a second call harmless, as when the destructor follows an explicit Close.
  if (!device_) return;
  // The tail is short by construction; let it reach the speaker.
  for (int i = 0; i < 20 && sdl_->GetQueuedAudioSize(device_) > 0; ++i) sdl_->Delay(5);
  if (stream_) sdl_->FreeAudioStream(stream_);
  stream_ = nullptr;
  resampler_.reset();
  sdl_->CloseAudioDevice(device_);
  device_ = 0;
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
