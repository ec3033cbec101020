// One run of the player on a modelled PC, driven the way the demo's frame loop drives it.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "pc/audio.h"
#include "pc/blaster_settings.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/processor.h"

namespace modplay {

// Where the play is as heard: the row the card is playing now (the sequencer mixes ahead of
// it by up to half the output buffer), and the channels' volumes at the end of that row.
struct Progress {
  double seconds = 0;            // of the play
  int order = 0;                 // song position, 0-based
  int row = 0;                   // 0..63
  std::array<int, 4> volumes{};  // 0..64 each; 0 for a silent channel
};

struct Session {
  std::string module;
  std::optional<pc::BlasterSettings> card;  // nullopt: no card
  pc::ClockMode clock = pc::ClockMode::Virtual;
  const pc::MachineClass* machine = nullptr;  // nullptr: the default class
  std::optional<double> seconds;  // nullopt: until the song restarts, at most 10 minutes
  std::FILE* trace = nullptr;     // where SAMPLE ORDER ROW lines go, if anywhere
  // Opens what the card plays into, once the module has loaded; nullptr and a message when
  // that fails.
  std::function<pc::AudioSink*(std::string* error)> open_sink;
  pc::Console* console = nullptr;
  // Asked once a frame: true ends the play there (an interrupt, a failed output).
  std::function<bool()> should_stop;
  // Called once the module has loaded and the sink is open, and after each step of the play
  // with where it is (for a status display; may be empty).
  std::function<void()> on_loaded;
  std::function<void(const Progress&)> on_progress;
};

struct Outcome {
  int exit_code = 0;  // the player's load error, kSinkError, or 0
  std::string error;  // why the sink could not be opened
  bool restarted = false;
  bool stopped = false;  // by should_stop
  uint64_t bytes_played = 0;
  double seconds_played = 0;  // of virtual time since the music started
};

constexpr int kSinkError = 4;
constexpr uint16_t kRate = 8000;  // samples per second, as the show plays
constexpr double kMaxSeconds = 600;
constexpr pc::Time kFrame = pc::Microseconds(16667);  // one frame at 60 Hz

Outcome Run(const Session& session);

}  // namespace modplay
