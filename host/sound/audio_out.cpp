/*
 * Feeds the card's 8-bit sound to an SDL device through the device's queue. Each accepted block
 * first has the queue's fill measured, which sets the resampler's input rate; its whole frames are
 * then resampled to float, passed through the SDL stream for format and channels, and queued as
 * far as the ceiling allows. Opening comes first, as Play returns at once without a device. The
 * queue level left by one call is compared with the level found by the next to tell how much the
 * device took.
 */
#include "host/sound/audio_out.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace host {

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// The card stopped for longer than this: the queue emptied by itself, it did not run dry.
constexpr int64_t kPause = 100'000'000;
// The device's pace is taken over this long each time, and believed within this much of
// its nominal rate.
constexpr int64_t kRateWindow = 2'000'000'000;
constexpr double kRateBelief = 0.1;
}  // namespace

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
  // The device may answer with another rate, format or channel count; spec_ receives what it gave,
  // and the later sizes and rates are worked out from that.
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device_ == 0) {
    *error = std::string("no audio device: ") + sdl_->GetError();
    // Gives back the successful InitSubSystem above, since Close does nothing while device_ is 0.
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sdl_->PauseAudioDevice(device_, 0);
  return true;
}

// Rounds down to whole frames before multiplying by the frame's size, so a length never splits a
// frame: 30 ms at 48000 Hz in 16-bit stereo is 1440 frames, 5760 bytes.
uint32_t AudioOut::BytesForMs(int ms) const {
  uint32_t frame = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
  return static_cast<uint32_t>(static_cast<int64_t>(spec_.freq) * ms / 1000) * frame;
}

uint32_t AudioOut::queued_bytes() const {
  return device_ ? sdl_->GetQueuedAudioSize(device_) : 0;
}

// Starts afresh for a new card rate or channel count; a carried half pair is dropped, as it
// belongs to the old layout. If the stream cannot be made, stream_ is null and the next Play tries
// again.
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
  double rate = bytes_per_second / channels;
  // Compares with card_rate_ rather than the resampler's own rate, which Follow trims on each call
  // and which would force a rebuild every time.
  if (!stream_ || !resampler_ || card_rate_ != rate || resampler_->channels() != channels) {
    if (!Rebuild(rate, channels)) return;
  }
  Follow(rate);
  // Whole frames only; a stereo pair may straddle two calls.
  carry_.insert(carry_.end(), bytes, bytes + count);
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

void AudioOut::Follow(double rate) {
  const int64_t now = SteadyNs();
  // The first block counts as coming after a pause, so the empty queue it finds is not taken for
  // an underrun.
  const int64_t since = last_play_ns_ ? now - last_play_ns_ : kPause + 1;
  last_play_ns_ = now;
  const uint32_t queued = sdl_->GetQueuedAudioSize(device_);
  const double fill_ms = 1000.0 * queued / BytesForMs(1000);
  if (since <= kPause) {
    MeasureDevice(now, queued);
    if (queued == 0) ++underruns_;
    fill_min_ms_ = fill_count_ ? std::min(fill_min_ms_, fill_ms) : fill_ms;
    fill_max_ms_ = std::max(fill_max_ms_, fill_ms);
    fill_sum_ms_ += fill_ms;
    ++fill_count_;
    rate_.Update(fill_ms / 1000, static_cast<double>(since) / 1e9);
  } else {
    rate_.Restart();
    // Zero makes MeasureDevice open a new window, so a silent stretch is not read as a slow
    // device.
    window_start_ns_ = 0;
  }
  max_trim_ = std::max(max_trim_, std::abs(rate_.trim()));
  const double device = device_rate_ > 0 ? device_rate_ : spec_.freq;
  // A device measured at 47520 Hz against a nominal 48000 raises the input rate by about 1%, so
  // fewer samples are made for it.
  const double in_rate = rate * clock_scale_ * rate_.factor() * spec_.freq / device;
  resampler_->SetInRate(in_rate);
  // Recorded here because Play may return before anything is queued; QueueConverted overwrites it
  // after adding sound.
  queued_after_ = queued;
}

void AudioOut::MeasureDevice(int64_t now, uint32_t queued) {
  if (queued_after_ > queued) taken_bytes_ += queued_after_ - queued;
  if (window_start_ns_ == 0) {
    window_start_ns_ = now;
    window_taken_ = taken_bytes_;
    return;
  }
  if (now - window_start_ns_ < kRateWindow) return;
  const double frames = static_cast<double>(taken_bytes_ - window_taken_) /
                        (SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels);
  const double rate = frames * 1e9 / static_cast<double>(now - window_start_ns_);
  window_start_ns_ = now;
  window_taken_ = taken_bytes_;
  // A reading more than 10% off is discarded, but the next window has already begun.
  if (std::abs(rate / spec_.freq - 1) > kRateBelief) return;
  // The first reading is taken whole and later ones weigh 30%: 48000 followed by 47000 gives
  // 47700.
  device_rate_ = device_rate_ > 0 ? 0.7 * device_rate_ + 0.3 * rate : rate;
}

double AudioOut::fill_mean_ms() const {
  return fill_count_ ? fill_sum_ms_ / static_cast<double>(fill_count_) : 0;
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
    std::vector<uint8_t> silence(BytesForMs(kCushionMs), spec_.silence);
    sdl_->QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size()));
    // The cushion counts as queued, so the room and the latency below include it.
    queued = static_cast<uint32_t>(silence.size());
  }
  uint32_t ceiling = BytesForMs(kCeilingMs);
  uint32_t room = queued < ceiling ? ceiling - queued : 0;
  uint32_t frame = SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels;
  // Cut to whole frames: in 16-bit stereo at 48000 Hz the ceiling is 15360 bytes, so a queue of
  // 15000 leaves room for 360, or 90 frames, and the rest is dropped.
  uint32_t take = std::min(size, room) / frame * frame;
  if (take > 0) {
    const double bytes_per_ms = static_cast<double>(BytesForMs(1000)) / 1000;
    const double latency = queued / bytes_per_ms + 1000.0 * spec_.samples / spec_.freq +
                           1000 * resampler_->delay_seconds();
    latency_sum_ms_ += latency;
    latency_max_ms_ = std::max(latency_max_ms_, latency);
    ++latency_count_;
    sdl_->QueueAudio(device_, out_.data(), take);
  }
  dropped_bytes_ += size - take;
  queued_after_ = sdl_->GetQueuedAudioSize(device_);
}

double AudioOut::mean_latency_ms() const {
  return latency_count_ ? latency_sum_ms_ / static_cast<double>(latency_count_) : 0;
}

void AudioOut::Close() {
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
