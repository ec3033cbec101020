#include "host/run/run_core.h"

#include <algorithm>
#include <random>

#include "host/launch/values.h"
#include "pc/machine_class.h"
#include "pc/vga.h"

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
  // On the way to a moment the text was shown already, or is not to be.
  void Write(std::string_view text) override {
    core_.Poll(PollPoint::kConsole);
    if (core_.skipping()) return;
    inner_.Write(text);
    if (!text.empty()) at_line_start_ = text.back() == '\n';
  }
  void Echo(std::string_view line) override {
    core_.Poll(PollPoint::kConsole);
    if (core_.skipping()) return;
    inner_.Echo(line);
    at_line_start_ = true;
  }
  std::optional<std::string> ReadLine() override {
    core_.Poll(PollPoint::kConsole);
    std::optional<std::string> line;
    bool end_of_input = false;
    if (!core_.ReplayAnswer(&line, &end_of_input)) {
      line = inner_.ReadLine();
      end_of_input = !line;
    }
    core_.Poll(PollPoint::kConsole);
    RecordedInput in;
    in.kind = end_of_input ? RecordedInput::Kind::kEndOfInput : RecordedInput::Kind::kAnswer;
    in.at = core_.machine_->Now();
    in.text = line.value_or(std::string());
    core_.recording_.inputs.push_back(in);
    // The terminal echoed the line end that was typed.
    if (!core_.skipping()) at_line_start_ = true;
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
    SoundStream& stream = core_.sound_stream_;
    if (stream.bytes_per_second != bytes_per_second || stream.channels != channels) {
      stream = {bytes_per_second, channels, 0};
    }
    stream.bytes += count;
    if (core_.keep_print_ && !core_.stopping_) {
      // On the way to a moment the next frame's print is the one kept, where there is one.
      const uint64_t next = core_.fingerprint_.frames() + 1;
      if (core_.print_known_ && !(core_.skipping() && core_.StoredPrint(next))) {
        core_.fingerprint_.AddSound(bytes, count, bytes_per_second, channels);
      } else {
        core_.fingerprint_.CountSound(count);
        core_.print_known_ = false;
      }
    }
    if (core_.skipping()) return;
    for (pc::AudioSink* sink : sinks_) sink->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  RunCore& core_;
  std::vector<pc::AudioSink*> sinks_;
};

RunCore::RunCore(const RunSetup& setup)
    : config_(MachineConfigFor(*setup.settings, setup.clock, setup.program_path, setup.card)),
      console_(std::make_unique<Console>(*this, *setup.console)),
      sound_(std::make_unique<SoundChain>(*this)),
      keep_print_(setup.keep_recording || setup.replay),
      replay_(setup.replay) {
  // The seed a run without one uses is chosen here, so that its recording can name it: the
  // program, which seeds from the clock, draws the same as from any other seed.
  if (!config_.seed) config_.seed = static_cast<uint32_t>(std::random_device{}());
  if (keep_print_) {
    recording_.seed = *config_.seed;
    recording_.machine = std::string(
        (config_.machine_class ? *config_.machine_class : pc::DefaultMachineClass()).name);
    recording_.card = setup.card ? std::optional<std::string>(CardText(setup.card)) : std::nullopt;
    recording_.program_path = config_.program_path;
    recording_.args = config_.args;
    recording_.music = IdentifyMusic(config_.program_path);
  }
  Build();
}

RunCore::~RunCore() {
  if (machine_) machine_->hooks = {};
}

// The machine at power-on, with the core's hooks and everything the run arms.
void RunCore::Build() {
  watch_.reset();
  machine_.reset();
  machine_.emplace(config_);
  watch_ = std::make_unique<KeyboardWatch>(*machine_);
  pc::HostHooks& hooks = machine_->hooks;
  hooks.console = console_.get();
  hooks.video_mode_changed = [this](uint8_t mode) { VideoModeChanged(mode); };
  if (on_sleep_) hooks.sleep = on_sleep_;
  poll_at_ = -1;
  poll_counts_ = {};
  sound_stream_ = {};
  last_poll_ = {};
  replay_check_ = 0;
  live_keys_.clear();
  replay_keys_.clear();
  replay_answers_.clear();
  InstallFrameHooks();
  InstallSound();
  ScheduleReplayEvents();
  ScheduleScriptedKeys();
  if (poll_timer_) ArmTimerAt(kPollPeriod);
  if (limit_) ArmLimit();
}

// The limit ends the run as an event of its own, which the recording names so that a replay
// ends at the same moment.
void RunCore::ArmLimit() {
  machine_->Schedule(limit_->at, [this] {
    stopped_at_ = RecordedStop{limit_->at, PollPoint::kEvent, 0, kLimitStatus};
    throw HostStop{kLimitStatus, limit_->message};
  });
}

void RunCore::ScheduleReplayEvents() {
  if (!replay_) return;
  if (replay_->stop && replay_->stop->point == PollPoint::kEvent) {
    const RecordedStop stop = *replay_->stop;
    machine_->Schedule(stop.at, [this, stop] {
      if (!replay_) return;
      stopped_at_ = stop;
      throw HostStop{stop.status, ""};
    });
  }
  for (const RecordedInput& in : replay_->inputs) {
    if (in.kind != RecordedInput::Kind::kKey) {
      replay_answers_.push_back(in);
    } else if (in.point != PollPoint::kEvent) {
      replay_keys_.push_back(in);
    } else if (keys_.empty()) {
      // A scripted key enters as an event of its own at its moment, as ScheduleKeys makes
      // it, while the recording is followed. (A run with scripted keys of its own presses
      // them again itself.)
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

// Frames are looked at when anything needs their turn: the fingerprint, the front end's step,
// a replay's keys, a skip or a seek. A picture is composed only when one is wanted.
void RunCore::InstallFrameHooks() {
  pc::HostHooks& hooks = machine_->hooks;
  // Installed once for each machine, never while one of them runs.
  if (hooks.frame_due || (!keep_print_ && !on_frame_ && !replay_ && seeks_.empty() && !skipping()))
    return;
  hooks.frame_due = [this](pc::Time at, uint64_t number) { return FrameDue(at, number); };
  hooks.frame_shown = [this](const pc::Frame& frame) {
    if (!stopping_) AtFrame(&frame, frame.time, frame.number);
  };
}

// The fingerprint first, then the sinks; on the way to a moment, the sinks hear nothing.
void RunCore::InstallSound() {
  pc::HostHooks& hooks = machine_->hooks;
  const size_t sinks = sound_->size();
  if (keep_print_) {
    hooks.sound = sound_.get();
  } else if (sinks == 0 || skipping()) {
    hooks.sound = nullptr;
  } else {
    // Without the fingerprint, one sink takes the sound straight from the card.
    hooks.sound = sinks == 1 ? sound_->front() : sound_.get();
  }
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
  // The recording followed ended here (a link's does, where it was made).
  if (!print_known_ && replay_ && replay_->end && replay_->end->hashed && replay_->end->at == now &&
      fingerprint_.print().frames == replay_->end->print.frames &&
      fingerprint_.print().sound_bytes == replay_->end->print.sound_bytes) {
    fingerprint_ = RunFingerprint(replay_->end->print);
    print_known_ = true;
  }
  watch_->Look();
  // On the way to a moment nothing of the front end's runs.
  if (!poll_ || skipping()) return;
  try {
    poll_();
  } catch (const HostStop&) {
    stopped_at_ = last_poll_;
    throw;
  }
}

void RunCore::PollAside() {
  if (stopping_ || skipping()) return;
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
  poll_timer_ = true;
  ArmTimerAt(kPollPeriod);
}

// Re-armed from the moment it was due, so that the polls fall at the same moments on every
// run.
void RunCore::ArmTimerAt(pc::Time at) {
  machine_->Schedule(at, [this, at] {
    ArmTimerAt(at + kPollPeriod);
    Poll(PollPoint::kTimer);
    if (keep_print_ && at % kCheckEvery == 0) Check(at);
    Enter(PollPoint::kTimer);
  });
}

void RunCore::SetLimit(pc::Time at, std::string message) {
  limit_ = Limit{at, std::move(message)};
  ArmLimit();
}

void RunCore::ScheduleKeys(const std::vector<ScriptedKey>& keys, const Warn& warn) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  warn_ = warn;
  warned_.assign(keys_.size(), false);
  ScheduleScriptedKeys();
}

void RunCore::ScheduleScriptedKeys() {
  pc::Keyboard& keyboard = machine_->keyboard();
  for (size_t i = 0; i < keys_.size(); ++i) {
    const uint8_t code = keys_[i].make_code;
    const pc::Time at = keys_[i].at;
    machine_->Schedule(at, [this, &keyboard, code, at, i] {
      // Each warning once, however often a seek passes the key again.
      if (warn_ && !warned_[i]) {
        if (const std::string why = watch_->Unseen(); !why.empty()) {
          warned_[i] = true;
          warn_("warning: the scripted key " + KeyName(code) + " at virtual second " +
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
  source_.reset();
  own_source_ = false;
  replay_keys_.clear();
  replay_answers_.clear();
  // The frames from here on are another run's.
  const uint64_t shown = machine_->vga().frames_composed();
  if (prints_.size() > shown) prints_.resize(static_cast<size_t>(shown));
  reached_ = machine_->Now();
  timeline_.DropAfter(reached_);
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

// False when the line is not the recording's to give: no recording followed, or the run's own
// inputs followed past their last line.
bool RunCore::ReplayAnswer(std::optional<std::string>* line, bool* end_of_input) {
  if (!replay_) return false;
  const pc::Time now = machine_->Now();
  if (replay_answers_.empty()) {
    if (own_source_) return false;
    Differs("the program asked for a line at " + Where(now, fingerprint_.print().frames) +
            " where the recording has none");
    *end_of_input = true;
    line->reset();
    return true;
  }
  const RecordedInput in = replay_answers_.front();
  replay_answers_.pop_front();
  if (in.at != now) {
    Differs("the program asked for a line at " + Where(now, fingerprint_.print().frames) +
            ", the recording at virtual second " + SecondsText(in.at));
  }
  *end_of_input = in.kind == RecordedInput::Kind::kEndOfInput;
  if (*end_of_input) {
    line->reset();
  } else {
    *line = in.text;
  }
  return true;
}

const Checkpoint* RunCore::KnownCheck(pc::Time at) const {
  if (!replay_) return nullptr;
  const std::vector<Checkpoint>& checks = replay_->checks;
  auto it = std::lower_bound(checks.begin(), checks.end(), at,
                             [](const Checkpoint& c, pc::Time t) { return c.at < t; });
  return it != checks.end() && it->at == at ? &*it : nullptr;
}

void RunCore::Check(pc::Time at) {
  if (!print_known_) {
    // Past frames not hashed, the recording followed vouches for the fingerprint.
    if (const Checkpoint* known = KnownCheck(at)) Vouched(known->print, at);
    return;
  }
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

// The recording followed gives the fingerprint at `at`, where the run's own is not known: it
// is taken where the run has shown as many frames and played as many sound bytes.
void RunCore::Vouched(const RunPrint& print, pc::Time at) {
  const RunPrint mine = fingerprint_.print();
  if (mine.frames != print.frames || mine.sound_bytes != print.sound_bytes) {
    Differs("the run first differs from the recording by virtual second " + SecondsText(at) + ": " +
            std::to_string(mine.frames) + " frames and " + std::to_string(mine.sound_bytes) +
            " sound bytes, the recording " + std::to_string(print.frames) + " and " +
            std::to_string(print.sound_bytes));
    return;
  }
  fingerprint_ = RunFingerprint(print);
  print_known_ = true;
  recording_.checks.push_back({at, print});
}

void RunCore::Differs(const std::string& what) {
  if (difference_.empty()) difference_ = what;
}

void RunCore::FinishReplay(int status) {
  RecordingEnd& mine = *recording_.end;
  const std::optional<RecordingEnd>& theirs = replay_->end;
  if (!theirs) return;
  const bool counts = mine.print.frames == theirs->print.frames &&
                      mine.print.sound_bytes == theirs->print.sound_bytes;
  // Ended past frames not hashed: the recording's end vouches for the fingerprint.
  if (!mine.hashed && counts && mine.at == theirs->at && mine.status == theirs->status) {
    mine.print = theirs->print;
    mine.hashed = theirs->hashed;
  }
  // Where either has no hashes, their counts are what is compared.
  const bool same = mine.hashed && theirs->hashed ? mine.print == theirs->print : counts;
  if (mine.at != theirs->at || mine.status != status || !same) {
    Differs("the run ended at " + Where(mine.at, mine.print.frames) + " with status " +
            std::to_string(mine.status) + ", the recording at " +
            Where(theirs->at, theirs->print.frames) + " with status " +
            std::to_string(theirs->status) + (same ? "" : "; the frames or the sound differ"));
  }
}

void RunCore::AddSound(pc::AudioSink* sink) {
  sound_->Add(sink);
  InstallSound();
}

void RunCore::OnFrame(std::function<void(const pc::Frame&)> step) {
  on_frame_ = std::move(step);
  InstallFrameHooks();
}

void RunCore::VideoModeChanged(uint8_t mode) {
  mode_ = mode;
  if (stopping_ || skipping() || !on_video_mode_) return;
  told_mode_ = mode;
  on_video_mode_(mode);
}

void RunCore::OnVideoMode(std::function<void(uint8_t)> step) {
  on_video_mode_ = std::move(step);
}

void RunCore::OnSleep(std::function<void(pc::Time)> wait) {
  on_sleep_ = std::move(wait);
  machine_->hooks.sleep = on_sleep_;
}

RecordingEnd RunCore::EndAt(pc::Time at, int status) const {
  RecordingEnd end{at, status, fingerprint_.print(), print_known_};
  if (!print_known_) end.print.frame_hash = end.print.sound_hash = 0;
  return end;
}

Recording RunCore::RecordingNow() const {
  Recording r = recording_;
  if (!r.end) {
    // Up to here: a replay stops at the poll that asked for it, where the machine stands.
    r.stop = stopping_ && stopped_at_ ? *stopped_at_ : last_poll_;
    r.stop->status = 0;
    r.end = EndAt(r.stop->at, 0);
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
  int status = 0;
  for (;;) {
    try {
      status = RunProgram(program, options, messages);
      break;
    } catch (const Rewind&) {
      Restart();
    }
  }
  // The program may have stopped anywhere: no callback may run while the outputs close.
  machine_->hooks = {};
  if (keep_print_) {
    if (stopping_) {
      RecordedStop stop = stopped_at_ ? *stopped_at_ : last_poll_;
      stop.status = status;
      recording_.stop = stop;
    }
    // A stop ends the run where it was thrown, not after the exit procedures.
    recording_.end = EndAt(stopping_ ? stopped_now_ : machine_->Now(), status);
    if (replay_) FinishReplay(status);
  }
  return status;
}

}  // namespace host
