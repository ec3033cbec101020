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
#include "tools/modplay/channel_meter.h"
#include "tools/modplay/song_map.h"

namespace modplay {

// Where the play is as heard: the row the card is playing now (the sequencer mixes ahead of
// it by up to half the output buffer), and the peaks of each channel's samples that the card
// played since the last report.
struct Progress {
  double seconds = 0;    // into the song, as its map counts; else of the play
  double length = 0;     // of the song, 0 when not known
  int order = 0;         // song position, 0-based
  int pattern = 0;       // the pattern playing there
  int row = 0;           // 0..63
  int speed = 6;         // ticks per row
  int tempo = 125;       // the tick rate as trackers count it (ticks/s x 2.5)
  ChannelPeaks peaks{};  // 0..kFullPeak each
};

struct Session {
  std::string module;
  std::optional<pc::BlasterSettings> card;  // nullopt: no card
  pc::ClockMode clock = pc::ClockMode::Virtual;
  const pc::MachineClass* machine = nullptr;  // nullptr: the default class
  std::optional<double> seconds;              // nullopt: until the song ends, at most 10 minutes
  std::FILE* trace = nullptr;                 // where SAMPLE ORDER ROW lines go, if anywhere
  // The song's map, for its length and the time at its positions (may be null).
  const SongMap* map = nullptr;
  // The 0-based song position to start at (a seek); 0 starts as the show does.
  int start_order = 0;
  // Opens what the card plays into, once the module has loaded; nullptr and a message when
  // that fails.
  std::function<pc::AudioSink*(std::string* error)> open_sink;
  pc::Console* console = nullptr;
  // Asked once a frame: true ends the play there (an interrupt, a failed output, a key).
  std::function<bool()> should_stop;
  // Asked once a frame: the song positions to move by (a key), 0 for none. A move ends the
  // run with Outcome::seek_to, to be started again there at once: what the mixer has mixed
  // ahead is not waited for.
  std::function<int()> seek;
  // True while the song is to play on past its end (it starts again, or follows its loop),
  // without --seconds; on the real clock also past the 10 minutes.
  std::function<bool()> looping;
  // Called once the module has loaded and the sink is open, and after each step of the play
  // with where it is (for a status display; may be empty).
  std::function<void()> on_loaded;
  std::function<void(const Progress&)> on_progress;
};

struct Outcome {
  int exit_code = 0;           // the player's load error, kSinkError, or 0
  std::string error;           // why the sink could not be opened
  bool restarted = false;      // ended where the song ends
  bool stopped = false;        // by should_stop
  std::optional<int> seek_to;  // ended for a seek to this 0-based song position
  // The output sample at which the song first ended (passed its length or came back to a
  // position), when the play got there.
  std::optional<uint64_t> song_end;
  uint64_t bytes_played = 0;
  double seconds_played = 0;  // of virtual time since the music started
};

constexpr int kSinkError = 4;
constexpr uint16_t kRate = 8000;  // samples per second, as the show plays
constexpr double kMaxSeconds = 600;
constexpr pc::Time kFrame = pc::Microseconds(16667);  // one frame at 60 Hz

Outcome Run(const Session& session);

}  // namespace modplay
