#include "host/run/run_core.h"

#include <random>

#include "host/launch/values.h"
#include "pc/machine_class.h"

namespace host {

namespace {

constexpr pc::Time kCheckEvery = pc::Seconds(1);

std::string CardText(const std::optional<pc::BlasterSettings>& card) {
  if (!card) return "none";
  char text[48];
  std::snprintf(text, sizeof text, "A%X I%d D%d T%d", card->base, card->irq, card->dma, card->type);
  return text;
}

std::string Where(pc::Time at, uint64_t frames) {
  return "virtual second " + SecondsText(at) + " (frame " + std::to_string(frames) + ")";
}

}  // namespace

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

Settings SettingsOf(const Recording& recording) {
  Settings s;
  s.seed = recording.seed;
  s.machine = pc::FindMachineClass(recording.machine);
  s.blaster = recording.card ? *recording.card : std::string("none");
  s.program_path = recording.program_path;
  s.args = recording.args;
  return s;
}

// The dialogue's console with the run's polls around every access; the answers kept in the
// recording, or taken from the one being replayed.
class RunCore::Console : public pc::Console {
 public:
  Console(RunCore& core, pc::Console& inner) : core_(core), inner_(inner) {}
  void Write(std::string_view text) override {
    core_.Poll(PollPoint::kConsole);
    inner_.Write(text);
    if (!text.empty()) at_line_start_ = text.back() == '\n';
  }
  void Echo(std::string_view line) override {
    core_.Poll(PollPoint::kConsole);
    inner_.Echo(line);
    at_line_start_ = true;
  }
  std::optional<std::string> ReadLine() override {
    core_.Poll(PollPoint::kConsole);
    std::optional<std::string> line;
    bool end_of_input = false;
    if (core_.replaying()) {
      line = core_.ReplayAnswer(&end_of_input);
    } else {
      line = inner_.ReadLine();
      end_of_input = !line;
    }
    core_.Poll(PollPoint::kConsole);
    if (core_.keep_) {
      RecordedInput in;
      in.kind = end_of_input ? RecordedInput::Kind::kEndOfInput : RecordedInput::Kind::kAnswer;
      in.at = core_.machine_->Now();
      in.text = line.value_or(std::string());
      core_.recording_.inputs.push_back(in);
    }
    // The terminal echoed the line end that was typed.
    at_line_start_ = true;
    return line;
  }
  bool IsTerminal() const override { return inner_.IsTerminal(); }
  void Clear() override { inner_.Clear(); }
  bool at_line_start() const { return at_line_start_; }

 private:
  RunCore& core_;
  pc::Console& inner_;
  bool at_line_start_ = true;
};

// The fingerprint first, then the sinks in order.
class RunCore::SoundChain : public pc::AudioSink {
 public:
  explicit SoundChain(RunCore& core) : core_(core) {}
  void Add(pc::AudioSink* sink) { sinks_.push_back(sink); }
  size_t size() const { return sinks_.size(); }
  pc::AudioSink* front() const { return sinks_.front(); }
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    if (core_.keep_ && !core_.stopping_) {
      core_.fingerprint_.AddSound(bytes, count, bytes_per_second, channels);
    }
    if (core_.skipping()) return;
    for (pc::AudioSink* sink : sinks_) sink->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  RunCore& core_;
  std::vector<pc::AudioSink*> sinks_;
};

RunCore::RunCore(const RunSetup& setup)
    : console_(std::make_unique<Console>(*this, *setup.console)),
      sound_(std::make_unique<SoundChain>(*this)),
      keep_(setup.keep_recording || setup.replay),
      replay_(setup.replay) {
  pc::MachineConfig config =
      MachineConfigFor(*setup.settings, setup.clock, setup.program_path, setup.card);
  // The seed a run without one uses is chosen here, so that its recording can name it: the
  // program, which seeds from the clock, draws the same as from any other seed.
  if (!config.seed) config.seed = static_cast<uint32_t>(std::random_device{}());
  machine_ = std::make_unique<pc::Machine>(config);
  watch_ = std::make_unique<KeyboardWatch>(*machine_);
  machine_->hooks.console = console_.get();
  if (keep_) {
    recording_.seed = *config.seed;
    recording_.machine = std::string(
        (config.machine_class ? *config.machine_class : pc::DefaultMachineClass()).name);
    recording_.card = setup.card ? std::optional<std::string>(CardText(setup.card)) : std::nullopt;
    recording_.program_path = config.program_path;
    recording_.args = config.args;
    recording_.music = IdentifyMusic(config.program_path);
    machine_->hooks.sound = sound_.get();
    OnFrame({});
  }
  if (replay_) {
    for (const RecordedInput& in : replay_->inputs) {
      if (in.kind != RecordedInput::Kind::kKey) {
        replay_answers_.push_back(in);
      } else if (in.point != PollPoint::kEvent) {
        replay_keys_.push_back(in);
      } else {
        // A scripted key enters as an event of its own at its moment, as ScheduleKeys makes
        // it, while the recording is followed.
        const uint8_t byte = in.byte;
        const pc::Time at = in.at;
        machine_->Schedule(at, [this, byte, at] {
          if (!replay_) return;
          machine_->keyboard().Push(byte);
          RecordKey(at, PollPoint::kEvent, byte);
        });
      }
    }
  }
}

RunCore::~RunCore() {
  if (machine_) machine_->hooks = {};
}

bool RunCore::console_at_line_start() const {
  return console_->at_line_start();
}

void RunCore::Poll(PollPoint point) {
  if (stopping_) return;
  const pc::Time now = machine_->Now();
  if (now != poll_at_) {
    poll_at_ = now;
    poll_counts_ = {};
  }
  last_poll_ = {now, point, poll_counts_[static_cast<size_t>(point)]++, 0};
  if (replay_ && replay_->stop && replay_->stop->at == now && replay_->stop->point == point &&
      replay_->stop->index == last_poll_.index) {
    stopped_at_ = last_poll_;
    throw HostStop{replay_->stop->status, ""};
  }
  watch_->Look();
  if (!poll_) return;
  try {
    poll_();
  } catch (const HostStop&) {
    stopped_at_ = last_poll_;
    throw;
  }
}

void RunCore::PollAside() {
  if (stopping_) return;
  watch_->Look();
  if (!poll_) return;
  try {
    poll_();
  } catch (const HostStop&) {
    // A replay stops at the poll before the hold: the machine has not moved since.
    stopped_at_ = last_poll_;
    throw;
  }
}

void RunCore::ArmPollTimer() {
  ArmTimerAt(kPollPeriod);
}

// Re-armed from the moment it was due, so that the polls fall at the same moments on every
// run.
void RunCore::ArmTimerAt(pc::Time at) {
  machine_->Schedule(at, [this, at] {
    ArmTimerAt(at + kPollPeriod);
    Poll(PollPoint::kTimer);
    if (keep_ && at % kCheckEvery == 0) Check(at);
    Enter(PollPoint::kTimer);
  });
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
    machine_->Schedule(at, [this, &keyboard, code, at, watch, warn] {
      if (warn) {
        if (const std::string why = watch->Unseen(); !why.empty()) {
          warn("warning: the scripted key " + KeyName(code) + " at virtual second " +
               SecondsText(at) + " comes " + why + "; the program never sees it");
        }
      }
      keyboard.Press(code);
      RecordKey(at, PollPoint::kEvent, code);
    });
    machine_->Schedule(at + kKeyHold, [this, &keyboard, code, at] {
      keyboard.Release(code);
      RecordKey(at + kKeyHold, PollPoint::kEvent, static_cast<uint8_t>(code | 0x80));
    });
  }
}

void RunCore::RecordKey(pc::Time at, PollPoint point, uint8_t byte) {
  if (!keep_) return;
  RecordedInput in;
  in.kind = RecordedInput::Kind::kKey;
  in.at = at;
  in.point = point;
  in.byte = byte;
  recording_.inputs.push_back(in);
}

void RunCore::QueueKey(uint8_t scan_byte) {
  if (replay_) DropReplay();
  live_keys_.push_back(scan_byte);
}

void RunCore::DropReplay() {
  replay_ = nullptr;
  replay_keys_.clear();
  replay_answers_.clear();
}

void RunCore::Enter(PollPoint point) {
  const pc::Time now = machine_->Now();
  pc::Keyboard& keyboard = machine_->keyboard();
  auto enter = [&](uint8_t byte) {
    keyboard.Push(byte);
    RecordKey(now, point, byte);
  };
  while (!replay_keys_.empty() &&
         (replay_keys_.front().at < now ||
          (replay_keys_.front().at == now && replay_keys_.front().point == point))) {
    const RecordedInput key = replay_keys_.front();
    replay_keys_.pop_front();
    if (key.at < now) {
      Differs("a key the recording gave at virtual second " + SecondsText(key.at) + " (at the " +
              PollPointName(key.point) + "'s turn) found no such turn");
    }
    enter(key.byte);
  }
  while (!live_keys_.empty()) {
    enter(live_keys_.front());
    live_keys_.pop_front();
  }
}

std::optional<std::string> RunCore::ReplayAnswer(bool* end_of_input) {
  const pc::Time now = machine_->Now();
  if (replay_answers_.empty()) {
    Differs("the program asked for a line at " + Where(now, fingerprint_.print().frames) +
            " where the recording has none");
    *end_of_input = true;
    return std::nullopt;
  }
  const RecordedInput in = replay_answers_.front();
  replay_answers_.pop_front();
  if (in.at != now) {
    Differs("the program asked for a line at " + Where(now, fingerprint_.print().frames) +
            ", the recording at virtual second " + SecondsText(in.at));
  }
  *end_of_input = in.kind == RecordedInput::Kind::kEndOfInput;
  if (*end_of_input) return std::nullopt;
  return in.text;
}

void RunCore::Check(pc::Time at) {
  const Checkpoint check{at, fingerprint_.print()};
  recording_.checks.push_back(check);
  if (!replay_) return;
  const std::vector<Checkpoint>& checks = replay_->checks;
  while (replay_check_ < checks.size() && checks[replay_check_].at < check.at) ++replay_check_;
  if (replay_check_ < checks.size() && checks[replay_check_].at == check.at &&
      !(checks[replay_check_].print == check.print)) {
    const pc::Time since = replay_check_ > 0 ? checks[replay_check_ - 1].at : 0;
    Differs("the run first differs from the recording between virtual seconds " +
            SecondsText(since) + " and " + SecondsText(check.at) + ", by frame " +
            std::to_string(check.print.frames) + ": its frames or its sound there are not the " +
            "recording's");
  }
}

void RunCore::Differs(const std::string& what) {
  if (difference_.empty()) difference_ = what;
}

void RunCore::FinishReplay(int status) {
  const RecordingEnd& mine = *recording_.end;
  const std::optional<RecordingEnd>& theirs = replay_->end;
  if (!theirs) return;
  if (mine.at != theirs->at || mine.status != status || !(mine.print == theirs->print)) {
    Differs("the run ended at " + Where(mine.at, mine.print.frames) + " with status " +
            std::to_string(mine.status) + ", the recording at " +
            Where(theirs->at, theirs->print.frames) + " with status " +
            std::to_string(theirs->status) +
            (mine.print == theirs->print ? "" : "; the frames or the sound differ"));
  }
}

void RunCore::AddSound(pc::AudioSink* sink) {
  sound_->Add(sink);
  // Without the fingerprint, one sink takes the sound straight from the card.
  machine_->hooks.sound = !keep_ && sound_->size() == 1 ? sound_->front() : sound_.get();
}

void RunCore::OnFrame(std::function<void(const pc::Frame&)> step) {
  if (step) on_frame_ = std::move(step);
  machine_->hooks.frame_shown = [this](const pc::Frame& frame) {
    if (stopping_) return;
    if (keep_) fingerprint_.AddFrame(frame);
    Poll(PollPoint::kFrame);
    if (skipping() && frame.time >= skip_until_) {
      skip_until_ = -1;
      machine_->real_clock().SetScale(1.0, machine_->Now());
      if (on_reached_) on_reached_();
    }
    if (on_frame_ && !skipping()) on_frame_(frame);
    Enter(PollPoint::kFrame);
  };
}

void RunCore::SkipTo(pc::Time at, std::function<void()> reached) {
  skip_until_ = at;
  on_reached_ = std::move(reached);
  // So fast that the machine never waits for the host's clock on the way.
  machine_->real_clock().SetScale(1e9, machine_->Now());
  if (!machine_->hooks.frame_shown) OnFrame({});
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

Recording RunCore::RecordingNow() const {
  Recording r = recording_;
  if (!r.end) {
    // Up to here: a replay stops at the poll that asked for it, where the machine stands.
    r.stop = stopping_ && stopped_at_ ? *stopped_at_ : last_poll_;
    r.stop->status = 0;
    r.end = RecordingEnd{r.stop->at, 0, fingerprint_.print()};
  }
  return r;
}

int RunCore::Run(const std::function<void()>& program, std::FILE* messages) {
  RunOptions options;
  options.exit_chain_on_stop = exit_chain_on_stop_;
  options.on_stop = [this] {
    stopping_ = true;
    stopped_now_ = machine_->Now();
    if (on_stop_) on_stop_();
  };
  const int status = RunProgram(program, options, messages);
  // The program may have stopped anywhere: no callback may run while the outputs close.
  machine_->hooks = {};
  if (keep_) {
    if (stopping_) {
      RecordedStop stop = stopped_at_ ? *stopped_at_ : last_poll_;
      stop.status = status;
      recording_.stop = stop;
    }
    // A stop ends the run where it was thrown, not after the exit procedures.
    recording_.end =
        RecordingEnd{stopping_ ? stopped_now_ : machine_->Now(), status, fingerprint_.print()};
    if (replay_) FinishReplay(status);
  }
  return status;
}

}  // namespace host
