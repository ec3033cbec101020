#include "host/headless/headless.h"

#include <cstdlib>
#include <memory>

#include "host/capture/child_process.h"
#include "host/capture/frame_capture.h"
#include "host/capture/output_file.h"
#include "host/capture/run_hash.h"
#include "host/capture/video_recorder.h"
#include "host/capture/wav_sink.h"
#include "host/launch/card_warning.h"
#include "host/launch/scripted_run.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "host/process/show_stats.h"
#include "host/xray/xray_shots.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

namespace {

constexpr const char* kPrefix = "vecballs-headless: ";
// How often a run looks for a caught signal, in virtual time.
constexpr pc::Time kPollPeriod = pc::Milliseconds(100);

// The card's bytes to the WAV file and the video, whichever there are; the first failure of
// the WAV file (a write error, the format's size limit) and an interrupt end the run there.
class AudioTee : public pc::AudioSink {
 public:
  AudioTee(WavSink* wav, pc::AudioSink* video, std::function<void()> poll)
      : wav_(wav), video_(video), poll_(std::move(poll)) {}
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    poll_();
    if (wav_) {
      wav_->Play(bytes, count, bytes_per_second, channels, when);
      if (!wav_->ok()) {
        poll_();  // a write cut short by a signal is the signal's
        throw HostStop{1, kPrefix + wav_->error()};
      }
    }
    if (video_) video_->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  WavSink* wav_;
  pc::AudioSink* video_;
  std::function<void()> poll_;
};

std::string SecondsText(pc::Time t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", pc::ToSeconds(t));
  return text;
}

}  // namespace

int RunHeadless(const HeadlessRun& run) {
  const HeadlessOptions& o = *run.options;
  pc::MachineConfig config = ScriptedConfig(o, pc::ClockMode::Virtual, run.program_path, run.card);

  std::string warning = UndrivableCardWarning(run.card);
  if (!warning.empty()) std::fprintf(run.messages, "%s%s\n", kPrefix, warning.c_str());

  std::unique_ptr<WavSink> wav;
  if (!o.wav.empty()) {
    wav = std::make_unique<WavSink>(o.wav);
    if (!wav->ok()) {
      // A FIFO waits for its reader when opened: a signal can end the wait.
      if (int signal = CaughtSignal()) {
        std::fprintf(run.messages, "%sinterrupted; %s not written\n", kPrefix, o.wav.c_str());
        return 128 + signal;
      }
      std::fprintf(run.messages, "%s%s\n", kPrefix, wav->error().c_str());
      return 1;
    }
  }

  std::unique_ptr<VideoRecorder> video;
  if (!o.video.empty()) {
    std::string ffmpeg = FindOnPath("ffmpeg", std::getenv("PATH"));
    if (ffmpeg.empty()) {
      std::fprintf(run.messages,
                   "vecballs-headless: --video needs the ffmpeg program, and there is none on "
                   "PATH\n");
      return 2;
    }
    video = std::make_unique<VideoRecorder>(o.video, ffmpeg, run.messages);
    std::string error;
    if (!video->Open(&error)) {
      std::fprintf(run.messages, "vecballs-headless: %s\n", error.c_str());
      return 1;
    }
  }

  FrameCapture capture(o.shots, o.shots_dir);
  xray::Shots xrays(o.xrays, o.xray_dir);
  // A signal caught (see host/process/interrupt.h) ends the run at the next frame, sound block or
  // console access: the WAV file is completed with what was played so far, every other
  // unfinished output removed.
  auto poll = [&capture, &xrays, &wav, &o] {
    int signal = CaughtSignal();
    if (!signal) return;
    std::string lost;
    for (const std::string& path : UnfinishedOutputs()) {
      if (wav && wav->ok() && path == o.wav) continue;
      lost += (lost.empty() ? "" : ", ") + path;
    }
    for (const ScheduledShot& shot : capture.pending()) {
      lost += (lost.empty() ? "" : ", ") + shot.file;
    }
    for (const ScheduledShot& shot : xrays.pending()) {
      lost += (lost.empty() ? "" : ", ") + shot.file;
    }
    std::string message = kPrefix + std::string("interrupted");
    if (!lost.empty()) message += "; " + lost + " not written";
    if (wav && wav->ok()) message += "; " + o.wav + " holds the sound up to here";
    if (!o.shots_dir.empty()) {
      message += "; " + o.shots_dir + " holds " + std::to_string(capture.series_written()) +
                 " complete frames";
    }
    throw HostStop{128 + signal, message};
  };
  PollingConsole console(*run.console, poll);

  pc::Machine machine(config);
  pc::HostHooks& hooks = machine.hooks;
  hooks.console = &console;
  AudioTee audio(wav.get(), video.get(), poll);
  if (wav || video) hooks.sound = &audio;
  SoundGapWatch gaps(hooks.sound);
  if (o.stats) hooks.sound = &gaps;
  std::unique_ptr<RunHash> hash;
  if (o.hash) {
    hash = std::make_unique<RunHash>(stdout, hooks.sound);
    hooks.sound = hash.get();
  }
  const bool shots = !o.shots.empty() || !o.shots_dir.empty();
  if (shots || video || hash || xrays.active()) {
    pc::Vga& vga = machine.vga();
    hooks.frame_shown = [&capture, &video, &hash, &vga, &poll, &xrays, &machine,
                         shots](const pc::Frame& frame) {
      poll();
      if (hash) hash->OnFrame(frame);
      if (shots) capture.OnFrame(frame);
      if (xrays.active()) xrays.OnRetrace(machine);
      if (video) {
        VideoTiming timing{vga.DotClockHz(),
                           static_cast<int64_t>(vga.DotsPerLine()) * vga.LinesPerFrame()};
        video->OnFrame(frame, timing);
      }
    };
  }
  ScheduleKeys(machine, o.keys);
  // Also where neither frames nor sound nor text pass by.
  std::function<void(pc::Time)> arm_poll = [&machine, &poll, &arm_poll](pc::Time at) {
    machine.Schedule(at, [&poll, &arm_poll, at] {
      arm_poll(at + kPollPeriod);
      poll();
    });
  };
  arm_poll(kPollPeriod);
  pc::Time limit = o.limit;
  machine.Schedule(limit, [limit] {
    throw HostStop{kLimitStatus, "vecballs-headless: the program had not ended by virtual second " +
                                     SecondsText(limit) + "; giving up"};
  });

  std::fflush(stdout);
  int status = RunProgram(run.program, {}, run.messages);
  // The program may have stopped anywhere: no callback may run while the outputs close.
  hooks = {};
  if (hash) hash->Finish();

  if (wav && !wav->ok()) {
    wav->Abandon();  // said when it failed
  } else if (wav && !wav->Close()) {
    std::fprintf(run.messages, "%s%s\n", kPrefix, wav->error().c_str());
    if (status == 0) status = 1;
  }
  if (video && CaughtSignal()) {
    video->Abandon();
  } else if (video) {
    std::string error;
    if (!video->Finish(&error)) {
      if (!error.empty()) std::fprintf(run.messages, "vecballs-headless: %s\n", error.c_str());
      if (status == 0) status = 1;
    }
  }
  if (CaughtSignal()) return status;
  if (o.stats) {
    PrintShowStats(run.messages, "vecballs-headless", machine.vga().display_counts());
    PrintSoundGaps(run.messages, "vecballs-headless", gaps);
  }
  for (const ScheduledShot& shot : capture.pending()) {
    std::fprintf(run.messages,
                 "vecballs-headless: no frame was shown at or after %s s; %s not written\n",
                 SecondsText(shot.at).c_str(), shot.file.c_str());
  }
  for (const ScheduledShot& shot : xrays.pending()) {
    std::fprintf(run.messages,
                 "vecballs-headless: no retrace came at or after %s s; %s not written\n",
                 SecondsText(shot.at).c_str(), shot.file.c_str());
  }
  return status;
}

}  // namespace host
