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
//
// A seek runs the program again from power-on: the machine is built anew and the run so far
// (or the recording being replayed) is followed on the virtual clock, as fast as the machine
// runs and with nothing shown, to the first frame at or after the moment; then the run goes
// on. The program keeps its state on its own stack, as a DOS program does, so there is
// nothing to restore but the run's inputs. No frame is composed or hashed on the way; the
// fingerprint is carried over it where it is known without them: each frame's print is kept
// as the run goes, and the recording followed vouches for it at its checks and its end (where
// the frames and sound bytes so far are its own). Past frames it had not seen and nothing
// vouches for, the run's fingerprint is unknown until something does.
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
#include "host/run/timeline.h"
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

// At virtual moment `at` of the run (the first frame shown at or after it), go to moment `to`.
struct Seek {
  pc::Time at = 0;
  pc::Time to = 0;
  bool operator==(const Seek&) const = default;
};

// A front end's seek controls: a frame back and forth, 5 s back and forth, the start.
enum class SeekStep { kFrameBack, kFrameForward, kBack, kForward, kStart };
inline constexpr pc::Time kSeekStride = pc::Seconds(5);

// Which pass of a run that makes these seeks (from 1: the run from power-on to the first
// seek) is the last to show moment `at`; where none does, the first that starts after it.
int PassShowing(pc::Time at, const std::vector<Seek>& seeks);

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
  // meanwhile), composing no picture and handing the front end no frame, the sinks no sound
  // and the console no text, and polling nothing of the front end's; at the first frame at or
  // after it, `reached` runs, and then the front end's frame step with that frame, and the run
  // goes on at the real pace.
  void SkipTo(pc::Time at, std::function<void()> reached);
  bool skipping() const { return skip_until_ >= 0; }
  // The moment a skip or a seek goes to, while it goes there.
  pc::Time skip_target() const { return skip_until_; }
  // Goes to moment `to`: back, it runs the program again from power-on and skips there (see
  // above), called from inside the run (a poll, a frame step, the pause) and unwinding the
  // program; ahead, it skips there from where the run is, and returns. Once the run stops it
  // does nothing. The run then follows the recording it followed, or its own
  // inputs so far: a key queued after a seek back takes over as during a replay, and the recording
  // keeps its past up to the key and the key.
  void SeekTo(pc::Time to, std::function<void()> reached = {});
  // Seeks made by the core itself, in turn: each at the first frame shown at or after its
  // `at` once the one before has landed.
  void ScheduleSeeks(std::vector<Seek> seeks);
  // After the machine is built again for a seek, before the program starts: the front end
  // forgets what it kept of the machine it had (its views' histories, its pacing).
  void OnRestart(std::function<void()> step) { on_restart_ = std::move(step); }
  // At each frame passed by on the way to a moment, with the machine at its retrace: what a
  // front end tracks from one retrace to the next (the X-ray view's timing) kept up.
  void OnFramePassed(std::function<void()> step) { on_passed_ = std::move(step); }
  // The stretches of the run so far: 1 + the seeks made.
  int passes() const { return passes_; }
  // The frame shown or passed last: its number (since power-on) and moment.
  uint64_t frame_number() const { return frame_number_; }
  pc::Time frame_moment() const { return frame_moment_; }
  // The moment of frame `number` of the run so far, where the run keeps its prints
  // (keep_recording or a replay).
  std::optional<pc::Time> FrameMoment(uint64_t number) const;
  // Where a front end's seek control goes from the frame shown last; nullopt: nowhere (one
  // frame back from the first).
  std::optional<pc::Time> StepTarget(SeekStep step) const;
  // The run's timeline, taken from the program's state that `read` gives at each frame's
  // turn (shown or passed by) past the moments taken.
  void TrackTimeline(std::function<TimelineState()> read) { read_timeline_ = std::move(read); }
  const RunTimeline& timeline() const { return timeline_; }
  // The latest moment the run has shown (the furthest a seek back can return to at once).
  pc::Time reached_moment() const { return reached_; }

  // Runs `program` (driver::ProgramMain, or a test's stand-in) to its end and returns the
  // exit status. The hooks are cleared after it: nothing of the front end's runs after this,
  // wherever the program stopped.
  int Run(const std::function<void()>& program, std::FILE* messages = stderr);
  bool stopping() const { return stopping_; }

  // The run so far as a recording (its settings and fingerprint with keep_recording or a
  // replay; its inputs always): after Run, with its end.
  const Recording& recording() const { return recording_; }
  // The recording so far as it would be written now: it stops at the poll that runs (or ran
  // last), and ends there.
  Recording RecordingNow() const;
  RunPrint print() const { return fingerprint_.print(); }
  // Whether the print's hashes are the run's (see the top of this file).
  bool print_known() const { return print_known_; }
  // The card's sound as a sink takes it: its bytes a second and channels, and the bytes of
  // it since they were last set, the ones passed by on the way to a moment too (so that a
  // sink can find where the stereo pairs begin after a seek); counted where the run keeps
  // its print (keep_recording or a replay).
  struct SoundStream {
    double bytes_per_second = 0;
    int channels = 0;
    uint64_t bytes = 0;
  };
  const SoundStream& sound_stream() const { return sound_stream_; }
  // Still following a recording, or the run's own inputs after a seek (a live key ends that).
  bool replaying() const { return replay_ != nullptr; }
  // After Run in a replay followed to its end: where the run first differed from the
  // recording, in one line; empty when it did not.
  const std::string& difference() const { return difference_; }

 private:
  class Console;
  class SoundChain;
  struct Rewind {};  // thrown by SeekTo through the program to Run
  struct Limit {
    pc::Time at;
    std::string message;
  };
  struct FramePrint {
    pc::Time at;
    RunPrint print;
    bool known;  // false: only its counts
  };

  void Build();
  void ArmLimit();
  void Restart();
  void ScheduleScriptedKeys();
  void ScheduleReplayEvents();
  void InstallFrameHooks();
  void InstallSound();
  bool FrameDue(pc::Time at, uint64_t number);
  void AtFrame(const pc::Frame* frame, pc::Time at, uint64_t number);
  const FramePrint* StoredPrint(uint64_t number) const;
  void KeepPrint(const pc::Frame* frame, pc::Time at, uint64_t number);
  void Vouched(const RunPrint& print, pc::Time at);
  void Land();
  void VideoModeChanged(uint8_t mode);
  const Checkpoint* KnownCheck(pc::Time at) const;
  void ArmTimerAt(pc::Time at);
  void Enter(PollPoint point);
  void Check(pc::Time at);
  void Differs(const std::string& what);
  void DropReplay();
  void FinishReplay(int status);
  RecordingEnd EndAt(pc::Time at, int status) const;
  bool ReplayAnswer(std::optional<std::string>* line, bool* end_of_input);
  void RecordKey(pc::Time at, PollPoint point, uint8_t byte);

  pc::MachineConfig config_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<SoundChain> sound_;
  // Built again for each pass: the same object, so the front ends' references hold.
  std::optional<pc::Machine> machine_;
  std::unique_ptr<KeyboardWatch> watch_;

  // The front end's steps.
  std::function<void()> poll_;
  std::function<void()> on_stop_;
  std::function<void(const pc::Frame&)> on_frame_;
  std::function<void(uint8_t)> on_video_mode_;
  std::function<void(pc::Time)> on_sleep_;
  std::function<void()> on_restart_;
  std::function<void()> on_passed_;
  bool exit_chain_on_stop_ = false;
  bool stopping_ = false;
  pc::Time stopped_now_ = 0;

  // What each pass arms again.
  bool poll_timer_ = false;
  std::optional<Limit> limit_;
  std::vector<ScriptedKey> keys_;
  Warn warn_;
  std::vector<bool> warned_;
  std::vector<Seek> seeks_;
  size_t next_seek_ = 0;
  std::optional<Seek> pending_seek_;
  std::function<void()> pending_reached_;
  int passes_ = 1;
  pc::Time reached_ = 0;
  uint64_t frame_number_ = 0;
  pc::Time frame_moment_ = 0;
  std::function<TimelineState()> read_timeline_;
  RunTimeline timeline_;

  // Skipping to a moment.
  pc::Time skip_until_ = -1;
  std::function<void()> on_reached_;
  int told_mode_ = -1;  // the video mode the front end was told last
  int mode_ = -1;       // the machine's

  SoundStream sound_stream_;
  bool keep_print_ = false;  // the settings and the fingerprint are kept
  RunFingerprint fingerprint_;
  bool print_known_ = true;         // false after frames or sound passed by unhashed
  std::vector<FramePrint> prints_;  // after each frame of the run so far, by its number
  Recording recording_;
  std::deque<uint8_t> live_keys_;
  // The poll that is running, or ran last: its moment, kind and number.
  pc::Time poll_at_ = -1;
  std::array<int, 5> poll_counts_{};
  RecordedStop last_poll_;
  std::optional<RecordedStop> stopped_at_;

  // The recording followed: the one replayed, or the run's own inputs after a seek.
  const Recording* replay_ = nullptr;
  std::optional<Recording> source_;
  bool own_source_ = false;
  std::deque<RecordedInput> replay_keys_;
  std::deque<RecordedInput> replay_answers_;
  size_t replay_check_ = 0;
  std::string difference_;
};

}  // namespace host
