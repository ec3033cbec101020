// One run of the program on the modelled PC, the same for every front end: the machine built
// from the settings, its console wrapped for the run's polls, the keyboard watch, the input
// sources (scripted keys, a recording's inputs, live keys), the poll timer and the time limit,
// the chain of sound sinks, the running recording, and the program run to its end with the
// hooks cleared after it. A front end adds its own steps around these: what it does at a poll,
// a frame and a mode change, and what it does with the sound.
//
// Live keys enter the machine only at the poll timer's turns and at the frames, so that a
// recording names each by its moment and that place, and a replay makes it enter at the same
// access of the program.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/run_hash.h"
#include "host/input/scripted_key.h"
#include "host/launch/settings.h"
#include "host/process/run.h"
#include "host/run/keyboard_watch.h"
#include "host/run/recording.h"
#include "pc/audio.h"
#include "pc/blaster_settings.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace host {

// The status of a run that had not ended by its time limit.
inline constexpr int kLimitStatus = 124;
// How often the poll timer looks, in virtual time: the same in every front end, so that a
// recording's keys find their timer's turn in a replay.
inline constexpr pc::Time kPollPeriod = pc::Milliseconds(20);

// The one way a front end builds the machine: the settings' seed, program command line and
// machine class, with the given clock, argument 0 and card.
pc::MachineConfig MachineConfigFor(const Settings& settings, pc::ClockMode clock,
                                   std::string program_path,
                                   const std::optional<pc::BlasterSettings>& card);

struct RunSetup {
  const Settings* settings = nullptr;
  pc::ClockMode clock = pc::ClockMode::Virtual;
  std::string program_path;
  std::optional<pc::BlasterSettings> card;
  pc::Console* console = nullptr;  // the dialogue's console; the core polls around it
  // Keep the running recording and its fingerprint (the window and the page always do).
  bool keep_recording = false;
  // Run this recording's inputs (its seed, machine, card and command line are the settings').
  const Recording* replay = nullptr;
};

// The settings a recording was made with, for RunSetup.
Settings SettingsOf(const Recording& recording);

// One warning line, without the program's name.
using Warn = std::function<void(const std::string& line)>;

class RunCore {
 public:
  explicit RunCore(const RunSetup& setup);
  ~RunCore();
  RunCore(const RunCore&) = delete;
  RunCore& operator=(const RunCore&) = delete;

  pc::Machine& machine() { return *machine_; }
  KeyboardWatch& keyboard_watch() { return *watch_; }
  // Whether the last text written ended its line, so the host can finish a cut-off one.
  bool console_at_line_start() const;

  // The front end's look at the world (a signal, the window's events, the page's keys and
  // stop), which may end the run by throwing HostStop. It runs at every console access, at
  // the poll timer, at each frame and wherever the front end calls Poll, never after the run
  // has stopped.
  void SetPoll(std::function<void()> poll) { poll_ = std::move(poll); }
  void Poll(PollPoint point);
  // A poll while the machine is held (the X-ray view's pause) or between its steps: keys
  // wait for the next place where they enter.
  void PollAside();
  // Polls every kPollPeriod of virtual time, for the stretches where nothing else passes by.
  void ArmPollTimer();
  // Ends the run with kLimitStatus and `message` at virtual moment `at`.
  void SetLimit(pc::Time at, std::string message);
  // Presses each key at its moment and releases it kKeyHold later. With `warn`, a key that
  // falls where the program cannot see it is still pressed, with one warning naming the key
  // and the moment.
  void ScheduleKeys(const std::vector<ScriptedKey>& keys, const Warn& warn = {});
  // A scan byte from the host's keyboard, entering the machine at the next timer's turn or
  // frame. During a replay it takes over: the recording's future is dropped and the run goes
  // on live.
  void QueueKey(uint8_t scan_byte);

  // The card's sound goes to each sink in the order they were added.
  void AddSound(pc::AudioSink* sink);
  // The front end's steps at a shown frame and at a mode change; not called once the run
  // has stopped. The frame's poll comes before the step.
  void OnFrame(std::function<void(const pc::Frame&)> step);
  void OnVideoMode(std::function<void(uint8_t mode)> step);
  // The real clock's wait (pc::HostHooks::sleep): the page gives the browser its turn there.
  void OnSleep(std::function<void(pc::Time how_long)> wait);
  // Between a host stop and the exit procedures: the front end stops what may throw.
  void OnStop(std::function<void()> step) { on_stop_ = std::move(step); }
  // Runs the program's exit procedures after a host stop, as DOS would at program end.
  void RunExitChainOnStop() { exit_chain_on_stop_ = true; }

  // Goes to virtual moment `at` as fast as the machine runs (the real clock's pace is lifted
  // meanwhile), without handing the front end its frames or the sinks their sound; at the
  // first frame at or after it, `reached` runs and the run goes on at the real pace.
  void SkipTo(pc::Time at, std::function<void()> reached);
  bool skipping() const { return skip_until_ >= 0; }

  // Runs `program` (driver::ProgramMain, or a test's stand-in) to its end and returns the
  // exit status. The hooks are cleared after it: nothing of the front end's runs after this,
  // wherever the program stopped.
  int Run(const std::function<void()>& program, std::FILE* messages = stderr);
  bool stopping() const { return stopping_; }

  // The run so far as a recording (with keep_recording or a replay): after Run, with its end.
  const Recording& recording() const { return recording_; }
  // The recording so far as it would be written now: it stops at the poll that runs (or ran
  // last), and ends there.
  Recording RecordingNow() const;
  RunPrint print() const { return fingerprint_.print(); }
  // Still following a recording (a live key ends that).
  bool replaying() const { return replay_ != nullptr; }
  // After Run in a replay followed to its end: where the run first differed from the
  // recording, in one line; empty when it did not.
  const std::string& difference() const { return difference_; }

 private:
  class Console;
  class SoundChain;

  void ArmTimerAt(pc::Time at);
  void Enter(PollPoint point);
  void Check(pc::Time at);
  void Differs(const std::string& what);
  void DropReplay();
  void FinishReplay(int status);
  std::optional<std::string> ReplayAnswer(bool* end_of_input);
  void RecordKey(pc::Time at, PollPoint point, uint8_t byte);

  std::unique_ptr<Console> console_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<KeyboardWatch> watch_;
  std::function<void()> poll_;
  std::function<void()> on_stop_;
  std::function<void(const pc::Frame&)> on_frame_;
  std::function<void(uint8_t)> on_video_mode_;
  std::unique_ptr<SoundChain> sound_;
  bool exit_chain_on_stop_ = false;
  bool stopping_ = false;
  pc::Time stopped_now_ = 0;
  pc::Time skip_until_ = -1;
  std::function<void()> on_reached_;

  bool keep_ = false;  // a recording and the fingerprint are kept
  RunFingerprint fingerprint_;
  Recording recording_;
  std::deque<uint8_t> live_keys_;
  // The poll that is running, or ran last: its moment, kind and number.
  pc::Time poll_at_ = -1;
  std::array<int, 5> poll_counts_{};
  RecordedStop last_poll_;
  std::optional<RecordedStop> stopped_at_;

  const Recording* replay_ = nullptr;
  std::deque<RecordedInput> replay_keys_;
  std::deque<RecordedInput> replay_answers_;
  size_t replay_check_ = 0;
  std::string difference_;
};

}  // namespace host
