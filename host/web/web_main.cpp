// vecballs in a web page: the program on the real clock, its picture on the page's canvas,
// its sound through an AudioWorklet, its dialogue in the page's text panel.
//
// The program is written as a DOS program that never returns to its caller until it ends,
// and it waits for the hardware by polling it. A browser page may not block, so the model's
// one waiting place (the real clock's sleep) hands the page its turn: the program's stack
// is unwound and later rewound around the wait by Asyncify, and the page draws, plays and
// takes keys meanwhile. Everything else runs exactly as in the native front ends.
//
// With --hash the same build runs the show on the virtual clock instead (in Node), printing
// the fingerprints that vecballs-headless --hash prints for the same options, so the two
// builds can be compared.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/inspect.h"
#include "driver/program.h"
#include "host/capture/run_hash.h"
#include "host/headless/headless_options.h"
#include "host/launch/card_warning.h"
#include "host/launch/module_signature.h"
#include "host/launch/settings.h"
#include "host/process/host_console.h"
#include "host/run/recording_file.h"
#include "host/run/run_core.h"
#include "host/run/timeline.h"
#include "host/web/web_host.h"
#include "host/web/web_pacing.h"
#include "host/web/web_xray.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

// Beside the program, the music file: the page writes vecballs.MOD (or the module the user
// gave it) here before the program starts.
constexpr const char* kProgramPath = "/vecballs.EXE";
constexpr const char* kMusicPath = "/vecballs.MOD";

// The page passes each of its address's settings as one option and its value, before "--":
// the first that is refused on its own is the one a message is about, so that the page can
// name the setting as its visitor typed it.
std::string RefusedOption(const std::vector<std::string>& args) {
  for (size_t i = 0; i + 1 < args.size() && args[i] != "--"; i += 2) {
    if (!host::ParseHeadlessArgs({args[i], args[i + 1]}).error.empty()) return args[i];
  }
  return "";
}

// The same steps as vecballs-headless --hash: the polls, the scripted keys and the limit on
// the virtual clock, the fingerprints on standard output.
int RunVirtual(const host::HeadlessOptions& o, const std::optional<pc::BlasterSettings>& card,
               const host::Recording* replay) {
  // A replay's answers are the recording's, echoed as --answers are.
  host::PipeConsole console(replay ? std::optional<std::string>("") : o.answers);
  host::RunSetup setup;
  setup.settings = &o;
  setup.clock = pc::ClockMode::Virtual;
  setup.program_path = *o.program_path;
  setup.card = card;
  setup.console = &console;
  setup.replay = replay;
  host::RunCore core(setup);
  host::RunHash hash(stdout);
  core.AddSound(&hash);
  core.OnFrame([&hash](const pc::Frame& frame) { hash.OnFrame(frame); });
  core.ScheduleKeys(o.keys, [](const std::string& line) {
    std::fprintf(stderr, "vecballs: %s\n", line.c_str());
  });
  core.ArmPollTimer();
  core.SetLimit(o.limit, "vecballs: the program had not ended by virtual second " +
                             host::SecondsText(o.limit) + "; giving up");
  if (!o.seeks.empty()) core.ScheduleSeeks(o.seeks);
  const int status = core.Run([] { driver::ProgramMain(); });
  hash.Finish();
  if (replay && !core.difference().empty()) {
    std::fprintf(stderr, "vecballs: %s: %s\n", o.replay.c_str(), core.difference().c_str());
    return 3;
  }
  return status;
}

int RunPage(const host::HeadlessOptions& o, const std::optional<pc::BlasterSettings>& card,
            const host::Recording* replay) {
  host::web::PanelConsole console;
  host::RunSetup setup;
  setup.settings = &o;
  setup.clock = pc::ClockMode::Real;
  setup.program_path = *o.program_path;
  setup.card = card;
  setup.console = &console;
  setup.keep_recording = true;
  setup.replay = replay;
  host::RunCore core(setup);
  pc::Machine& machine = core.machine();
  host::web::PageAudio audio;
  host::web::PagePicture picture;
  core.AddSound(&audio);
  core.ScheduleKeys(o.keys, [](const std::string& line) {
    std::fprintf(stderr, "vecballs: %s\n", line.c_str());
    host::web::ShowWarning(line);
  });
  // The one place the model waits: the page gets its turn (drawing, sound, input) instead;
  // while the page's animation frames drive the program, once a frame.
  host::web::PagePacing pacing(machine);
  host::web::PageXray xray([&core] {
    host::xray::TimelineView t;
    t.now = core.frame_moment();
    t.end = std::max(core.reached_moment(), core.timeline().end());
    t.marks = core.timeline().marks();
    return t;
  });
  core.TrackTimeline(host::ShowTimelineState);
  core.OnRestart([&xray] { xray.Restart(); });
  core.OnFramePassed([&] { xray.Passed(machine, core.skip_target()); });
  // A seek the view asked for: the sound fades and goes on from the new moment. Back, the
  // run starts again from power-on, and this does not return.
  auto seek = [&](const host::web::SeekAsked& asked) {
    std::optional<pc::Time> to;
    if (asked.kind == host::web::SeekAsked::kTimeline) {
      to = xray.TimelineMoment(asked.value);
    } else if (asked.kind == host::web::SeekAsked::kStep) {
      const auto step = static_cast<host::SeekStep>(asked.value);
      const bool frame =
          step == host::SeekStep::kFrameBack || step == host::SeekStep::kFrameForward;
      if (!frame || xray.paused()) to = core.StepTarget(step);
    }
    if (!to) return;
    audio.Cut();
    if (*to > machine.Now()) xray.LetGo();
    core.SeekTo(*to, [&] {
      pacing.Resume();
      const host::RunCore::SoundStream& s = core.sound_stream();
      audio.Continue(s.bytes, s.bytes_per_second, s.channels);
    });
  };
  // Keys, a stop and a seek reach the program where it waits and where it shows a frame, so
  // that they arrive on the program's own stack, between two of its accesses. A seek comes
  // before the keys, which then go to the run from the new moment.
  core.SetPoll([&] {
    if (host::web::StopRequested()) throw host::HostStop{0, ""};
    seek(host::web::TakeSeek());
    host::web::PumpKeys([&core](uint8_t b) { core.QueueKey(b); });
    if (host::web::RecordingWanted()) {
      host::web::DeliverRecording(host::WriteRecording(core.RecordingNow()), false);
    }
  });
  core.OnSleep([&](pc::Time how_long) {
    // On the way to a link's moment the page waits for nothing.
    if (core.skipping()) {
      core.PollAside();
      return;
    }
    if (pacing.ShouldYield()) {
      host::web::Wait(static_cast<double>(how_long) / 1e6);
      pacing.Woke();
    }
    core.PollAside();
  });
  core.OnFrame([&](const pc::Frame& frame) {
    picture.Show(frame, machine.vga().FramePeriod());
    pacing.FrameShown();
    xray.OnRetrace(machine, [&core] { core.PollAside(); });
  });
  bool irq_looked_at = false;
  core.OnVideoMode([&](uint8_t mode) {
    host::web::VideoModeChanged(mode);
    // The dialogue is over once the picture's mode is set: the answered line is known.
    const driver::ShowFigures show = driver::InspectShow();
    if (irq_looked_at || !show.music) return;
    irq_looked_at = true;
    std::string warning = host::AnsweredIrqWarning(card, show.sound_irq);
    if (!warning.empty()) host::web::ShowWarning(warning);
  });
  core.ArmPollTimer();
  core.RunExitChainOnStop();
  if (o.open_at) core.SkipTo(*o.open_at, [] { host::web::RecordingReached(); });
  const int status = core.Run([] { driver::ProgramMain(); });
  host::web::DeliverRecording(host::WriteRecording(core.recording()), true);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::HeadlessParse parse = host::ParseHeadlessArgs({argv + 1, argv + argc});
  host::HeadlessOptions& o = parse.options;
  std::string error = parse.error;
  std::string refused = error.empty() ? "" : RefusedOption({argv + 1, argv + argc});
  if (error.empty() && (!o.shots.empty() || !o.shots_dir.empty() || !o.wav.empty() ||
                        !o.video.empty() || !o.record.empty() || o.help)) {
    error =
        "the page has no files to write: --shot, --shots, --wav, --video, --record and --help "
        "are vecballs-headless's";
  }
  // A recording (the page writes the one it opens into its files) runs with the page's own
  // argument 0: the music file beside it is checked against the recorded one.
  host::Recording recording;
  if (error.empty() && !o.replay.empty()) {
    o.program_path = kProgramPath;
    if (!o.keys.empty()) {
      error = "--replay takes its keys from the recording; --key cannot be given with it";
    } else if (host::LoadRecording(o.replay, &recording, &error) &&
               host::ApplyRecording(recording, &o, &error)) {
      error = host::MusicMismatch(recording, kProgramPath);
    }
    if (!error.empty()) refused = "--replay";
  }
  const host::Recording* replay = o.replay.empty() ? nullptr : &recording;
  std::optional<pc::BlasterSettings> card;
  if (error.empty()) {
    if (!host::CompleteSettings(host::ReadEnvironment(), kProgramPath, &o, &card, &error)) {
      // The page has no environment: the card is the one setting left to refuse here.
      if (o.blaster) refused = "--blaster";
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "vecballs: %s\n", error.c_str());
    if (!o.hash) {
      host::web::ShowError(refused, error);
      host::web::Ended(2);
    }
    return 2;
  }
  std::string warning = host::UndrivableCardWarning(card);
  if (!warning.empty()) {
    std::fprintf(stderr, "vecballs: %s\n", warning.c_str());
    if (!o.hash) host::web::ShowWarning(warning);
  }
  if (!o.hash) {
    std::string many = host::ManyChannelWarning(kMusicPath, "the music file");
    if (!many.empty()) host::web::ShowWarning(many);
  }
  if (o.hash) return RunVirtual(o, card, replay);
  int status = RunPage(o, card, replay);
  std::fflush(stdout);
  host::web::Ended(status);
  return status;
}
