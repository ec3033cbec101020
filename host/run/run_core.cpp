#include "host/run/run_core.h"

#include "host/launch/values.h"

namespace host {

pc::MachineConfig MachineConfigFor(const Settings& settings, pc::ClockMode clock,
                                   std::string program_path,
                                   const std::optional<pc::BlasterSettings>& card) {
  pc::MachineConfig config;
  config.clock = clock;
  config.seed = settings.seed;
  config.program_path = std::move(program_path);
  config.args = settings.args;
  config.card = card;
  config.machine_class = settings.machine;
  return config;
}

// The sinks in order; passes nothing on when there are none.
class RunCore::SoundChain : public pc::AudioSink {
 public:
  void Add(pc::AudioSink* sink) { sinks_.push_back(sink); }
  size_t size() const { return sinks_.size(); }
  pc::AudioSink* front() const { return sinks_.front(); }
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    for (pc::AudioSink* sink : sinks_) sink->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  std::vector<pc::AudioSink*> sinks_;
};

RunCore::RunCore(const RunSetup& setup)
    : console_(*setup.console, [this] { Poll(); }), sound_(std::make_unique<SoundChain>()) {
  machine_ = std::make_unique<pc::Machine>(
      MachineConfigFor(*setup.settings, setup.clock, setup.program_path, setup.card));
  watch_ = std::make_unique<KeyboardWatch>(*machine_);
  machine_->hooks.console = &console_;
}

RunCore::~RunCore() {
  if (machine_) machine_->hooks = {};
}

void RunCore::Poll() {
  if (stopping_) return;
  watch_->Look();
  if (poll_) poll_();
}

void RunCore::ArmPollTimer(pc::Time period) {
  // Re-armed from the moment it was due, so that the polls fall at the same moments on every
  // run.
  struct Timer {
    static void Arm(RunCore* core, pc::Time at, pc::Time period) {
      core->machine_->Schedule(at, [core, at, period] {
        Arm(core, at + period, period);
        core->Poll();
      });
    }
  };
  Timer::Arm(this, period, period);
}

void RunCore::SetLimit(pc::Time at, std::string message) {
  machine_->Schedule(at, [message = std::move(message)] { throw HostStop{kLimitStatus, message}; });
}

void RunCore::ScheduleKeys(const std::vector<ScriptedKey>& keys, const Warn& warn) {
  pc::Keyboard& keyboard = machine_->keyboard();
  KeyboardWatch* watch = watch_.get();
  for (const ScriptedKey& key : keys) {
    const uint8_t code = key.make_code;
    const pc::Time at = key.at;
    machine_->Schedule(at, [&keyboard, code, at, watch, warn] {
      if (warn) {
        if (const std::string why = watch->Unseen(); !why.empty()) {
          warn("warning: the scripted key " + KeyName(code) + " at virtual second " +
               SecondsText(at) + " comes " + why + "; the program never sees it");
        }
      }
      keyboard.Press(code);
    });
    machine_->Schedule(at + kKeyHold, [&keyboard, code] { keyboard.Release(code); });
  }
}

void RunCore::AddSound(pc::AudioSink* sink) {
  sound_->Add(sink);
  // One sink takes the sound straight from the card.
  machine_->hooks.sound = sound_->size() == 1 ? sound_->front() : sound_.get();
}

void RunCore::OnFrame(std::function<void(const pc::Frame&)> step) {
  on_frame_ = std::move(step);
  machine_->hooks.frame_shown = [this](const pc::Frame& frame) {
    if (!stopping_) on_frame_(frame);
  };
}

void RunCore::OnVideoMode(std::function<void(uint8_t)> step) {
  on_video_mode_ = std::move(step);
  machine_->hooks.video_mode_changed = [this](uint8_t mode) {
    if (!stopping_) on_video_mode_(mode);
  };
}

void RunCore::OnSleep(std::function<void(pc::Time)> wait) {
  machine_->hooks.sleep = std::move(wait);
}

int RunCore::Run(const std::function<void()>& program, std::FILE* messages) {
  RunOptions options;
  options.exit_chain_on_stop = exit_chain_on_stop_;
  options.on_stop = [this] {
    stopping_ = true;
    if (on_stop_) on_stop_();
  };
  const int status = RunProgram(program, options, messages);
  // The program may have stopped anywhere: no callback may run while the outputs close.
  machine_->hooks = {};
  return status;
}

}  // namespace host
