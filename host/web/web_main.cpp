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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/state.h"
#include "host/capture/run_hash.h"
#include "host/headless/headless.h"
#include "host/launch/card_warning.h"
#include "host/launch/module_signature.h"
#include "host/launch/options.h"
#include "host/launch/scripted_run.h"
#include "host/launch/settings.h"
#include "host/process/host_console.h"
#include "host/process/run.h"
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

int RunVirtual(const host::HeadlessOptions& o, const std::optional<pc::BlasterSettings>& card) {
  host::PipeConsole console(o.answers);
  pc::MachineConfig config = host::ScriptedConfig(o, pc::ClockMode::Virtual, *o.program_path, card);
  host::RunHash hash(stdout);
  pc::HostHooks hooks;
  hooks.console = &console;
  hooks.sound = &hash;
  pc::Machine machine(config, hooks);
  host::KeyboardWatch watch(machine);
  machine.hooks.frame_shown = [&hash, &watch](const pc::Frame& frame) {
    watch.Look();
    hash.OnFrame(frame);
  };
  host::ScheduleKeys(machine, o.keys, &watch, [](const std::string& line) {
    std::fprintf(stderr, "vecballs: %s\n", line.c_str());
  });
  machine.Schedule(o.limit, [] { throw host::HostStop{host::kLimitStatus, "no end in time"}; });
  int status = host::RunProgram([] { driver::ProgramMain(); });
  machine.hooks = {};
  hash.Finish();
  return status;
}

int RunPage(const host::HeadlessOptions& o, const std::optional<pc::BlasterSettings>& card) {
  host::web::PanelConsole console;
  pc::MachineConfig config = host::ScriptedConfig(o, pc::ClockMode::Real, *o.program_path, card);
  pc::Machine machine(config);
  host::web::PageAudio audio;
  host::web::PagePicture picture;
  pc::HostHooks& hooks = machine.hooks;
  hooks.console = &console;
  hooks.sound = &audio;

  bool stopping = false;
  pc::Keyboard& keyboard = machine.keyboard();
  host::KeyboardWatch watch(machine);
  host::ScheduleKeys(machine, o.keys, &watch, [](const std::string& line) {
    std::fprintf(stderr, "vecballs: %s\n", line.c_str());
    host::web::ShowWarning(line);
  });
  // Keys and a stop reach the program where it waits and where it shows a frame, so that
  // they arrive on the program's own stack, between two of its accesses.
  auto poll = [&] {
    if (stopping) return;
    if (host::web::StopRequested()) throw host::HostStop{0, ""};
    watch.Look();
    host::web::PumpKeys(keyboard);
  };
  // The one place the model waits: the page gets its turn (drawing, sound, input) instead;
  // while the page's animation frames drive the program, once a frame.
  host::web::PagePacing pacing(machine);
  hooks.sleep = [&](pc::Time how_long) {
    if (pacing.ShouldYield()) {
      host::web::Wait(static_cast<double>(how_long) / 1e6);
      pacing.Woke();
    }
    poll();
  };
  host::web::PageXray xray;
  hooks.frame_shown = [&](const pc::Frame& frame) {
    if (stopping) return;
    picture.Show(frame, machine.vga().FramePeriod());
    pacing.FrameShown();
    poll();
    xray.OnRetrace(machine, poll);
  };
  bool irq_looked_at = false;
  hooks.video_mode_changed = [&](uint8_t mode) {
    host::web::VideoModeChanged(mode);
    // The dialogue is over once the picture's mode is set: the answered line is known.
    if (irq_looked_at || !driver::MusicEnabled) return;
    irq_looked_at = true;
    std::string warning = host::AnsweredIrqWarning(card, driver::SoundIrq);
    if (!warning.empty()) host::web::ShowWarning(warning);
  };

  host::RunOptions run;
  run.exit_chain_on_stop = true;
  run.on_stop = [&] { stopping = true; };
  int status = host::RunProgram([] { driver::ProgramMain(); }, run);
  machine.hooks = {};
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::HeadlessParse parse = host::ParseHeadlessArgs({argv + 1, argv + argc});
  host::HeadlessOptions& o = parse.options;
  std::string error = parse.error;
  std::string refused = error.empty() ? "" : RefusedOption({argv + 1, argv + argc});
  if (error.empty() &&
      (!o.shots.empty() || !o.shots_dir.empty() || !o.wav.empty() || !o.video.empty() || o.help)) {
    error =
        "the page has no files to write: --shot, --shots, --wav, --video and --help are "
        "vecballs-headless's";
  }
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
  if (o.hash) return RunVirtual(o, card);
  int status = RunPage(o, card);
  std::fflush(stdout);
  host::web::Ended(status);
  return status;
}
