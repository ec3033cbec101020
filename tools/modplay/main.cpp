// modplay FILE... [--out FILE.wav] [--seconds S] [--blaster SPEC] [--loop] [--shuffle] [--trace]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/capture/output_checks.h"
#include "host/capture/output_file.h"
#include "host/capture/wav_sink.h"
#include "host/launch/card_warning.h"
#include "host/launch/module_signature.h"
#include "host/launch/settings.h"
#include "host/launch/values.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "host/process/standard_descriptors.h"
#include "player/module.h"
#include "tools/modplay/module_file.h"
#include "tools/modplay/options.h"
#include "tools/modplay/play_file.h"
#include "tools/modplay/session.h"
#include "tools/modplay/song_map.h"
#include "tools/modplay/status_line.h"
#include "tools/modplay/terminal_keys.h"
#include "tools/modplay/volume_sink.h"
#ifdef MODPLAY_HAVE_SDL
#include "host/sound/audio_out.h"
#include "host/sound/quiet_stderr.h"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = modplay::kSinkError;

// The player's messages go to the terminal, which its text-mode switch does not clear.
class ToolConsole : public host::StdConsole {
 public:
  void Clear() override {}
};

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "modplay: %s\n", host::VisibleControls(message).c_str());
  return code;
}

// The card plays stereo on a Sound Blaster Pro (types 2 and 4), mono elsewhere.
int CardChannels(const std::optional<pc::BlasterSettings>& card) {
  return card && (card->type == 2 || card->type == 4) ? 2 : 1;
}

// Standard output carries the trace: what did not arrive there is an error too.
int Finish(int status) {
  std::string error;
  if (!host::StdoutWritten(&error)) {
    std::fprintf(stderr, "modplay: %s\n", error.c_str());
    if (status == 0) status = 1;
  }
  return status;
}

// What the keys ask of the play, gathered once a frame.
struct Controls {
  enum class End { kNone, kQuit, kNext, kPrevious };
  modplay::TerminalKeys* keys = nullptr;
  modplay::StatusLine* status = nullptr;
  modplay::VolumeSink* volume = nullptr;  // null until the sound device is open
  bool looping = false;
  bool paused = false;
  int seek = 0;
  End end = End::kNone;

  void Show() {
    if (!status) return;
    std::vector<std::string> parts;
    if (volume) parts.push_back(std::to_string(volume->percent()).append("% volume"));
    if (looping) parts.emplace_back("loop");
    if (paused) parts.emplace_back("paused");
    std::string extra;
    for (const std::string& part : parts) extra.append(extra.empty() ? "" : "  ").append(part);
    status->SetExtra(extra);
  }

  void Apply(modplay::Key key) {
    switch (key) {
      case modplay::Key::kPause:
        paused = !paused;
        break;
      case modplay::Key::kQuit:
        end = End::kQuit;
        break;
      case modplay::Key::kPrevOrder:
        --seek;
        break;
      case modplay::Key::kNextOrder:
        ++seek;
        break;
      case modplay::Key::kVolumeUp:
        if (volume) volume->Change(1);
        break;
      case modplay::Key::kVolumeDown:
        if (volume) volume->Change(-1);
        break;
      case modplay::Key::kToggleLoop:
        looping = !looping;
        break;
      case modplay::Key::kNextFile:
        end = End::kNext;
        break;
      case modplay::Key::kPrevFile:
        end = End::kPrevious;
        break;
    }
    Show();
  }

  // The keys typed since the last frame; while paused, the play waits here (the modelled
  // PC's clock with it) for the key that goes on.
  void Poll() {
    if (!keys || !keys->active()) return;
    for (modplay::Key key : keys->Read()) Apply(key);
    while (paused && end == End::kNone && host::CaughtSignal() == 0) {
      for (modplay::Key key : keys->Read(50)) Apply(key);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  host::OpenStandardDescriptors();
  const modplay::Parse parse = modplay::ParseArgs({argv + 1, argv + argc});
  const modplay::Options& options = parse.options;
  {
    modplay::Options unused;  // the table again, for its messages and texts
    const host::CommandLine line = modplay::ModplayCommandLine(&unused);
    if (!parse.error.empty()) return host::RefuseCommandLine(line, parse.error);
    if (const std::optional<int> answered =
            host::AnswerInfoOptions(line, options.help, options.version, options.completion)) {
      return *answered;
    }
  }

  modplay::Session session;
  session.seconds = options.seconds;
  // The card and the machine as every front end chooses them (the program path is not used).
  modplay::Options settings = options;
  std::string error;
  if (!host::CompleteSettings(host::ReadEnvironment(), "", &settings, &session.card, &error)) {
    return Fail(kUsageError, error);
  }
  session.machine = settings.machine;
  if (!options.out.empty() && options.seconds) {
    const int channels = CardChannels(session.card);
    const double most =
        std::floor(static_cast<double>(host::kWavMaxData) / (modplay::kRate * channels));
    if (*options.seconds > most) {
      char text[160];
      std::snprintf(
          text, sizeof text,
          "--seconds %.15g is more than a WAV file holds: at most %.0f seconds at %d Hz %s",
          *options.seconds, most, modplay::kRate, channels == 2 ? "stereo" : "mono");
      return Fail(kUsageError, text);
    }
  }
  std::string warning = host::UndrivableCardWarning(session.card);
  if (!warning.empty()) std::fprintf(stderr, "modplay: %s\n", warning.c_str());

  std::vector<std::string> files = options.modules;
  if (options.shuffle)
    std::shuffle(files.begin(), files.end(), std::mt19937(std::random_device{}()));

  // Ctrl+C, SIGTERM and SIGHUP end the play at the next frame.
  host::CatchInterrupts("modplay");
  // The trace's reader may stop reading (| head): the play ends with the WAV file complete.
  host::CatchBrokenPipe();
  // The terminal's settings for every way out, when the keys may change them: a process in
  // the background may not set them, not even back to what they were.
  std::optional<host::TerminalGuard> terminal;
  if (modplay::Foreground()) terminal.emplace();
  ToolConsole console;
  session.console = &console;
  if (options.trace) session.trace = stdout;
  // Played as it is heard, the trace is read as it comes (| grep): a line at a time.
  if (options.trace && options.out.empty()) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // On a terminal, unless the trace or the sound goes there, what players show as they play.
  std::unique_ptr<modplay::StatusLine> status;
  if (!options.trace && (options.out.empty() || !host::IsStandardOutput(options.out)) &&
      isatty(STDOUT_FILENO)) {
    status = std::make_unique<modplay::StatusLine>(stdout);
  }
  modplay::TerminalKeys keys;
  Controls controls;
  controls.keys = &keys;
  controls.status = status.get();
  controls.looping = options.loop;

  std::unique_ptr<host::WavSink> wav;
#ifdef MODPLAY_HAVE_SDL
  std::unique_ptr<host::AudioOut> speaker;
#endif
  std::unique_ptr<modplay::VolumeSink> volume;
  // Opened once, for the first file that loads; the files after it play into it too.
  if (!options.out.empty()) {
    session.open_sink = [&wav, &options](std::string* why) -> pc::AudioSink* {
      if (!wav) wav = std::make_unique<host::WavSink>(options.out);
      if (wav->ok()) return wav.get();
      *why = wav->error();
      return nullptr;
    };
  } else {
#ifdef MODPLAY_HAVE_SDL
    session.clock = pc::ClockMode::Real;
    session.open_sink = [&speaker, &volume, &controls](std::string* why) -> pc::AudioSink* {
      if (volume) return volume.get();
      speaker = std::make_unique<host::AudioOut>();
      bool open;
      {
        // The sound library's chatter while it probes for devices stays off the terminal.
        host::QuietStderr quiet;
        open = speaker->Open(why);
      }
      if (!open) {
        *why += " (use --out FILE.wav)";
        return nullptr;
      }
      volume = std::make_unique<modplay::VolumeSink>(speaker.get());
      controls.volume = volume.get();
      return volume.get();
    };
#else
    return Fail(kUsageError, "built without SDL2: --out FILE.wav is required");
#endif
  }

  // The first failure of the WAV file (a write error, the format's size limit) ends the play.
  session.should_stop = [&wav, &controls] {
    controls.Poll();
    return host::CaughtSignal() != 0 || (wav && !wav->ok()) || controls.end != Controls::End::kNone;
  };
  session.seek = [&controls] { return std::exchange(controls.seek, 0); };
  session.looping = [&controls] { return controls.looping; };

  int exit_status = 0;
  auto failed = [&exit_status](int code) {
    if (exit_status == 0) exit_status = code;
  };
  double seconds_played = 0;
  uint64_t bytes_played = 0;
  bool all_to_the_end = true;
  std::optional<modplay::PlayFile> input;  // standard input, read once
  for (size_t i = 0; i < files.size();) {
    const std::string& file = files[i];
    controls.end = Controls::End::kNone;
    controls.seek = 0;
    // Judged by the tool before the player's loader is asked (which would wait on a FIFO,
    // and names no file): one line, and the next file plays.
    std::string refusal;
    int refused = 0;
    std::optional<modplay::PlayFile> opened;
    const modplay::PlayFile* play = nullptr;
    if (file == "-" && input) {
      play = &*input;
    } else {
      opened = modplay::OpenPlayFile(file, files.size() == 1, &refusal, &refused);
      if (!opened && host::CaughtSignal() != 0) break;
      if (opened && file == "-") {
        input = std::move(opened);
        play = &*input;
      } else if (opened) {
        play = &*opened;
      }
    }
    std::string why = play ? modplay::NotAModule(play->file()) : refusal;
    if (!why.empty()) {
      if (status) status->Finish();
      if (play) why.insert(0, "not a four-channel module: ");
      std::fprintf(stderr, "modplay: %s: %s\n", host::VisibleControls(file).c_str(), why.c_str());
      failed(play ? modplay::kNotAModule : refused);
      ++i;
      continue;
    }
    // The player's loader still takes it by its own rule, and plays four channels of it.
    const std::string many = host::ManyChannelWarning(play->loader_path(), file);
    if (!many.empty()) std::fprintf(stderr, "modplay: %s\n", host::VisibleControls(many).c_str());
    const modplay::SongMap map = modplay::MapSong(play->file());
    session.module = play->loader_path();
    session.map = &map;
    session.start_order = 0;
    bool shown = false;
    if (status) {
      std::string heading;
      if (files.size() > 1) {
        char count[48];
        std::snprintf(count, sizeof count, "[%zu/%zu] ", i + 1, files.size());
        heading = count;
        heading += file;
      }
      session.on_loaded = [&, heading] {
        if (shown) return;
        shown = true;
        if (!heading.empty()) std::printf("%s\n", heading.c_str());
        status->Start(keys.active() ? modplay::kKeysHelp : "");
        controls.Show();
      };
      session.on_progress = [&status](const modplay::Progress& p) { status->Update(p); };
    }
    modplay::Outcome outcome;
    for (;;) {
      outcome = modplay::Run(session);
      seconds_played += outcome.seconds_played;
      bytes_played += outcome.bytes_played;
      if (!outcome.seek_to) break;
      session.start_order = *outcome.seek_to;
    }
    if (status) status->Finish();
    if (outcome.exit_code == modplay::kSinkError) {
      // A FIFO waits for its reader when opened: a signal can end the wait.
      if (int signal = host::CaughtSignal()) {
        return Finish(Fail(128 + signal, "interrupted; " + options.out + " not written"));
      }
      return Finish(Fail(outcome.exit_code, outcome.error));
    }
    if (outcome.exit_code == player::kNoSoundCard) return Finish(outcome.exit_code);
    if (outcome.exit_code != 0) {
      // The loader has said why; the other files still play.
      if (files.size() > 1) {
        std::fprintf(stderr, "modplay: %s skipped\n", host::VisibleControls(file).c_str());
      }
      failed(outcome.exit_code);
      ++i;
      continue;
    }
    if (host::CaughtSignal() != 0 || (wav && !wav->ok())) break;
    all_to_the_end = all_to_the_end && outcome.restarted;
    if (controls.end == Controls::End::kQuit) break;
    if (controls.end == Controls::End::kPrevious) {
      if (i > 0) --i;
    } else {
      ++i;
    }
  }

  if (int signal = host::CaughtSignal()) {
    // What was played so far stays a complete WAV file.
    std::string message = "interrupted";
    if (wav && wav->ok() && wav->Close()) {
      message += "; " + options.out + " holds the sound up to here";
    } else if (wav) {
      wav->Abandon();
      message += "; " + options.out + " not written";
    }
    if (terminal) terminal->Restore();
    Finish(0);
    return Fail(128 + signal, message);
  }
  if (wav && !wav->ok()) {
    wav->Abandon();
    return Finish(Fail(kOutputError, wav->error()));
  }
#ifdef MODPLAY_HAVE_SDL
  if (speaker) speaker->Close();
#endif
  if (wav && !wav->Close()) return Finish(Fail(kOutputError, wav->error()));
  if (bytes_played > 0 || exit_status == 0) {
    std::fprintf(stderr, "modplay: %.1f s, %llu bytes played%s\n", seconds_played,
                 static_cast<unsigned long long>(bytes_played),
                 all_to_the_end
                     ? (files.size() > 1 ? ", each to its song's end" : ", to the song's restart")
                     : "");
  }
  return Finish(exit_status);
}
