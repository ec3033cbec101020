#include "host/headless.h"

#include <memory>

#include "host/frame_capture.h"
#include "host/run.h"
#include "pc/machine.h"
#include "pc/vga.h"
#if __has_include("pc/wav_sink.h")
#include "pc/wav_sink.h"
#define VECBALLS_HAVE_WAV_SINK 1
#endif

namespace host {

namespace {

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
  config.console = run.console;

#ifdef VECBALLS_HAVE_WAV_SINK
  std::unique_ptr<pc::WavSink> wav;
  if (!o.wav.empty()) {
    wav = std::make_unique<pc::WavSink>(o.wav);
    if (!wav->ok()) {
      std::fprintf(run.messages, "vecballs-headless: %s\n", wav->error().c_str());
      return 1;
    }
  }
#else
  if (!o.wav.empty()) {
    std::fprintf(run.messages, "vecballs-headless: sound capture is not in this build\n");
    return 2;
  }
#endif

  pc::Machine machine(config);
#ifdef VECBALLS_HAVE_WAV_SINK
  machine.audio_sink = wav.get();
#endif
  FrameCapture capture(o.shots, o.shots_dir);
  if (!o.shots.empty() || !o.shots_dir.empty()) {
    machine.vga().on_frame = [&capture](const pc::Frame& frame) { capture.OnFrame(frame); };
  }
  pc::Keyboard& keyboard = machine.keyboard();
  for (const ScriptedKey& key : o.keys) {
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
  machine.vga().on_frame = nullptr;
  machine.audio_sink = nullptr;

#ifdef VECBALLS_HAVE_WAV_SINK
  if (wav && !wav->Close()) {
    std::fprintf(run.messages, "vecballs-headless: %s\n", wav->error().c_str());
    if (status == 0) status = 1;
  }
#endif
  for (const ScheduledShot& shot : capture.pending()) {
    std::fprintf(run.messages,
                 "vecballs-headless: no frame was shown at or after %s s; %s not written\n",
                 SecondsText(shot.at).c_str(), shot.file.c_str());
  }
  return status;
}

}  // namespace host
