/*
 * Draws the view on a worker thread, one picture at a time. Paint stores a job and sets busy_, Run
 * draws it with PaintFitted and publishes the result, and Take collects it at most once. The mutex
 * guards all the state passed between the threads, and busy_ stays set from the hand-over until
 * the result is stored, so a second job is refused meanwhile.
 */
#include "host/xray/painter.h"

#include <utility>

#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace host::xray {

std::vector<uint32_t> PaintFitted(const Snapshot& snapshot, const ViewOptions& options,
                                  const Fit& room) {
  const Picture picture = Render(snapshot, options);
  const Fit fit = FitView(picture.width(), picture.height(), room.width, room.height);
  std::vector<uint32_t> pixels(static_cast<size_t>(room.width) * room.height, 0);
  DrawFitted(picture, fit, pixels.data(), static_cast<size_t>(room.width));
  // Where the view is scaled down its own outline is averaged away; it marks the view's
  // whole area on a screen.
  const auto row = [&](int y) { return pixels.data() + static_cast<size_t>(y) * room.width; };
  for (int x = 0; x < fit.width; ++x) row(0)[x] = row(fit.height - 1)[x] = kViewEdge;
  for (int y = 0; y < fit.height; ++y) row(y)[0] = row(y)[fit.width - 1] = kViewEdge;
  return pixels;
}

// thread_ is declared last in the class, so the mutex, conditions and flags exist before Run
// starts to use them.
Painter::Painter() : thread_([this] { Run(); }) {}

Painter::~Painter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool Painter::Paint(Snapshot snapshot, const ViewOptions& options, const Fit& room) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) return false;
    job_ = std::move(snapshot);
    options_ = options;
    room_ = room;
    busy_ = true;
  }
  wake_.notify_one();
  return true;
}

bool Painter::Take(std::vector<uint32_t>* pixels, Fit* room) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!fresh_) return false;
  fresh_ = false;
  // The caller's old buffer lands in finished_, where the next finished picture replaces it.
  pixels->swap(finished_);
  *room = finished_room_;
  return true;
}

void Painter::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
}

void Painter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || job_; });
    // Quitting is tested before the job, so a job not yet started is dropped.
    if (quit_) return;
    const Snapshot snapshot = std::move(*job_);
    job_.reset();
    const ViewOptions options = options_;
    const Fit room = room_;
    // Unlocked while drawing, so Paint and Take need not wait for it.
    lock.unlock();
    std::vector<uint32_t> pixels = PaintFitted(snapshot, options, room);
    lock.lock();
    finished_ = std::move(pixels);
    finished_room_ = room;
    fresh_ = true;
    busy_ = false;
    done_.notify_all();
  }
}

}  // namespace host::xray
