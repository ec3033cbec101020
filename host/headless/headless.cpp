#include "host/headless/headless.h"

#include <cstdlib>
#include <memory>

#include "host/capture/child_process.h"
#include "host/capture/frame_capture.h"
#include "host/capture/output_file.h"
#include "host/capture/run_hash.h"
#include "host/capture/video_recorder.h"
#include "host/capture/wav_sink.h"
#include "host/launch/card_warning.h"
#include "host/launch/values.h"
#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "host/process/show_stats.h"
#include "host/xray/xray_shots.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

namespace {

constexpr const char* kPrefix = "vecballs-headless: ";

// The card's bytes to the WAV file and the video, whichever there are; the first failure of
// the WAV file (a write error, the format's size limit) and an interrupt end the run there.
class AudioTee : public pc::AudioSink {
 public:
  AudioTee(WavSink* wav, pc::AudioSink* video, std::function<void()> poll)
      : wav_(wav), video_(video), poll_(std::move(poll)) {}
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    poll_();
    if (wav_) {
      wav_->Play(bytes, count, bytes_per_second, channels, when);
      if (!wav_->ok()) {
        poll_();  // a write cut short by a signal is the signal's
        throw HostStop{1, kPrefix + wav_->error()};
      }
    }
    if (video_) video_->Play(bytes, count, bytes_per_second, channels, when);
  }

 private:
  WavSink* wav_;
  pc::AudioSink* video_;
  std::function<void()> poll_;
};

std::string Joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : a + ", " + b;
}

// Each picture waits for the last stretch of the run that shows its moment.
std::vector<ScheduledShot> InPasses(std::vector<ScheduledShot> shots,
                                    const std::vector<Seek>& seeks) {
  for (ScheduledShot& shot : shots) shot.pass = PassShowing(shot.at, seeks);
  return shots;
}

// One run: its outputs, the run core and the steps between them, in order.
class Session {
 public:
  explicit Session(const HeadlessRun& run)
      : run_(run),
        o_(*run.options),
        capture_(InPasses(o_.shots, o_.seeks), o_.shots_dir),
        xrays_(InPasses(o_.xrays, o_.seeks), o_.xray_dir,
               {.plane = o_.xray_plane, .explain = o_.xray_explain}) {}

  void Say(const std::string& line) {
    std::fprintf(run_.messages, "%s%s\n", kPrefix, VisibleControls(line).c_str());
  }

  // The WAV file and the video open before the program starts: a failure ends the run
  // before anything is shown. Returns 0, or the exit status.
  int OpenOutputs() {
    if (!o_.record.empty() && !record_.Open(o_.record)) {
      if (int signal = CaughtSignal()) return 128 + signal;
      Say(record_.error());
      return 1;
    }
    if (!o_.wav.empty()) {
      wav_ = std::make_unique<WavSink>(o_.wav);
      if (!wav_->ok()) {
        // A FIFO waits for its reader when opened: a signal can end the wait.
        if (int signal = CaughtSignal()) {
          Say("interrupted; " + o_.wav + " not written");
          return 128 + signal;
        }
        Say(wav_->error());
        return 1;
      }
    }
    if (!o_.video.empty()) {
      std::string ffmpeg = FindOnPath("ffmpeg", std::getenv("PATH"));
      if (ffmpeg.empty()) {
        Say("--video needs the ffmpeg program, and there is none on PATH");
        return 2;
      }
      video_ = std::make_unique<VideoRecorder>(o_.video, ffmpeg, run_.messages);
      std::string error;
      if (!video_->Open(&error)) {
        // A FIFO waits for its reader when opened: a signal can end the wait.
        if (int signal = CaughtSignal()) {
          Say("interrupted; " + o_.video + " not written");
          return 128 + signal;
        }
        Say(error);
        return 1;
      }
    }
    return 0;
  }

  // The machine, with the console, the sound's and the frames' captures on its door.
  void BuildMachine() {
    RunSetup setup;
    setup.settings = &o_;
    setup.clock = pc::ClockMode::Virtual;
    setup.program_path = run_.program_path;
    setup.card = run_.card;
    setup.console = run_.console;
    setup.replay = run_.replay;
    setup.keep_recording = !o_.record.empty();
    core_ = std::make_unique<RunCore>(setup);
    core_->SetPoll([this] { Poll(); });
    audio_ = std::make_unique<AudioTee>(wav_.get(), video_.get(),
                                        [this] { core_->Poll(PollPoint::kSound); });
    if (wav_ || video_) core_->AddSound(audio_.get());
    if (o_.stats) core_->AddSound(&gaps_);
    if (o_.hash) {
      hash_ = std::make_unique<RunHash>(stdout);
      core_->AddSound(hash_.get());
    }
    if (shots() || video_ || hash_ || xrays_.active()) {
      core_->OnFrame([this](const pc::Frame& frame) { OnFrame(frame); });
    }
    if (!o_.seeks.empty()) {
      core_->ScheduleSeeks(o_.seeks);
      core_->OnRestart([this] { xrays_.Restart(); });
      if (xrays_.active()) core_->OnFramePassed([this] { xrays_.Passed(core_->machine()); });
    }
  }

  // The scripted keys, the polls for a signal where nothing else passes by, the limit.
  void ScheduleEvents() {
    core_->ScheduleKeys(o_.keys, [this](const std::string& line) { Say(line); });
    core_->ArmPollTimer();
    core_->SetLimit(o_.limit, std::string(kPrefix) +
                                  "the program had not ended by virtual second " +
                                  SecondsText(o_.limit) + "; giving up");
  }

  int RunProgramToItsEnd() {
    std::fflush(stdout);
    return core_->Run([this] { ProgramThenLastFrames(); }, run_.messages);
  }

  // Completes every output; an output that fails turns a good status into 1.
  int CloseOutputs(int status) {
    if (hash_) hash_->Finish();
    if (record_.is_open()) {
      // However the run ended (the limit, a signal, a failed output), the recording says how.
      const std::string text = WriteRecording(core_->recording());
      if (!record_.Write(text.data(), text.size()) || !record_.Commit()) {
        Say(record_.error());
        if (status == 0) status = 1;
      }
    }
    if (wav_ && !wav_->ok()) {
      wav_->Abandon();  // said when it failed
    } else if (wav_ && !wav_->Close()) {
      Say(wav_->error());
      if (status == 0) status = 1;
    }
    if (video_ && CaughtSignal()) {
      video_->Abandon();
    } else if (video_) {
      std::string error;
      if (!video_->Finish(&error)) {
        if (!error.empty()) Say(error);
        // A signal while ffmpeg finished (the last frames, the mux) ends the run as any other.
        if (int signal = CaughtSignal()) {
          status = 128 + signal;
        } else if (status == 0) {
          status = 1;
        }
      }
    }
    return status;
  }

  // A replay that did not follow its recording says where it first left it.
  int CheckReplay(int status) {
    if (!run_.replay || core_->difference().empty()) return status;
    Say(o_.replay + ": " + core_->difference());
    return kReplayDiffersStatus;
  }

  // The figures asked for, and the pictures no frame came for.
  void ReportTheEnd() {
    if (o_.stats) {
      PrintShowStats(run_.messages, "vecballs-headless", core_->machine().vga().display_counts());
      PrintSoundGaps(run_.messages, "vecballs-headless", gaps_);
    }
    for (const ScheduledShot& shot : capture_.pending()) {
      Say("no frame was shown at or after " + SecondsText(shot.at) + " s; " + shot.file +
          " not written");
    }
    for (const ScheduledShot& shot : xrays_.pending()) {
      Say("no retrace came at or after " + SecondsText(shot.at) + " s; " + shot.file +
          " not written");
    }
  }

 private:
  bool shots() const { return !o_.shots.empty() || !o_.shots_dir.empty(); }

  // The series' last frames are written before the run's end is told: one that cannot be
  // written ends the run as it would have when it was shown, whatever ended it after.
  void ProgramThenLastFrames() {
    try {
      run_.program();
    } catch (...) {
      FinishFrames();
      throw;
    }
    FinishFrames();
  }

  void FinishFrames() {
    try {
      capture_.Finish();
    } catch (const HostStop&) {
      core_->PollAside();  // a picture cut short by a signal (a FIFO's open, say) is the signal's
      throw;
    }
  }

  // A signal caught (see host/process/interrupt.h) ends the run at the next frame, sound
  // block or console access: the WAV file is completed with what was played so far, every
  // other unfinished output removed.
  void Poll() {
    const int signal = CaughtSignal();
    if (!signal) return;
    capture_.Drop();  // the frames not yet written are not waited for
    std::string lost;
    for (const std::string& path : UnfinishedOutputs()) {
      if (wav_ && wav_->ok() && path == o_.wav) continue;
      if (path == o_.record) continue;
      lost = Joined(lost, path);
    }
    for (const std::string& file : capture_.failed()) lost = Joined(lost, file);
    for (const ScheduledShot& shot : capture_.pending()) lost = Joined(lost, shot.file);
    for (const ScheduledShot& shot : xrays_.pending()) lost = Joined(lost, shot.file);
    std::string message = kPrefix + std::string("interrupted");
    if (!lost.empty()) message += "; " + lost + " not written";
    if (wav_ && wav_->ok()) message += "; " + o_.wav + " holds the sound up to here";
    if (!o_.record.empty()) message += "; " + o_.record + " holds the run up to here";
    if (!o_.shots_dir.empty()) {
      message += "; " + o_.shots_dir + " holds " + std::to_string(capture_.series_written()) +
                 " complete frames";
    }
    throw HostStop{128 + signal, message};
  }

  void OnFrame(const pc::Frame& frame) {
    capture_.SetPass(core_->passes());
    xrays_.SetPass(core_->passes());
    if (hash_) hash_->OnFrame(frame);
    if (shots()) {
      try {
        capture_.OnFrame(frame);
      } catch (const HostStop&) {
        core_->PollAside();  // a picture cut short by a signal (a FIFO's open, say) is the signal's
        throw;
      }
    }
    if (xrays_.active()) {
      pc::Machine& machine = core_->machine();
      if (xrays_.Due(machine.Now())) FinishFrames();  // the files in the order they are due
      xrays_.OnRetrace(machine);
    }
    if (video_) {
      pc::Vga& vga = core_->machine().vga();
      VideoTiming timing{vga.DotClockHz(),
                         static_cast<int64_t>(vga.DotsPerLine()) * vga.LinesPerFrame()};
      video_->OnFrame(frame, timing);
    }
  }

  const HeadlessRun& run_;
  const HeadlessOptions& o_;
  FrameCapture capture_;
  xray::Shots xrays_;
  OutputFile record_;
  std::unique_ptr<WavSink> wav_;
  std::unique_ptr<VideoRecorder> video_;
  SoundGapWatch gaps_;
  std::unique_ptr<RunHash> hash_;
  std::unique_ptr<AudioTee> audio_;
  std::unique_ptr<RunCore> core_;
};

}  // namespace

int RunHeadless(const HeadlessRun& run) {
  Session session(run);
  if (std::string warning = UndrivableCardWarning(run.card); !warning.empty()) {
    session.Say(warning);
  }
  if (int status = session.OpenOutputs()) return status;
  session.BuildMachine();
  session.ScheduleEvents();
  int status = session.RunProgramToItsEnd();
  status = session.CloseOutputs(status);
  if (CaughtSignal()) return status;
  session.ReportTheEnd();
  return session.CheckReplay(status);
}

}  // namespace host
