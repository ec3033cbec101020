// modplay FILE [--out FILE.wav] [--seconds S] [--blaster SPEC] [--trace]
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/output_file.h"
#include "host/capture/wav_sink.h"
#include "host/launch/card_warning.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "tools/modplay/options.h"
#include "tools/modplay/session.h"
#include "tools/modplay/signature.h"
#include "tools/modplay/status_line.h"
#include "vecballs/version.h"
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
  std::fprintf(stderr, "modplay: %s\n", message.c_str());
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

}  // namespace

int main(int argc, char** argv) {
  const modplay::Parse parse = modplay::ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (parse.options.help) {
    std::fputs(modplay::Usage().c_str(), stdout);
    return 0;
  }
  if (parse.options.version) {
    std::puts("modplay " VECBALLS_VERSION);
    return 0;
  }
  if (!parse.error.empty()) return Fail(kUsageError, parse.error + " (see modplay --help)");
  const modplay::Options& options = parse.options;

  modplay::Session session;
  session.module = options.module;
  session.seconds = options.seconds;
  session.machine = options.machine;
  std::string error;
  if (!modplay::ChooseCard(options.blaster, std::getenv("BLASTER"), &session.card, &error)) {
    return Fail(kUsageError, error);
  }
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
  if (auto signature = modplay::ManyChannelSignature(options.module)) {
    // The player's loader still takes it by its own rule, and plays four channels of it.
    std::fprintf(stderr,
                 "modplay: warning: %s has the signature \"%s\" of a module with more than four "
                 "channels; only four-channel modules play correctly\n",
                 options.module.c_str(), signature->c_str());
  }
  // Ctrl+C, SIGTERM and SIGHUP end the play at the next frame.
  host::CatchInterrupts("modplay");
  host::TerminalGuard terminal;
  ToolConsole console;
  session.console = &console;
  if (options.trace) session.trace = stdout;
  // On a terminal, unless the trace or the sound goes there, what players show as they play.
  std::unique_ptr<modplay::StatusLine> status;
  if (!options.trace && options.out != "-" && isatty(STDOUT_FILENO)) {
    status = std::make_unique<modplay::StatusLine>(stdout);
    session.on_loaded = [&status] { status->Start(); };
    session.on_progress = [&status](const modplay::Progress& p) { status->Update(p); };
  }

  std::unique_ptr<host::WavSink> wav;
#ifdef MODPLAY_HAVE_SDL
  std::unique_ptr<host::AudioOut> speaker;
#endif
  if (!options.out.empty()) {
    session.open_sink = [&wav, &options](std::string* why) -> pc::AudioSink* {
      wav = std::make_unique<host::WavSink>(options.out);
      if (wav->ok()) return wav.get();
      *why = wav->error();
      return nullptr;
    };
  } else {
#ifdef MODPLAY_HAVE_SDL
    session.clock = pc::ClockMode::Real;
    session.open_sink = [&speaker](std::string* why) -> pc::AudioSink* {
      speaker = std::make_unique<host::AudioOut>();
      bool open;
      {
        // The sound library's chatter while it probes for devices stays off the terminal.
        host::QuietStderr quiet;
        open = speaker->Open(why);
      }
      if (open) return speaker.get();
      *why += " (use --out FILE.wav)";
      return nullptr;
    };
#else
    return Fail(kUsageError, "built without SDL2: --out FILE.wav is required");
#endif
  }

  // The first failure of the WAV file (a write error, the format's size limit) ends the play.
  session.should_stop = [&wav] { return host::CaughtSignal() != 0 || (wav && !wav->ok()); };

  const modplay::Outcome outcome = modplay::Run(session);
  if (status) status->Finish();
  if (outcome.exit_code == modplay::kSinkError) {
    // A FIFO waits for its reader when opened: a signal can end the wait.
    if (int signal = host::CaughtSignal()) {
      return Finish(Fail(128 + signal, "interrupted; " + options.out + " not written"));
    }
    return Finish(Fail(outcome.exit_code, outcome.error));
  }
  if (outcome.exit_code != 0) return Finish(outcome.exit_code);
  if (int signal = host::CaughtSignal()) {
    // What was played so far stays a complete WAV file.
    std::string message = "interrupted";
    if (wav && wav->ok() && wav->Close()) {
      message += "; " + options.out + " holds the sound up to here";
    } else if (wav) {
      wav->Abandon();
      message += "; " + options.out + " not written";
    }
    terminal.Restore();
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
  std::fprintf(stderr, "modplay: %.1f s, %llu bytes played%s\n", outcome.seconds_played,
               static_cast<unsigned long long>(outcome.bytes_played),
               outcome.restarted ? ", to the song's restart" : "");
  return Finish(0);
}
