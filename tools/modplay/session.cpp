#include "tools/modplay/session.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/soundblaster.h"
#include "player/player.h"

namespace modplay {

namespace {

std::FILE* g_trace = nullptr;
uint32_t g_trace_limit = 0;  // rows from this sample on are not printed

// A song that loops by jumping back never passes its length: its end is the first row of
// a position it has played before.
std::vector<bool> g_started;  // song positions whose first row has been decoded
std::optional<uint32_t> g_loop_sample;
bool g_until_restart = false;  // the play (and the trace) end at the loop

void OnRow(uint32_t samples, int order, int row) {
  if (row == 0 && order >= 0 && !g_loop_sample) {
    auto at = static_cast<size_t>(order);
    if (at >= g_started.size()) g_started.resize(at + 1);
    if (g_started[at]) {
      g_loop_sample = samples;
      if (g_until_restart) g_trace_limit = std::min(g_trace_limit, samples);
    }
    g_started[at] = true;
  }
  if (g_trace && samples < g_trace_limit) std::fprintf(g_trace, "%u %d %d\n", samples, order, row);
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
  g_trace = session.trace;
  g_trace_limit = static_cast<uint32_t>(std::min(limit * kRate, 4294967295.0));

  player::ResetProgramState();
  player::InitPlayerDefaults();
  g_started.clear();
  g_loop_sample.reset();
  g_until_restart = until_restart;
  if (g_trace || until_restart) player::RowTrace = OnRow;

  Outcome outcome;
  const uint16_t port = player::DetectBlaster();
  const uint16_t irq = session.card ? session.card->irq : 7;
  try {
    player::StartPlayer(session.module, kRate, port, irq);
  } catch (const pc::ProgramExit& exit) {
    outcome.exit_code = exit.code;
    return outcome;
  }
  if (session.open_sink) {
    machine.hooks.sound = session.open_sink(&outcome.error);
    if (!machine.hooks.sound) {
      outcome.exit_code = kSinkError;
      player::StopPlayer();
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
  player::MixChunk = 40000;
  player::ServiceOutput();
  player::MixChunk = 800;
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
    if (player::SongLength < player::SongPosition) {
      if (until_restart && !end_of_song) {
        // The song ends where the next row would start; the card plays up to there. Every
        // half sent in stereo drops a byte.
        const uint64_t samples = uint64_t{player::SamplesMixed} + player::SamplesToTick +
                                 uint64_t{player::SamplesPerTick} *
                                     static_cast<uint64_t>(std::max(player::TickCounter - 1, 0));
        uint64_t mixed = samples * static_cast<uint64_t>(channels);
        if (channels == 2) mixed -= mixed / (uint64_t{player::HalfLength} + 1);
        end_of_song = mixed;
        outcome.restarted = true;
        g_trace_limit = 0;
      }
      player::RowCounter = 1024;
      player::SongPosition = 0;
    }
    if (until_restart && g_loop_sample && !end_of_song) {
      uint64_t mixed = uint64_t{*g_loop_sample} * static_cast<uint64_t>(channels);
      if (channels == 2) mixed -= mixed / (uint64_t{player::HalfLength} + 1);
      end_of_song = mixed;
      outcome.restarted = true;
    }
    frame = std::max(frame + kFrame, machine.Now());
    machine.AdvanceTo(frame);
    if (session.on_progress) session.on_progress(pc::ToSeconds(frame - first));
  }

  outcome.bytes_played = played();
  outcome.seconds_played = pc::ToSeconds(frame - first);
  player::HalfReady = 0;
  player::StopPlayer();
  player::RowTrace = nullptr;
  g_trace = nullptr;
  return outcome;
}

}  // namespace modplay
