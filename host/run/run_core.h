// One run of the program on the modelled PC, the same for every front end: the machine built
// from the settings, its console wrapped for the run's polls, the keyboard watch, the scripted
// keys, the poll timer and the time limit, the chain of sound sinks, and the program run to
// its end with the hooks cleared after it. A front end adds its own steps around these: what
// it does at a poll, a frame and a mode change, and what it does with the sound.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/input/scripted_key.h"
#include "host/launch/settings.h"
#include "host/process/host_console.h"
#include "host/process/run.h"
#include "host/run/keyboard_watch.h"
#include "pc/audio.h"
#include "pc/blaster_settings.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace host {

// The status of a run that had not ended by its time limit.
inline constexpr int kLimitStatus = 124;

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
};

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
  const PollingConsole& console() const { return console_; }

  // The front end's look at the world (a signal, the window's events, the page's keys and
  // stop), which may end the run by throwing HostStop. It runs at every console access, at
  // the poll timer and wherever the front end calls Poll, never after the run has stopped.
  void SetPoll(std::function<void()> poll) { poll_ = std::move(poll); }
  void Poll();
  // Polls every `period` of virtual time, for the stretches where nothing else passes by.
  void ArmPollTimer(pc::Time period);
  // Ends the run with kLimitStatus and `message` at virtual moment `at`.
  void SetLimit(pc::Time at, std::string message);
  // Presses each key at its moment and releases it kKeyHold later. With `warn`, a key that
  // falls where the program cannot see it is still pressed, with one warning naming the key
  // and the moment.
  void ScheduleKeys(const std::vector<ScriptedKey>& keys, const Warn& warn = {});

  // The card's sound goes to each sink in the order they were added.
  void AddSound(pc::AudioSink* sink);
  // The front end's steps at a shown frame and at a mode change; not called once the run
  // has stopped.
  void OnFrame(std::function<void(const pc::Frame&)> step);
  void OnVideoMode(std::function<void(uint8_t mode)> step);
  // The real clock's wait (pc::HostHooks::sleep): the page gives the browser its turn there.
  void OnSleep(std::function<void(pc::Time how_long)> wait);
  // Between a host stop and the exit procedures: the front end stops what may throw.
  void OnStop(std::function<void()> step) { on_stop_ = std::move(step); }
  // Runs the program's exit procedures after a host stop, as DOS would at program end.
  void RunExitChainOnStop() { exit_chain_on_stop_ = true; }

  // Runs `program` (driver::ProgramMain, or a test's stand-in) to its end and returns the
  // exit status. The hooks are cleared after it: nothing of the front end's runs after this,
  // wherever the program stopped.
  int Run(const std::function<void()>& program, std::FILE* messages = stderr);
  bool stopping() const { return stopping_; }

 private:
  class SoundChain;

  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<KeyboardWatch> watch_;
  PollingConsole console_;
  std::function<void()> poll_;
  std::function<void()> on_stop_;
  std::function<void(const pc::Frame&)> on_frame_;
  std::function<void(uint8_t)> on_video_mode_;
  std::unique_ptr<SoundChain> sound_;
  bool exit_chain_on_stop_ = false;
  bool stopping_ = false;
};

}  // namespace host
