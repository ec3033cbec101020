// modplay FILE [--out FILE.wav] [--seconds S] [--blaster SPEC] [--trace]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/host_console.h"
#include "host/wav_sink.h"
#include "tools/modplay/options.h"
#include "tools/modplay/session.h"
#include "vecballs/version.h"
#ifdef MODPLAY_HAVE_SDL
#include "tools/modplay/sdl_sink.h"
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
  if (!parse.error.empty()) {
    std::fputs(modplay::Usage().c_str(), stderr);
    return Fail(kUsageError, parse.error);
  }
  const modplay::Options& options = parse.options;

  modplay::Session session;
  session.module = options.module;
  session.seconds = options.seconds;
  session.machine = options.machine;
  std::string error;
  if (!modplay::ChooseCard(options.blaster, std::getenv("BLASTER"), &session.card, &error)) {
    return Fail(kUsageError, error);
  }
  ToolConsole console;
  session.console = &console;
  if (options.trace) session.trace = stdout;

  std::unique_ptr<host::WavSink> wav;
#ifdef MODPLAY_HAVE_SDL
  std::unique_ptr<modplay::SdlSink> speaker;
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
      speaker = std::make_unique<modplay::SdlSink>();
      if (speaker->Open(why)) return speaker.get();
      *why += " (use --out FILE.wav)";
      return nullptr;
    };
#else
    return Fail(kUsageError, "built without SDL2: --out FILE.wav is required");
#endif
  }

  const modplay::Outcome outcome = modplay::Run(session);
  if (outcome.exit_code == modplay::kSinkError) return Fail(outcome.exit_code, outcome.error);
  if (outcome.exit_code != 0) return outcome.exit_code;
#ifdef MODPLAY_HAVE_SDL
  if (speaker) speaker->Drain();
#endif
  if (wav && !wav->Close()) return Fail(kOutputError, wav->error());
  std::fprintf(stderr, "modplay: %.1f s, %llu bytes played%s\n", outcome.seconds_played,
               static_cast<unsigned long long>(outcome.bytes_played),
               outcome.restarted ? ", to the song's restart" : "");
  return 0;
}
