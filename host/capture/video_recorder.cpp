/*
 * Turns shown frames and played sound into one video file by way of ffmpeg. Frames are held back
 * until their timing settles; from then on each is given a slot at one fixed rate and piped to the
 * encoder, while the sound goes to a WAV file padded with silence. Both count time from one
 * origin, set by whichever comes first. Open has to come before the rest. Finish brings both
 * streams to the same end, muxes them and copies the result out. Once the encoder has failed,
 * later frames and sound are ignored.
 */
#include "host/capture/video_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string_view>

#include "host/process/interrupt.h"
#include "host/process/run.h"

namespace host {

namespace {

constexpr size_t kRgbBytes = pc::Frame::kWidth * pc::Frame::kHeight * 3;

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7. Shifting them out gives the rgb24
// order named to ffmpeg whatever the host's byte order; the top byte is dropped.
std::vector<uint8_t> ToRgb(const pc::Frame& frame) {
  std::vector<uint8_t> rgb(kRgbBytes);
  uint8_t* out = rgb.data();
  for (uint32_t p : frame.pixels) {
    *out++ = static_cast<uint8_t>(p >> 16);
    *out++ = static_cast<uint8_t>(p >> 8);
    *out++ = static_cast<uint8_t>(p);
  }
  return rgb;
}

// Both fields must be above zero; OnFrame turns away a timing where they are not.
double SlotsPerNs(VideoTiming t) {
  return static_cast<double>(t.dot_hz) / (static_cast<double>(t.frame_dots) * 1e9);
}

pc::Time SlotTime(int64_t slot, VideoTiming t) {
  return static_cast<pc::Time>(std::llround(static_cast<double>(slot) / SlotsPerNs(t)));
}

// ffmpeg reads a name with a colon as a URL (tcp:, pipe:): a file is named as one.
std::string FileUrl(const std::string& path) {
  return "file:" + path;
}

}  // namespace

// Rounds to the nearest slot, so a frame may stray by almost half a period and keep its place. At
// 60 frames per second, 17 ms is 1.02 periods and gives slot 1; 26 ms is 1.56 and gives slot 2.
int64_t VideoRecorder::SlotOf(pc::Time t, pc::Time origin, VideoTiming timing) {
  return std::llround(static_cast<double>(t - origin) * SlotsPerNs(timing));
}

std::vector<std::string> VideoRecorder::EncodeCommand(const std::string& ffmpeg, VideoTiming timing,
                                                      const std::string& output) {
  // The rate is passed as an exact fraction, so a long video does not drift from a rounded
  // decimal: 25175000 over 420000 becomes 5035/84.
  int64_t d = std::gcd(timing.dot_hz, timing.frame_dots);
  std::string rate =
      std::to_string(timing.dot_hz / d) + "/" + std::to_string(timing.frame_dots / d);
  std::string size = std::to_string(pc::Frame::kWidth) + "x" + std::to_string(pc::Frame::kHeight);
  std::string scale = "scale=" + std::to_string(pc::Frame::kWidth * kScale) + ":" +
                      std::to_string(pc::Frame::kHeight * kScale) + ":flags=neighbor";
  std::vector<std::string> argv = {
      ffmpeg,          "-hide_banner", "-nostdin",    "-loglevel", "error",      "-f", "rawvideo",
      "-pixel_format", "rgb24",        "-video_size", size,        "-framerate", rate, "-i",
      "pipe:0",        "-vf",          scale};
  if (IsContainer(output)) argv.insert(argv.end(), {"-pix_fmt", "yuv420p"});
  // -y is needed because Open has already created the output under its temporary name. The sound
  // is added by the second command, hence -an.
  argv.insert(argv.end(), {"-an", "-y", FileUrl(output)});
  return argv;
}

std::vector<std::string> VideoRecorder::MuxCommand(const std::string& ffmpeg,
                                                   const std::string& video,
                                                   const std::string& audio,
                                                   const std::string& output) {
  // The picture is copied as encoded; only the sound is encoded in this step.
  return {ffmpeg,         "-hide_banner", "-nostdin",     "-loglevel", "error",        "-i",
          FileUrl(video), "-i",           FileUrl(audio), "-map",      "0:v",          "-map",
          "1:a",          "-c:v",         "copy",         "-y",        FileUrl(output)};
}

VideoRecorder::VideoRecorder(std::string path, std::string ffmpeg, std::FILE* messages)
    : path_(std::move(path)),
      ffmpeg_(std::move(ffmpeg)),
      messages_(messages),
      to_terminal_(isatty(fileno(messages)) != 0) {}

VideoRecorder::~VideoRecorder() {
  Abandon();
}

void VideoRecorder::StopEncoder() {
  encoder_.Stop();
  if (!encoder_.stop_note().empty() && !stop_noted_) {
    std::fprintf(messages_, "vecballs-headless: %s\n", encoder_.stop_note().c_str());
    stop_noted_ = true;
  }
}

void VideoRecorder::Abandon() {
  if (finished_) return;
  finished_ = true;
  StopEncoder();
  if (sound_) sound_->Close();
  RemoveTemporaries();
}

bool VideoRecorder::Open(std::string* error) {
  namespace fs = std::filesystem;
  // The extension last, so that ffmpeg picks the same container for the temporaries.
  std::string ext = fs::path(path_).extension().string();
  if (!out_.Open(path_, ext)) {
    *error = out_.error();
    return false;
  }
  std::string why;
  for (auto [temp, suffix] :
       {std::pair{&video_temp_, ".video" + ext}, std::pair{&mux_temp_, ".mux" + ext},
        std::pair{&sound_temp_, std::string(".sound.wav")}}) {
    // Only the name is wanted here: ffmpeg and WavSink open the file by it later, so the
    // descriptor is closed at once.
    int fd = out_.CreateBeside(suffix, temp, &why);
    if (fd < 0) {
      *error = "cannot write " + path_ + ": " + why;
      RemoveTemporaries();
      return false;
    }
    close(fd);
  }
  sound_ = std::make_unique<WavSink>(sound_temp_);
  if (!sound_->ok()) {
    *error = "cannot write " + path_ + ": " + sound_->error();
    RemoveTemporaries();
    return false;
  }
  return true;
}

void VideoRecorder::SetOrigin(pc::Time t) {
  have_origin_ = true;
  origin_ = t;
  pending_.assign(kRgbBytes, 0);  // black until the first frame
  pending_slot_ = 0;
}

void VideoRecorder::OnFrame(const pc::Frame& frame, VideoTiming timing) {
  if (failed_ || finished_ || timing.dot_hz <= 0 || timing.frame_dots <= 0) return;
  if (!have_origin_) SetOrigin(frame.time);
  have_frame_ = true;
  last_frame_ = frame.time;
  if (encoding_) {
    Place(frame.time, ToRgb(frame));
  } else {
    // Counts frames in a row with the same timing; a change starts again at 1. If the timing never
    // settles, the full buffer forces a start at the newest frame's rate.
    same_timing_ = timing == last_timing_ ? same_timing_ + 1 : 1;
    last_timing_ = timing;
    buffered_.push_back({frame.time, ToRgb(frame)});
    if (same_timing_ >= kSettleFrames || buffered_.size() >= kMaxBuffered) StartEncoder(timing);
  }
  Progress(frame.time);
}

void VideoRecorder::StartEncoder(VideoTiming timing) {
  timing_ = timing;
  std::string error;
  if (!encoder_.Start(EncodeCommand(ffmpeg_, timing, video_temp_), true, &error)) {
    failed_ = true;
    throw HostStop{1, "vecballs-headless: " + error + "; " + path_ + " not written"};
  }
  encoding_ = true;
  // The held frames go through Place by their own moments, so those of an earlier timing also land
  // on the fixed rate.
  for (Buffered& b : buffered_) Place(b.time, std::move(b.rgb));
  buffered_.clear();
}

// A picture is written only when a later slot's frame arrives, since only then is it known how
// long it stands. With slot 5 pending and a frame for slot 8, the old picture fills 5, 6 and 7,
// and the new one waits for 8.
void VideoRecorder::Place(pc::Time time, std::vector<uint8_t> rgb) {
  int64_t slot = SlotOf(time, origin_, timing_);
  if (slot > pending_slot_) WriteSlotsUpTo(slot);
  // Two frames in one slot: the newer one stands.
  pending_ = std::move(rgb);
}

void VideoRecorder::WriteSlotsUpTo(int64_t end) {
  for (; pending_slot_ < end; ++pending_slot_, ++slots_written_) {
    if (!encoder_.Write(pending_.data(), pending_.size())) {
      failed_ = true;
      // A caught signal is named as the cause in place of ffmpeg, with the shell's usual exit
      // status of 128 plus its number.
      if (int signal = CaughtSignal()) {
        throw HostStop{128 + signal, "vecballs-headless: interrupted; " + path_ + " not written"};
      }
      throw HostStop{1,
                     "vecballs-headless: ffmpeg stopped taking frames; " + path_ + " not written"};
    }
  }
}

void VideoRecorder::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                         pc::Time when) {
  if (failed_ || finished_ || !sound_ || count == 0 || bytes_per_second <= 0) return;
  if (!have_origin_) SetOrigin(when);
  if (sound_channels_ == 0) {
    // The first format stays, as in the WAV file.
    sound_rate_ = bytes_per_second;
    sound_channels_ = channels == 2 ? 2 : 1;
  }
  if (when < origin_) {
    // Played before the video's first moment: not part of it.
    auto early = static_cast<size_t>(static_cast<double>(origin_ - when) * sound_rate_ / 1e9);
    // Cut to whole pairs so that left and right do not swap: in stereo at 44100 bytes per second,
    // 10 ms early is 441 bytes, of which 440 are skipped.
    early -= early % static_cast<size_t>(sound_channels_);
    if (early >= count) return;
    bytes += early;
    count -= early;
    when = origin_;
  }
  PadSoundTo(when);
  sound_->Play(bytes, count, sound_rate_, sound_channels_, when);
  sound_bytes_ += count;
}

void VideoRecorder::PadSoundTo(pc::Time t) {
  // Silence put in after half a pair would swap the channels from there on, so nothing is added
  // until the pair is whole.
  if (sound_channels_ == 0 || sound_bytes_ % static_cast<uint64_t>(sound_channels_) != 0) return;
  auto expected =
      static_cast<int64_t>(std::llround(static_cast<double>(t - origin_) * sound_rate_ / 1e9));
  // Sound already ahead of the moment gives a negative gap and is left as it is. At 22050 bytes
  // per second, one second in with 20000 bytes written, 2050 are added.
  int64_t gap = expected - static_cast<int64_t>(sound_bytes_);
  gap -= gap % sound_channels_;
  // 0x80 is the middle level of unsigned 8-bit sound. The even size keeps pairs whole across
  // pieces.
  static const std::vector<uint8_t> silence(4096, 0x80);
  while (gap > 0) {
    size_t n = std::min<size_t>(static_cast<size_t>(gap), silence.size());
    sound_->Play(silence.data(), n, sound_rate_, sound_channels_, t);
    sound_bytes_ += n;
    gap -= static_cast<int64_t>(n);
  }
}

void VideoRecorder::Progress(pc::Time t) {
  int64_t seconds = (t - origin_) / pc::Seconds(1);
  if (seconds < next_progress_) return;
  if (to_terminal_) {
    std::fprintf(messages_, "\rvecballs-headless: recording %s: %lld s", path_.c_str(),
                 static_cast<long long>(seconds));
    std::fflush(messages_);
    next_progress_ = seconds + 1;
  } else {
    if (seconds > 0) {
      std::fprintf(messages_, "vecballs-headless: recording %s: %lld s\n", path_.c_str(),
                   static_cast<long long>(seconds));
    }
    // The next multiple of ten: after a line at 23 s, the next is due at 30 s.
    next_progress_ = (seconds / 10 + 1) * 10;
  }
}

bool VideoRecorder::Finish(std::string* error) {
  if (finished_) return true;
  if (to_terminal_ && next_progress_ > 0) std::fputc('\n', messages_);
  auto fail = [&](std::string message) {
    finished_ = true;
    // Given up: an ffmpeg that stopped reading need not be waited for.
    StopEncoder();
    if (sound_) sound_->Close();
    RemoveTemporaries();
    // A signal caught on the way (in a wait for ffmpeg, say) is why, whatever failed then.
    *error =
        CaughtSignal() && !failed_ ? "interrupted; " + path_ + " not written" : std::move(message);
    return false;
  };
  if (failed_) return fail("");  // said when it failed
  if (!have_frame_) return fail("no frame was shown; " + path_ + " not written");
  try {
    // A run too short to settle its timing starts the encoder here. This also sets timing_, which
    // the sums below divide by.
    if (!encoding_) StartEncoder(last_timing_);
    // Picture and sound end together, after the last frame's period or the last sound.
    pc::Time end = last_frame_ + SlotTime(1, timing_);
    if (sound_channels_ > 0) {
      end = std::max(end, origin_ + static_cast<pc::Time>(static_cast<double>(sound_bytes_) /
                                                          sound_rate_ * 1e9));
    }
    // A last part of a slot counts as a whole one, but the small allowance keeps rounding noise
    // from adding another: 100.2 gives 101, 100.0000001 gives 100.
    int64_t end_slot = static_cast<int64_t>(
        std::ceil(static_cast<double>(end - origin_) * SlotsPerNs(timing_) - 1e-6));
    // At least one slot past the pending one, or the newest frame would never be written.
    WriteSlotsUpTo(std::max<int64_t>(end_slot, pending_slot_ + 1));
    if (sound_channels_ == 2 && sound_bytes_ % 2 != 0) {
      // The card stopped halfway through a pair: its other half is silent.
      static const uint8_t kSilent = 0x80;
      sound_->Play(&kSilent, 1, sound_rate_, sound_channels_, end);
      ++sound_bytes_;
    }
    // The picture's end was rounded up to a whole slot, so the sound is filled up to it. The half
    // pair must be completed first, as PadSoundTo does nothing while one is open.
    PadSoundTo(origin_ + SlotTime(pending_slot_, timing_));
  } catch (const HostStop& stop) {
    std::string_view prefix = "vecballs-headless: ";
    std::string_view message = stop.message;
    if (message.starts_with(prefix)) message.remove_prefix(prefix.size());
    return fail(std::string(message));
  }
  std::string why;
  if (!encoder_.Finish(&why)) return fail(why + "; " + path_ + " not written");
  // Closing writes out the buffered sound and the header's final sizes, which the mux needs to
  // read.
  if (!sound_->Close()) return fail(sound_->error() + "; " + path_ + " not written");
  std::string made = video_temp_;
  if (sound_bytes_ > 0) {
    if (!RunToEnd(MuxCommand(ffmpeg_, video_temp_, sound_temp_, mux_temp_), &why)) {
      return fail(why + "; " + path_ + " not written");
    }
    made = mux_temp_;
  }
  if (!CopyInto(made, &why)) return fail(why);
  // Last look for a signal before the result takes its path; fail puts the interrupted message in
  // place of the empty one.
  if (CaughtSignal()) return fail("");
  if (!out_.Commit()) return fail(out_.error());
  finished_ = true;
  RemoveTemporaries();
  return true;
}

bool VideoRecorder::CopyInto(const std::string& made, std::string* why) {
  int fd = open(made.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot read " + made + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> buffer(1 << 20);
  bool good = true;
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    // A read broken off by a signal is tried again, unless it is one that CaughtSignal reports:
    // then the copy ends as failed.
    if (n < 0 && errno == EINTR && !CaughtSignal()) continue;
    if (n <= 0) {
      good = n == 0;
      break;
    }
    if (!out_.Write(buffer.data(), static_cast<size_t>(n))) {
      good = false;
      break;
    }
  }
  // Kept now, because close may change errno.
  int err = errno;
  close(fd);
  if (!out_.ok()) {
    *why = out_.error();
  } else if (!good) {
    *why = "cannot read " + made + ": " + std::strerror(err);
  }
  return good && out_.ok();
}

void VideoRecorder::RemoveTemporaries() {
  // Destroying the sink closes the WAV file, which has to happen before its name is removed.
  sound_.reset();
  for (std::string* f : {&video_temp_, &mux_temp_, &sound_temp_}) {
    if (!f->empty()) RemoveTemporary(*f);
    f->clear();
  }
  out_.Abandon();
}

}  // namespace host
