// The run's frames and its changes of moment: a frame's turn, a skip to a moment, and a seek,
// which runs the program again from power-on and skips (see run_core.h).
#include <algorithm>

#include "host/run/run_core.h"
#include "pc/real_clock.h"

namespace host {

// Whether the frame's picture is to be composed: for the front end and the fingerprint, never
// on the way to a moment. Otherwise the frame passes here.
bool RunCore::FrameDue(pc::Time at, uint64_t number) {
  if (stopping_) return false;
  if (!(skipping() && at < skip_until_) && (on_frame_ || keep_print_)) return true;
  AtFrame(nullptr, at, number);
  return false;
}

const RunCore::FramePrint* RunCore::StoredPrint(uint64_t number) const {
  if (number == 0 || number > prints_.size()) return nullptr;
  const FramePrint& stored = prints_[static_cast<size_t>(number - 1)];
  return stored.known ? &stored : nullptr;
}

// The fingerprint after frame `number`: the one the run had there before (it was here on
// another pass), else the frame's hash on top of the print before it when that is known, else
// only counted.
void RunCore::KeepPrint(const pc::Frame* frame, pc::Time at, uint64_t number) {
  if (const FramePrint* stored = StoredPrint(number)) {
    fingerprint_ = RunFingerprint(stored->print);
    print_known_ = true;
    return;
  }
  const bool hashed = frame && print_known_;
  if (!hashed) {
    fingerprint_.CountFrame();
    print_known_ = false;
  }
  // A hashed frame's print comes once its fingerprint is taken, with a batch of frames.
  const FramePrint print{at, hashed ? RunPrint{} : fingerprint_.print(), print_known_};
  bool kept = true;
  if (number <= prints_.size()) {
    prints_[static_cast<size_t>(number - 1)] = print;
  } else if (number == prints_.size() + 1) {
    prints_.push_back(print);
  } else {
    kept = false;
  }
  if (!hashed) return;
  if (!kept) return fingerprint_.AddFrame(*frame);
  fingerprint_.AddFrame(*frame, [this, number](const RunPrint& after) {
    prints_[static_cast<size_t>(number - 1)].print = after;
  });
}

// A frame's turn, with its picture when one was composed.
void RunCore::AtFrame(const pc::Frame* frame, pc::Time at, uint64_t number) {
  if (keep_print_) KeepPrint(frame, at, number);
  frame_number_ = number;
  frame_moment_ = at;
  if (read_timeline_) timeline_.AtFrame(at, skipping() && at < skip_until_, read_timeline_);
  if (!skipping()) reached_ = std::max(reached_, at);
  Poll(PollPoint::kFrame);
  if (!skipping() && next_seek_ < seeks_.size() && at >= seeks_[next_seek_].at) {
    SeekTo(seeks_[next_seek_++].to);
  }
  if (skipping() && at >= skip_until_) Land();
  if (skipping()) {
    if (on_passed_) on_passed_();
  } else if (frame && on_frame_) {
    on_frame_(*frame);
  }
  Enter(PollPoint::kFrame);
}

void RunCore::SkipTo(pc::Time at, std::function<void()> reached) {
  skip_until_ = at;
  on_reached_ = std::move(reached);
  // So fast that the machine never waits for the host's clock on the way.
  machine_->real_clock().SetScale(1e9, machine_->Now());
  InstallFrameHooks();
  InstallSound();
}

void RunCore::Land() {
  skip_until_ = -1;
  machine_->real_clock().SetScale(1.0, machine_->Now());
  InstallSound();
  // The front end learns of a change of mode it did not see on the way.
  if (mode_ >= 0 && mode_ != told_mode_ && on_video_mode_) {
    told_mode_ = mode_;
    on_video_mode_(static_cast<uint8_t>(mode_));
  }
  std::function<void()> reached = std::move(on_reached_);
  on_reached_ = {};
  if (reached) reached();
}

void RunCore::SeekTo(pc::Time to, std::function<void()> reached) {
  if (stopping_) return;
  ++passes_;
  // Ahead, the run goes on from where it is: the same as from power-on, without the way there.
  if (to > machine_->Now()) {
    SkipTo(to, std::move(reached));
    return;
  }
  pending_seek_ = Seek{machine_->Now(), to};
  pending_reached_ = std::move(reached);
  throw Rewind{};
}

void RunCore::ScheduleSeeks(std::vector<Seek> seeks) {
  seeks_ = std::move(seeks);
  next_seek_ = 0;
  InstallFrameHooks();
}

// The machine at power-on again, following what the run followed: the recording replayed, or
// its own inputs so far (those of a backward seek's future too).
void RunCore::Restart() {
  const bool own = !replay_ || own_source_;
  Recording source;
  if (replay_) {
    source = *replay_;
  } else {
    source.inputs = recording_.inputs;
    source.checks = recording_.checks;
  }
  source_ = std::move(source);
  replay_ = &*source_;
  own_source_ = own;
  recording_.inputs.clear();
  recording_.checks.clear();
  fingerprint_ = RunFingerprint();
  print_known_ = true;
  skip_until_ = -1;
  Build();
  if (on_restart_) on_restart_();
  SkipTo(pending_seek_->to, std::move(pending_reached_));
  pending_reached_ = {};
}

std::optional<pc::Time> RunCore::FrameMoment(uint64_t number) const {
  if (number == 0 || number > prints_.size()) return std::nullopt;
  return prints_[static_cast<size_t>(number - 1)].at;
}

std::optional<pc::Time> RunCore::StepTarget(SeekStep step) const {
  switch (step) {
    case SeekStep::kFrameBack:
      return frame_number_ > 1 ? FrameMoment(frame_number_ - 1) : std::nullopt;
    case SeekStep::kFrameForward:
      return frame_moment_ + 1;  // the first frame after this one
    case SeekStep::kBack:
      return std::max<pc::Time>(frame_moment_ - kSeekStride, 0);
    case SeekStep::kForward:
      return frame_moment_ + kSeekStride;
    case SeekStep::kStart:
      return pc::Time{0};
  }
  return std::nullopt;
}

int PassShowing(pc::Time at, const std::vector<Seek>& seeks) {
  // Pass k (from 1) shows from the moment the seek before it went to up to the next seek's.
  auto start = [&](size_t k) { return k == 1 ? pc::Time{0} : seeks[k - 2].to; };
  auto end = [&](size_t k) { return k <= seeks.size() ? seeks[k - 1].at : pc::kNever; };
  const size_t passes = seeks.size() + 1;
  for (size_t k = passes; k >= 1; --k) {
    if (start(k) <= at && at < end(k)) return static_cast<int>(k);
  }
  for (size_t k = 1; k <= passes; ++k) {
    if (start(k) > at) return static_cast<int>(k);
  }
  return static_cast<int>(passes);
}

}  // namespace host
