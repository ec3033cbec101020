#include "tools/modplay/session.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/soundblaster.h"
#include "player/player.h"
#include "player/sequencer.h"

namespace modplay {

namespace {

// What one play keeps besides the player's own state.
struct PlayContext {
  std::FILE* trace = nullptr;
  uint32_t trace_limit = 0;  // rows from this sample on are not printed
  // A song that loops by jumping back never passes its length: its end is the first row
  // of a position it has played before in this round.
  std::vector<bool> started;  // song positions whose first row has been decoded
  std::deque<uint64_t> ends;  // output samples where a round of the song ends, oldest first
  std::optional<uint64_t> first_end;
  bool until_end = false;  // the trace ends at the first end
  const SongMap* map = nullptr;
  // The rows mixed and not yet all heard, oldest first, while a status display wants them.
  struct MixedRow {
    uint32_t samples = 0;  // mixed before the row started
    uint64_t song = 0;     // the same moment counted into the song
    int order = 0, pattern = 0, row = 0;
    int speed = 0;  // as the row ended
  };
  bool keep_rows = false;
  std::deque<MixedRow> rows;
};

// The play that the player's row hook reports to (a plain function has no other way in).
PlayContext* g_play = nullptr;

void OnRow(uint32_t samples, int order, int row) {
  PlayContext& play = *g_play;
  if (row == 0 && order >= 0) {
    auto at = static_cast<size_t>(order);
    if (at >= play.started.size()) play.started.resize(at + 1);
    if (play.started[at]) {
      play.ends.push_back(samples);
      if (!play.first_end) play.first_end = samples;
      if (play.until_end) play.trace_limit = std::min(play.trace_limit, samples);
      // The next round ends where it comes back to a position again.
      play.started.assign(play.started.size(), false);
    }
    play.started[at] = true;
  }
  if (play.trace && samples < play.trace_limit) {
    std::fprintf(play.trace, "%u %d %d\n", samples, order, row);
  }
  // The one-cell row of a restart (position 0 to the sequencer, before the first) is never
  // heard as a position: the song's last row stays the one shown until the next comes.
  if (play.keep_rows && order >= 0) {
    // Before this row's notes: the speed the last row ended with.
    if (!play.rows.empty()) play.rows.back().speed = player::Speed;
    PlayContext::MixedRow next{samples, 0, order, 0, row, 0};
    if (order < player::kOrderEntries) {
      next.pattern = player::OrderTable[static_cast<size_t>(order + 1)];
    }
    const auto position = static_cast<size_t>(next.order);
    if (row == 0 && play.map && position < play.map->starts.size() && play.map->starts[position]) {
      next.song = *play.map->starts[position];
    } else if (!play.rows.empty()) {
      next.song = play.rows.back().song + (samples - play.rows.back().samples);
    } else {
      next.song = samples;
    }
    play.rows.push_back(next);
  }
}

// Bytes the card has played once the song's first `samples` are out: every half sent in
// stereo drops a byte.
uint64_t CardBytesFor(uint64_t samples, int channels) {
  uint64_t mixed = samples * static_cast<uint64_t>(channels);
  if (channels == 2) mixed -= mixed / (uint64_t{player::HalfLength} + 1);
  return mixed;
}

// Starts the song at another position, at once: the row there is decoded on the next
// sample, with the speed the song has reached there.
void StartAt(int order, const SongMap* map) {
  player::SongPosition = static_cast<uint16_t>(order + 1);
  player::RowCounter = 1;
  player::PatternCursor = player::PatternAt(player::SongPosition);
  if (map && map->speeds[static_cast<size_t>(order)] > 0) {
    player::Speed = static_cast<uint8_t>(map->speeds[static_cast<size_t>(order)]);
  }
  player::TickCounter = 1;
}

}  // namespace

Outcome Run(const Session& session) {
  pc::MachineConfig config;
  config.clock = session.clock;
  config.card = session.card;
  config.machine_class = session.machine;
  pc::Machine machine(config);
  machine.hooks.console = session.console;

  const double limit = session.seconds.value_or(kMaxSeconds);
  const bool until_end = !session.seconds;
  auto looping = [&session, until_end] {
    return until_end && session.looping && session.looping();
  };
  PlayContext play;
  play.trace = session.trace;
  play.trace_limit = static_cast<uint32_t>(std::min(limit * kRate, 4294967295.0));
  play.until_end = until_end && !looping();
  play.keep_rows = static_cast<bool>(session.on_progress);
  play.map = session.map;
  g_play = &play;

  player::ResetProgramState();
  player::InitPlayerDefaults();
  player::RowTrace = OnRow;
  std::unique_ptr<ChannelMeter> meter;
  if (session.on_progress) meter = std::make_unique<ChannelMeter>();

  Outcome outcome;
  auto finish = [&outcome] {
    player::RowTrace = nullptr;
    g_play = nullptr;
    return outcome;
  };
  const uint16_t port = player::DetectBlaster();
  const uint16_t irq = session.card ? session.card->irq : 7;
  try {
    player::StartPlayer(session.module, kRate, port, irq);
  } catch (const pc::ProgramExit& exit) {
    outcome.exit_code = exit.code;
    return finish();
  }
  if (session.open_sink) {
    machine.hooks.sound = session.open_sink(&outcome.error);
    if (!machine.hooks.sound) {
      outcome.exit_code = kSinkError;
      player::StopPlayer();
      return finish();
    }
  }
  const int song_length = player::SongLength;
  if (session.start_order > 0 && session.start_order < song_length) {
    StartAt(session.start_order, session.map);
    // The positions the song passes on its way there count as played.
    if (session.map) {
      const auto& starts = session.map->starts;
      const auto& here = starts[static_cast<size_t>(session.start_order)];
      for (size_t p = 0; p < starts.size(); ++p) {
        if (here && starts[p] && *starts[p] < *here) {
          if (play.started.size() <= p) play.started.resize(p + 1);
          play.started[p] = true;
        }
      }
    }
  }

  auto played = [&machine] {
    const pc::SoundBlaster* card = machine.sound_card();
    return card ? card->bytes_played() : 0;
  };
  const int channels = player::BlasterPro == 1 ? 2 : 1;

  if (session.on_loaded) session.on_loaded();
  player::PrimeOutput(800);
  // A frame every kFrame from here, as the show's loop would call the service; the play's
  // length and its end are judged as each frame starts, before the processor mixes in it,
  // so that neither depends on how fast the processor mixes.
  const pc::Time first = machine.Now();
  pc::Time frame = first;
  uint64_t last_heard = 0;
  // The first stretch from the start that reaches the limit in seconds, found once: the
  // stretches' seconds grow with them.
  pc::Time reach = static_cast<pc::Time>(limit * 1e9);
  while (reach > 0 && pc::ToSeconds(reach - 1) >= limit) --reach;
  while (pc::ToSeconds(reach) < limit) ++reach;
  for (;;) {
    bool ended = false;
    while (!play.ends.empty() && played() >= CardBytesFor(play.ends.front(), channels)) {
      if (!outcome.song_end) outcome.song_end = play.ends.front();
      play.ends.pop_front();
      if (until_end && !looping()) {
        ended = true;
        outcome.restarted = true;
        break;
      }
    }
    if (ended) break;
    // A looping song plays on while someone listens; into a file, the 10 minutes hold.
    const bool endless = looping() && session.clock == pc::ClockMode::Real;
    if (frame - first >= reach && !endless) break;
    if (session.should_stop && session.should_stop()) {
      outcome.stopped = true;
      break;
    }
    player::ServiceOutput();
    if (player::RestartSongIfEnded()) {
      // The song ended where the next row would have started; the card plays up to there.
      const uint64_t samples = uint64_t{player::SamplesMixed} + player::SamplesToTick +
                               uint64_t{player::SamplesPerTick} *
                                   static_cast<uint64_t>(std::max(player::TickCounter - 1, 0));
      play.ends.push_back(samples);
      if (!play.first_end) play.first_end = samples;
      play.started.assign(play.started.size(), false);
      if (play.until_end) play.trace_limit = 0;
    }
    frame = std::max(frame + kFrame, machine.Now());
    machine.AdvanceTo(frame);
    if (session.on_progress) {
      const uint64_t heard = played() / static_cast<uint64_t>(channels);
      // The row whose start the card has reached; the newest row's speed is the player's.
      while (play.rows.size() > 1 && play.rows[1].samples <= heard) play.rows.pop_front();
      Progress progress;
      progress.seconds = pc::ToSeconds(frame - first);
      const pc::SoundBlaster* card = machine.sound_card();
      const double rate = card && card->bytes_per_second() > 0 ? card->bytes_per_second() / channels
                                                               : double{kRate};
      if (session.map) progress.length = static_cast<double>(session.map->length) / rate;
      // The player looks for the end only once a frame: a song over before its first look
      // plays on to there, which the sequencer, ahead of the card, tells in time.
      if (session.start_order == 0 && play.first_end) {
        progress.length = static_cast<double>(*play.first_end) / rate;
      }
      progress.tempo = player::SamplesPerTick > 0
                           ? static_cast<int>(kRate * 5 / (2 * player::SamplesPerTick))
                           : 0;
      if (!play.rows.empty()) {
        const PlayContext::MixedRow& now = play.rows.front();
        progress.order = now.order;
        progress.pattern = now.pattern;
        progress.row = now.row;
        progress.speed = play.rows.size() > 1 ? now.speed : player::Speed;
        if (heard >= now.samples) {
          progress.seconds = static_cast<double>(now.song + (heard - now.samples)) / rate;
        }
      }
      progress.peaks = meter->Take(last_heard, heard);
      session.on_progress(progress);
      last_heard = heard;
    }
    if (session.seek) {
      if (const int step = session.seek()) {
        const int from = play.rows.empty() ? 0 : play.rows.front().order;
        outcome.seek_to = std::clamp(from + step, 0, std::max(song_length - 1, 0));
        break;
      }
    }
  }

  outcome.bytes_played = played();
  outcome.seconds_played = pc::ToSeconds(frame - first);
  player::HalfReady = 0;
  meter.reset();
  player::StopPlayer();
  return finish();
}

}  // namespace modplay
