/*
 * Runs a program on the virtual clock and captures its sound and frames. The WAV file and the
 * video open before the machine exists, so an output that cannot be opened ends the run before the
 * program starts. Sound and frames then reach the captures through the machine's hooks, while the
 * scripted keys and the time limit are events scheduled on the machine. Once the program is over,
 * the hooks are cleared before the outputs are closed, and an output that fails to close turns a
 * status of 0 into 1.
 */
#include "host/headless.h"

#include <cstdlib>
#include <memory>

#include "host/child_process.h"
#include "host/frame_capture.h"
#include "host/interrupt.h"
#include "host/run.h"
#include "host/show_stats.h"
#include "host/video_recorder.h"
#include "host/wav_sink.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

namespace {

// The card's bytes to two sinks.
class AudioTee : public pc::AudioSink {
 public:
  // Play uses both pointers without a check, so the tee may be hooked up only when both sinks
  // exist.
  AudioTee(pc::AudioSink* a, pc::AudioSink* b) : a_(a), b_(b) {}
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    a_->Play(bytes, count, bytes_per_second, channels, when);
    b_->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  pc::AudioSink* a_;
  pc::AudioSink* b_;
};

std::string SecondsText(pc::Time t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", pc::ToSeconds(t));
  return text;
}

}  // namespace

int RunHeadless(const HeadlessRun& run) {
  const HeadlessOptions& o = *run.options;
  pc::MachineConfig config;
  config.clock = pc::ClockMode::Virtual;
  config.seed = o.seed;
  config.program_path = run.program_path;
  config.args = o.args;
  config.card = run.card;
  config.machine_class = o.machine;

  std::unique_ptr<WavSink> wav;
  if (!o.wav.empty()) {
    wav = std::make_unique<WavSink>(o.wav);
    if (!wav->ok()) {
      std::fprintf(run.messages, "vecballs-headless: %s\n", wav->error().c_str());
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
    // A long recording stopped with Ctrl+C leaves nothing behind.
    CatchInterrupts();
    std::string error;
    if (!video->Open(&error)) {
      std::fprintf(run.messages, "vecballs-headless: %s\n", error.c_str());
      return 1;
    }
  }

  pc::Machine machine(config);
  pc::HostHooks& hooks = machine.hooks;
  hooks.console = run.console;
  pc::AudioSink* wav_sink = wav.get();
  // The tee, the gap watch and the capture are declared after the machine and so are destroyed
  // before it; clearing the hooks after the run keeps the machine from holding pointers to them.
  // The tee is built even if a sink is null, but hooked up only with both; a single sink is hooked
  // up directly.
  AudioTee both(wav_sink, video.get());
  hooks.sound = wav_sink && video ? &both : video ? video.get() : wav_sink;
  // The watch is given the sink chosen above, so it must be built before it takes that sink's
  // place in the hook.
  SoundGapWatch gaps(hooks.sound);
  if (o.stats) hooks.sound = &gaps;
  FrameCapture capture(o.shots, o.shots_dir);
  const bool shots = !o.shots.empty() || !o.shots_dir.empty();
  if (shots || video) {
    pc::Vga& vga = machine.vga();
    hooks.frame_shown = [&capture, &video, &vga, &o, shots](const pc::Frame& frame) {
      if (shots) capture.OnFrame(frame);
      if (video) {
        // SIGINT is signal 2, so Ctrl+C gives status 130.
        if (int signal = CaughtSignal()) {
          throw HostStop{128 + signal,
                         "vecballs-headless: interrupted; " + o.video + " not written"};
        }
        // The timing is read anew for each frame, since the program may change the video mode. The
        // cast widens the product to 64 bits: 800 dots by 449 lines is 359200 dots a frame.
        VideoTiming timing{vga.DotClockHz(),
                           static_cast<int64_t>(vga.DotsPerLine()) * vga.LinesPerFrame()};
        video->OnFrame(frame, timing);
      }
    };
  }
  pc::Keyboard& keyboard = machine.keyboard();
  for (const ScriptedKey& key : o.keys) {
    // The code is copied because the events run after this loop has ended.
    uint8_t code = key.make_code;
    machine.Schedule(key.at, [&keyboard, code] { keyboard.Press(code); });
    machine.Schedule(key.at + kKeyHold, [&keyboard, code] { keyboard.Release(code); });
  }
  pc::Time limit = o.limit;
  machine.Schedule(limit, [limit] {
    throw HostStop{kLimitStatus, "vecballs-headless: the program had not ended by virtual second " +
                                     SecondsText(limit) + "; giving up"};
  });

  std::fflush(stdout);
  int status = RunProgram(run.program, {}, run.messages);
  // The program may have stopped anywhere: no callback may run while the outputs close.
  hooks = {};

  if (wav && !wav->Close()) {
    std::fprintf(run.messages, "vecballs-headless: %s\n", wav->error().c_str());
    if (status == 0) status = 1;
  }
  // Looked at again here because a signal can arrive after the last frame was shown.
  if (video && CaughtSignal()) {
    video->Abandon();
  } else if (video) {
    std::string error;
    if (!video->Finish(&error)) {
      if (!error.empty()) std::fprintf(run.messages, "vecballs-headless: %s\n", error.c_str());
      if (status == 0) status = 1;
    }
  }
  if (o.stats) {
    PrintShowStats(run.messages, "vecballs-headless", machine.vga().display_counts());
    PrintSoundGaps(run.messages, "vecballs-headless", gaps);
  }
  // Shots that never got a frame are reported but leave the status as it is.
  for (const ScheduledShot& shot : capture.pending()) {
    std::fprintf(run.messages,
                 "vecballs-headless: no frame was shown at or after %s s; %s not written\n",
                 SecondsText(shot.at).c_str(), shot.file.c_str());
  }
  return status;
}

}  // namespace host
