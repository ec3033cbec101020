#include "tools/modplay/session.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/soundblaster.h"
#include "player/player.h"

namespace modplay {

namespace {

// What one play keeps besides the player's own state.
struct PlayContext {
  std::FILE* trace = nullptr;
  uint32_t trace_limit = 0;  // rows from this sample on are not printed
  // A song that loops by jumping back never passes its length: its end is the first row
  // of a position it has played before.
  std::vector<bool> started;  // song positions whose first row has been decoded
  std::optional<uint32_t> loop_sample;
  bool until_restart = false;  // the play (and the trace) end at the loop
  // The rows mixed and not yet all heard, oldest first, while a status display wants them.
  struct MixedRow {
    uint32_t samples = 0;  // mixed before the row started
    int order = 0, row = 0;
    std::array<int, 4> volumes{};  // as the row ended
  };
  bool keep_rows = false;
  std::deque<MixedRow> rows;
};

// The channels' volumes as the mixer plays them now; 0 for a silent channel.
std::array<int, 4> ChannelVolumes() {
  std::array<int, 4> volumes{};
  for (int c = 1; c <= player::kChannels; ++c) {
    const player::ChannelRecord& channel = player::ChannelState[c];
    volumes[static_cast<size_t>(c - 1)] =
        channel.segment != 0 ? std::min<int>(channel.volume, 64) : 0;
  }
  return volumes;
}

// The play that the player's row hook reports to (a plain function has no other way in).
PlayContext* g_play = nullptr;

void OnRow(uint32_t samples, int order, int row) {
  PlayContext& play = *g_play;
  if (row == 0 && order >= 0 && !play.loop_sample) {
    auto at = static_cast<size_t>(order);
    if (at >= play.started.size()) play.started.resize(at + 1);
    if (play.started[at]) {
      play.loop_sample = samples;
      if (play.until_restart) play.trace_limit = std::min(play.trace_limit, samples);
    }
    play.started[at] = true;
  }
  if (play.trace && samples < play.trace_limit) {
    std::fprintf(play.trace, "%u %d %d\n", samples, order, row);
  }
  if (play.keep_rows) {
    // Before this row's notes: the state the last row ended with.
    if (!play.rows.empty()) play.rows.back().volumes = ChannelVolumes();
    play.rows.push_back({samples, std::max(order, 0), row, {}});
  }
}

// Bytes the card has played once the song's first `samples` are out: every half sent in
// stereo drops a byte.
uint64_t CardBytesFor(uint64_t samples, int channels) {
  uint64_t mixed = samples * static_cast<uint64_t>(channels);
  if (channels == 2) mixed -= mixed / (uint64_t{player::HalfLength} + 1);
  return mixed;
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
  const bool until_restart = !session.seconds;
  PlayContext play;
  play.trace = session.trace;
  play.trace_limit = static_cast<uint32_t>(std::min(limit * kRate, 4294967295.0));
  play.until_restart = until_restart;
  play.keep_rows = static_cast<bool>(session.on_progress);
  g_play = &play;

  player::ResetProgramState();
  player::InitPlayerDefaults();
  if (play.trace || until_restart || play.keep_rows) player::RowTrace = OnRow;

  Outcome outcome;
  const uint16_t port = player::DetectBlaster();
  const uint16_t irq = session.card ? session.card->irq : 7;
  try {
    player::StartPlayer(session.module, kRate, port, irq);
  } catch (const pc::ProgramExit& exit) {
    outcome.exit_code = exit.code;
    player::RowTrace = nullptr;
    g_play = nullptr;
    return outcome;
  }
  if (session.open_sink) {
    machine.hooks.sound = session.open_sink(&outcome.error);
    if (!machine.hooks.sound) {
      outcome.exit_code = kSinkError;
      player::StopPlayer();
      player::RowTrace = nullptr;
      g_play = nullptr;
      return outcome;
    }
  }

  auto played = [&machine] {
    const pc::SoundBlaster* card = machine.sound_card();
    return card ? card->bytes_played() : 0;
  };
  const int channels = player::BlasterPro == 1 ? 2 : 1;
  std::optional<uint64_t> end_of_song;  // bytes the card has to play to finish the song

  if (session.on_loaded) session.on_loaded();
  player::PrimeOutput(800);
  // A frame every kFrame from here, as the show's loop would call the service; the play's
  // length and its end are judged as each frame starts, before the processor mixes in it,
  // so that neither depends on how fast the processor mixes.
  const pc::Time first = machine.Now();
  pc::Time frame = first;
  for (;;) {
    if (end_of_song && played() >= *end_of_song) break;
    if (pc::ToSeconds(frame - first) >= limit) break;
    if (session.should_stop && session.should_stop()) {
      outcome.stopped = true;
      break;
    }
    player::ServiceOutput();
    if (player::RestartSongIfEnded() && until_restart && !end_of_song) {
      // The song ended where the next row would have started; the card plays up to there.
      const uint64_t samples = uint64_t{player::SamplesMixed} + player::SamplesToTick +
                               uint64_t{player::SamplesPerTick} *
                                   static_cast<uint64_t>(std::max(player::TickCounter - 1, 0));
      end_of_song = CardBytesFor(samples, channels);
      outcome.restarted = true;
      play.trace_limit = 0;
    }
    if (until_restart && play.loop_sample && !end_of_song) {
      end_of_song = CardBytesFor(*play.loop_sample, channels);
      outcome.restarted = true;
    }
    frame = std::max(frame + kFrame, machine.Now());
    machine.AdvanceTo(frame);
    if (session.on_progress) {
      // The row whose start the card has reached; the newest row's volumes are the mixer's.
      const uint64_t heard = played() / static_cast<uint64_t>(channels);
      while (play.rows.size() > 1 && play.rows[1].samples <= heard) play.rows.pop_front();
      Progress progress;
      progress.seconds = pc::ToSeconds(frame - first);
      if (!play.rows.empty()) {
        const PlayContext::MixedRow& now = play.rows.front();
        progress.order = now.order;
        progress.row = now.row;
        progress.volumes = play.rows.size() > 1 ? now.volumes : ChannelVolumes();
      }
      session.on_progress(progress);
    }
  }

  outcome.bytes_played = played();
  outcome.seconds_played = pc::ToSeconds(frame - first);
  player::HalfReady = 0;
  player::StopPlayer();
  player::RowTrace = nullptr;
  g_play = nullptr;
  return outcome;
}

}  // namespace modplay
