// vecballs: the program on the real clock, in an SDL window with keyboard and sound, its
// console on the terminal it was started from, or on the window's text screen without one.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/program.h"
#include "host/capture/output_file.h"
#include "host/input/scan_codes.h"
#include "host/launch/card_warning.h"
#include "host/launch/data_dir.h"
#include "host/launch/settings.h"
#include "host/launch/values.h"
#include "host/launch/window_options.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "host/process/show_stats.h"
#include "host/process/standard_descriptors.h"
#include "host/run/recording_file.h"
#include "host/run/run_core.h"
#include "host/run/timeline.h"
#include "host/sound/audio_out.h"
#include "host/sound/quiet_stderr.h"
#include "host/window/display_pacing.h"
#include "host/window/frame_log.h"
#include "host/window/window.h"
#include "host/window/window_console.h"
#include "host/window/xray_window.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

// How long the window shows the closing text when no key is pressed.
constexpr std::chrono::milliseconds kClosingTextTime{5000};

// The first vecballs-NNNN.vbr that names nothing yet, not even a dangling link.
std::string FreeRecordingName() {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vecballs-%04d%s", n, host::kRecordingExtension);
    std::error_code ec;
    if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found) {
      return name;
    }
  }
}

// SDL falls back to drivers that draw nowhere; those count only when asked for by name.
bool HaveDisplay(std::string* error) {
  int status;
  {
    host::QuietStderr quiet;
    status = SDL_Init(SDL_INIT_VIDEO);
  }
  if (status != 0) {
    *error = SDL_GetError();
    return false;
  }
  std::string driver = SDL_GetCurrentVideoDriver();
  bool asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if ((driver == "offscreen" || driver == "dummy") && !asked) {
    *error = "only SDL's " + driver + " video driver is available";
    SDL_Quit();
    return false;
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    *error = "SDL finds no screen";
    SDL_Quit();
    return false;
  }
  return true;
}

// Everything the host does while the program runs.
class Host {
 public:
  // `text`: the window's text screen when it holds the dialogue, else nullptr.
  Host(host::RunCore& core, host::Window& window, host::WindowConsole* text,
       host::DisplayPacing& pacing, host::AudioOut* audio)
      : core_(core),
        machine_(core.machine()),
        window_(window),
        text_(text),
        pacing_(pacing),
        audio_(audio),
        xray_(machine_, window) {
    window_.SetEventFilter([this](const SDL_Event& e) { return xray_.TakeEvent(e); });
    window_.SetViewKeyHandler([this](host::HostKey key) {
      if (key == host::HostKey::kSaveRecording) {
        SaveRecording();
      } else if (const std::optional<host::SeekStep> step = StepOf(key)) {
        AskStep(*step);
      } else {
        xray_.OnKey(key);
      }
    });
    xray_.SetTimeline([this] {
      host::xray::TimelineView t;
      t.now = core_.frame_moment();
      t.end = std::max(core_.reached_moment(), core_.timeline().end());
      t.marks = core_.timeline().marks();
      return t;
    });
    xray_.SetSeek([this](pc::Time to) { AskSeek(to); });
    core_.TrackTimeline(host::ShowTimelineState);
    core_.OnRestart([this] { xray_.Restart(); });
    core_.OnFramePassed([this] { xray_.Passed(core_.skip_target()); });
  }

  static std::optional<host::SeekStep> StepOf(host::HostKey key) {
    switch (key) {
      case host::HostKey::kFrameBack:
        return host::SeekStep::kFrameBack;
      case host::HostKey::kFrameForward:
        return host::SeekStep::kFrameForward;
      case host::HostKey::kSeekBack:
        return host::SeekStep::kBack;
      case host::HostKey::kSeekForward:
        return host::SeekStep::kForward;
      case host::HostKey::kSeekStart:
        return host::SeekStep::kStart;
      default:
        return std::nullopt;
    }
  }

  // A seek key of the view; a frame at a time only while paused. Made after the events.
  void AskStep(host::SeekStep step) {
    if (!xray_.is_open()) return;
    const bool frame = step == host::SeekStep::kFrameBack || step == host::SeekStep::kFrameForward;
    if (frame && !xray_.paused()) return;
    if (const std::optional<pc::Time> to = core_.StepTarget(step)) AskSeek(*to);
  }

  void AskSeek(pc::Time to) {
    seek_to_ = to;
    window_.HoldEvents();
  }

  // The seek asked for: the sound fades and goes on from the new moment, the real clock is
  // anchored there. Back, the run starts again from power-on and this does not return.
  void Seek() {
    if (!seek_to_) return;
    const pc::Time to = *seek_to_;
    seek_to_.reset();
    if (audio_) audio_->Cut();
    if (to > machine_.Now()) xray_.LetGo();
    core_.SeekTo(to, [this] {
      pacing_.ReAnchor(machine_.Now());
      if (audio_) audio_->Continue(core_.sound_stream().bytes, core_.sound_stream().channels);
    });
  }

  // F9: the recording of the run up to now, as vecballs-0001.vbr, ... in the current folder.
  void SaveRecording() {
    const std::string name = FreeRecordingName();
    const std::string text = host::WriteRecording(core_.RecordingNow());
    host::OutputFile out;
    if (out.Open(name) && out.Write(text.data(), text.size()) && out.Commit()) {
      std::fprintf(stderr, "vecballs: wrote %s\n", name.c_str());
    } else {
      std::fprintf(stderr, "vecballs: %s\n", out.error().c_str());
    }
  }

  // Ends the run once the terminal was interrupted or the window closed twice; the first
  // close stands for Esc, so the show ends the way it was meant to. While the program's own
  // keyboard handler is not in place (the intro, the ending) it cannot see Esc: a close then
  // ends the run at once, through the program's exit procedures.
  void Poll() {
    if (int signal = host::CaughtSignal()) {
      throw host::HostStop{128 + signal, "vecballs: interrupted"};
    }
    const bool text_shown = text_ && text_->shown();
    if (window_.is_open() &&
        (text_shown ? text_->Pump() : window_.Pump([this](uint8_t b) { core_.QueueKey(b); }))) {
      if (closed_once_ || !core_.keyboard_watch().Look()) throw host::HostStop{0, ""};
      closed_once_ = true;
      core_.QueueKey(host::kScanEsc);
      core_.QueueKey(host::kScanEsc | 0x80);
    }
    window_.set_view_keys(xray_.is_open());
    Seek();
  }

  void OnFrame(const pc::Frame& frame) {
    pacing_.OnFrame(frame);
    if (xray_.OnRetrace([this] { core_.PollAside(); })) pacing_.Resume();
  }

  void OnVideoMode(uint8_t mode) {
    if (mode == 0x13) {
      std::string error;
      if (!window_.Open(&error)) throw host::HostStop{1, "vecballs: " + error};
    } else if (mode == 0x03) {
      xray_.Close();
      std::string error;
      if (!text_ || !text_->in_window()) {
        window_.Close();
      } else if (!text_->Show(&error)) {
        throw host::HostStop{1, "vecballs: " + error};
      }
    }
  }

  void Stop() {
    xray_.Close();
    window_.Close();
    if (!core_.console_at_line_start()) std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  // After the program's end: the closing text stays in the window for a while.
  void ShowClosingText() {
    if (!core_.stopping() && text_ && text_->shown()) text_->WaitForKey(kClosingTextTime);
  }

 private:
  host::RunCore& core_;
  pc::Machine& machine_;
  host::Window& window_;
  host::WindowConsole* text_;
  host::DisplayPacing& pacing_;
  host::AudioOut* audio_;
  bool closed_once_ = false;
  std::optional<pc::Time> seek_to_;
  host::XrayWindow xray_;
};

constexpr const char* kName = "vecballs";

// What a user must know before the show (no sound device, a card the program cannot
// drive): the last lines before the first question, in bold on a terminal.
void Notice(const std::string& line) {
  const bool terminal = isatty(STDERR_FILENO) == 1;
  std::fprintf(stderr, terminal ? "\033[1m%s: %s\033[0m\n" : "%s: %s\n", kName, line.c_str());
}

int Refuse(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", kName, host::VisibleControls(error).c_str());
  return 2;
}

// Everything the command line left open, from the environment.
struct Launch {
  std::optional<host::Recording> replay;
  host::Environment environment;
  host::WindowEnvironment window;
  host::PacingSettings pacing;
  std::optional<pc::BlasterSettings> card;
};

bool CompleteLaunch(host::WindowOptions* options, Launch* launch, std::string* error) {
  launch->environment = host::ReadEnvironment();
  const host::Environment& e = launch->environment;
  if (!host::ReadWindowEnvironment(e, options->scale, &launch->window, error)) return false;
  if (!host::ParsePacingSettings(e.lock ? e.lock->c_str() : nullptr,
                                 e.refresh_hz ? e.refresh_hz->c_str() : nullptr, &launch->pacing,
                                 error)) {
    return false;
  }
  if (!options->replay.empty()) {
    host::Recording& recording = launch->replay.emplace();
    if (!host::LoadRecording(options->replay, &recording, error) ||
        !host::ApplyRecording(recording, options, error)) {
      return false;
    }
  }
  const std::string program_path =
      host::DefaultProgramPath(host::ExecutablePath(), e.data_dir ? e.data_dir->c_str() : nullptr);
  if (!host::CompleteSettings(e, program_path, options, &launch->card, error)) return false;
  if (launch->replay) {
    *error = host::MusicMismatch(*launch->replay, *options->program_path);
    if (!error->empty()) {
      *error = options->replay + ": " + *error;
      return false;
    }
  }
  return true;
}

void PrintFigures(const host::DisplayPacing& pacing, const host::Window& window,
                  const host::AudioOut& audio, pc::Machine& machine) {
  const host::FramePacer& pacer = pacing.pacer();
  std::fprintf(stderr,
               "vecballs: %llu frames through %s%s; %llu skipped as late, %llu late ones "
               "presented; %llu sound bytes dropped; sound latency %.1f ms mean, %.1f ms "
               "at most\n",
               static_cast<unsigned long long>(pacer.frames()), window.presenter_name().c_str(),
               pacing.gave_up_refresh() ? " (stopped waiting for the refresh)" : "",
               static_cast<unsigned long long>(pacer.skipped()),
               static_cast<unsigned long long>(pacer.late_presented()),
               static_cast<unsigned long long>(audio.dropped_bytes()), audio.mean_latency_ms(),
               audio.max_latency_ms());
  pacing.PrintStats(stderr, kName);
  host::PrintShowStats(stderr, kName, machine.vga().display_counts());
}

// The show on the real clock: the window opens when the program sets its graphics mode, or
// at once when its text screen holds the dialogue.
int RunShow(const host::WindowOptions& options, const Launch& launch) {
  std::string error;
  host::AudioOut audio;
  bool have_audio;
  {
    host::QuietStderr quiet;
    have_audio = audio.Open(&error);
  }
  if (!have_audio) Notice(error + "; the show runs silent");
  host::Window window(launch.window.scale, options.fullscreen);
  host::StdConsole terminal_console;
  std::optional<host::PipeConsole> scripted_console;
  std::optional<host::WindowConsole> window_console;
  pc::Console* inner = &terminal_console;
  if (options.answers) {
    inner = &scripted_console.emplace(options.answers);
  } else if (const host::ConsolePlace place =
                 host::ChooseConsolePlace(options.console, host::DescribeInput(STDIN_FILENO));
             place != host::ConsolePlace::kTerminal) {
    inner = &window_console.emplace(window, place);
  }
  // The recording is opened first: a name it cannot have ends the run before the show.
  host::OutputFile record;
  if (!options.record.empty() && !record.Open(options.record)) {
    std::fprintf(stderr, "%s: %s\n", kName, record.error().c_str());
    return 1;
  }
  host::RunSetup setup;
  setup.settings = &options;
  setup.clock = pc::ClockMode::Real;
  setup.program_path = *options.program_path;
  setup.card = launch.card;
  setup.console = inner;
  setup.keep_recording = true;
  setup.replay = launch.replay ? &*launch.replay : nullptr;
  host::RunCore core(setup);
  pc::Machine& machine = core.machine();
  host::DisplayPacing pacing(launch.pacing, machine, window, audio.is_open() ? &audio : nullptr);
  Host host(core, window, window_console ? &*window_console : nullptr, pacing,
            audio.is_open() ? &audio : nullptr);
  std::unique_ptr<host::FrameLog> frame_log;
  if (launch.window.frame_log) {
    frame_log = std::make_unique<host::FrameLog>(*launch.window.frame_log);
    if (!frame_log->ok()) {
      // A FIFO waits for its reader when opened: a signal can end the wait.
      if (const int signal = host::CaughtSignal()) {
        std::fprintf(stderr, "%s: interrupted; %s not written\n", kName,
                     host::VisibleControls(*launch.window.frame_log).c_str());
        return 128 + signal;
      }
      return Refuse(frame_log->error());
    }
  }
  if (audio.is_open()) core.AddSound(&audio);
  core.SetPoll([&host] { host.Poll(); });
  core.OnVideoMode([&host](uint8_t mode) { host.OnVideoMode(mode); });
  core.OnFrame([&host, &frame_log, &core](const pc::Frame& frame) {
    if (frame_log) frame_log->OnFrame(frame, core.print(), core.print_known());
    host.OnFrame(frame);
  });
  core.ArmPollTimer();
  core.RunExitChainOnStop();
  core.OnStop([&host] { host.Stop(); });

  int status = 1;
  // The dialogue's window opens at once.
  if (window_console && window_console->in_window() && !window_console->Show(&error)) {
    std::fprintf(stderr, "vecballs: %s\n", error.c_str());
  } else {
    status = core.Run([] { driver::ProgramMain(); });
    host.ShowClosingText();
  }
  if (record.is_open()) {
    // However the run ended (Esc, the window closed, a signal), the recording says how.
    const std::string text = host::WriteRecording(core.recording());
    if (!record.Write(text.data(), text.size()) || !record.Commit()) {
      std::fprintf(stderr, "%s: %s\n", kName, record.error().c_str());
      if (status == 0) status = 1;
    }
  }
  if (frame_log && !frame_log->Finish()) {
    std::fprintf(stderr, "%s: %s\n", kName, frame_log->error().c_str());
    if (status == 0) status = 1;
  }
  if (launch.window.stats) PrintFigures(pacing, window, audio, machine);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenStandardDescriptors();
  host::WindowOptions options;
  if (std::optional<int> status =
          host::ReadCommandLine(host::WindowCommandLine(&options), argc, argv, options)) {
    return *status;
  }
  Launch launch;
  std::string error;
  if (!CompleteLaunch(&options, &launch, &error)) return Refuse(error);

  // Ctrl+C is the host's, not SDL's: it must reach a line input blocked on the terminal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!HaveDisplay(&error)) {
    std::fprintf(stderr, "vecballs: no display to show the picture on (%s)\n", error.c_str());
    return 1;
  }
  std::string warning = host::UndrivableCardWarning(launch.card);
  if (!warning.empty()) Notice(warning);
  host::CatchInterrupts(kName);
  host::TerminalGuard terminal;
  const int status = RunShow(options, launch);
  terminal.Restore();
  SDL_Quit();
  return status;
}
