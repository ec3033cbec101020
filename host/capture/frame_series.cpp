#include "host/capture/frame_series.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <system_error>

#include "host/capture/output_file.h"
#include "host/capture/png_writer.h"

namespace host {

namespace {

// More encoders than this outrun the frames' files, which this thread writes alone.
constexpr size_t kMostEncoders = 4;

}  // namespace

size_t FrameSeries::DefaultEncoders() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp<size_t>(static_cast<size_t>(usable), 1, kMostEncoders);
}

// A frame on its way: `done` once its PNG is made (at once for a repeat of the frame before,
// which shares that one's PNG, and for a picture of more colours than a palette holds). An
// encoder reads `picture` and fills in `png`; the flags and the error change under the lock.
struct FrameSeries::Job {
  std::string file;
  std::shared_ptr<PalettePicture> picture;
  std::shared_ptr<std::vector<uint8_t>> png;
  bool begun = false;
  bool done = false;
  bool encoded = true;
  std::string error;
};

FrameSeries::~FrameSeries() {
  Drop();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_to_do_.notify_all();
  for (std::thread& encoder : encoders_) encoder.join();
}

void FrameSeries::Start() {
  // The signals that end a run are the show's thread's to take: the encoders never see one.
  sigset_t blocked, before;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&blocked, fault);
  }
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    for (size_t i = 0; i < encoder_count_; ++i) encoders_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // A host that allows no more threads: the ones there are do it, or this one alone.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  started_ = true;
}

void FrameSeries::Work() {
  for (;;) {
    Job* job;
    {
      std::unique_lock lock(mutex_);
      work_to_do_.wait(lock, [this] { return stopping_ || !to_encode_.empty(); });
      if (to_encode_.empty()) return;
      job = to_encode_.front();
      to_encode_.pop_front();
      job->begun = true;
    }
    std::string error;
    bool encoded;
    try {
      encoded = EncodePng(*job->picture, job->png.get(), &error);
    } catch (const std::exception& e) {
      encoded = false;
      error = std::string("cannot encode a picture: ") + e.what();
    }
    {
      std::lock_guard lock(mutex_);
      job->encoded = encoded;
      job->error = std::move(error);
      job->done = true;
    }
    work_done_.notify_all();
  }
}

std::shared_ptr<PalettePicture> FrameSeries::FreePicture() {
  // One no frame on its way holds (nor the last frame, kept to spot a repeat of it).
  for (const std::shared_ptr<PalettePicture>& picture : pictures_) {
    if (picture.use_count() == 1) return picture;
  }
  pictures_.push_back(std::make_shared<PalettePicture>());
  return pictures_.back();
}

bool FrameSeries::Add(const std::string& file, const pc::Frame& frame, std::string* error) {
  if (!started_) Start();
  auto job = std::make_shared<Job>();
  job->file = file;
  job->picture = FreePicture();
  if (!ToPalette(pc::Frame::kWidth, pc::Frame::kHeight, frame.pixels.data(), job->picture.get())) {
    // Never a frame the VGA shows: made here, as RGB.
    job->png = std::make_shared<std::vector<uint8_t>>();
    job->encoded = EncodePng(frame, job->png.get(), &job->error);
    job->done = true;
    job->picture.reset();
    last_picture_.reset();
  } else if (last_picture_ && *last_picture_ == *job->picture) {
    // The show often holds a picture for several frames: a repeat is not compressed again.
    job->png = last_png_;
    job->done = true;
    job->picture.reset();
  } else {
    job->png = std::make_shared<std::vector<uint8_t>>();
    last_picture_ = job->picture;
    last_png_ = job->png;
    if (encoders_.empty()) {
      job->encoded = EncodePng(*job->picture, job->png.get(), &job->error);
      job->done = true;
    } else {
      {
        std::lock_guard lock(mutex_);
        to_encode_.push_back(job.get());
      }
      work_to_do_.notify_one();
    }
  }
  waiting_.push_back(std::move(job));
  if (waiting_.size() > kWaiting) return WriteOldest(error);
  return true;
}

bool FrameSeries::WriteOldest(std::string* error) {
  const std::shared_ptr<Job> job = waiting_.front();
  {
    std::unique_lock lock(mutex_);
    work_done_.wait(lock, [&job] { return job->done; });
  }
  waiting_.pop_front();
  // The file as WritePng writes it, in the same steps, so that it fails the same way.
  OutputFile out;
  std::string failure;
  if (!job->encoded) {
    failure = job->error;
  } else if (!out.Open(job->file) || !out.Write(job->png->data(), job->png->size()) ||
             !out.Commit()) {
    failure = out.error();
  }
  if (!failure.empty()) {
    Drop();
    if (error) *error = failure;
    return false;
  }
  ++written_;
  return true;
}

bool FrameSeries::Finish(std::string* error) {
  while (!waiting_.empty()) {
    if (!WriteOldest(error)) return false;
  }
  return true;
}

void FrameSeries::Drop() {
  std::unique_lock lock(mutex_);
  to_encode_.clear();
  // The frames an encoder has begun are its own until it is done with them.
  work_done_.wait(lock, [this] {
    return std::all_of(waiting_.begin(), waiting_.end(),
                       [](const std::shared_ptr<Job>& job) { return job->done || !job->begun; });
  });
  waiting_.clear();
  last_picture_.reset();
  last_png_.reset();
}

}  // namespace host
