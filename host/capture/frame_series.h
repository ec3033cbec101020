// A series of frames to PNG files, one a frame, while the show goes on: this thread turns
// each frame into palette indices, other threads compress them, and this one writes the
// files in the order the frames came, a few frames late, exactly as WritePng would have
// written each.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/palette_picture.h"
#include "pc/frame.h"

namespace host {

class FrameSeries {
 public:
  // At most this many frames wait to be written: a failure shows that many frames late.
  static constexpr size_t kWaiting = 8;

  // One encoder a processor the process may use, up to four: more outrun the files, which
  // this thread writes alone.
  static size_t DefaultEncoders();

  // With no encoder thread, each picture is compressed here when it comes.
  explicit FrameSeries(size_t encoders = DefaultEncoders()) : encoder_count_(encoders) {}
  ~FrameSeries();  // drops what is not written
  FrameSeries(const FrameSeries&) = delete;
  FrameSeries& operator=(const FrameSeries&) = delete;

  // Takes the frame for `file`, then writes the oldest one waiting when too many are. False
  // with WritePng's message for the first file that could not be written; the frames after
  // it are dropped then.
  bool Add(const std::string& file, const pc::Frame& frame, std::string* error);
  // Writes every frame taken; false as Add.
  bool Finish(std::string* error);
  // Forgets the frames not yet written (the run is being interrupted).
  void Drop();
  // Files complete so far.
  uint64_t written() const { return written_; }

 private:
  struct Job;

  void Start();
  void Work();
  std::shared_ptr<PalettePicture> FreePicture();
  bool WriteOldest(std::string* error);

  // This thread's: the frames in the order they came, and the pictures they are made into.
  std::deque<std::shared_ptr<Job>> waiting_;
  std::vector<std::shared_ptr<PalettePicture>> pictures_;
  std::shared_ptr<PalettePicture> last_picture_;
  std::shared_ptr<std::vector<uint8_t>> last_png_;
  uint64_t written_ = 0;

  // Shared with the encoders.
  std::mutex mutex_;
  std::condition_variable work_to_do_, work_done_;
  std::deque<Job*> to_encode_;
  bool stopping_ = false;
  size_t encoder_count_;
  bool started_ = false;
  std::vector<std::thread> encoders_;  // none where the host allows no thread: all made here
};

}  // namespace host
