// The X-ray view's pictures drawn and fitted on a thread of their own: the show's thread
// takes a snapshot (a few hundredths of a millisecond) and hands it over, and takes the
// finished picture at a later retrace, so that it waits for neither the drawing nor the
// averaging down.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/xray/fit.h"
#include "host/xray/layout.h"
#include "host/xray/snapshot.h"

namespace host::xray {

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // A picture of `snapshot` at the size of `room` (the view fitted to it, its outline
  // drawn again at that size); false, and nothing taken, while the last one is still being
  // drawn.
  bool Paint(Snapshot snapshot, const ViewOptions& options, const Fit& room);
  // The newest picture finished since the last call, room.width pixels a row; false when
  // there is none.
  bool Take(std::vector<uint32_t>* pixels, Fit* room);
  // Waits until the picture handed over is finished (for tests).
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::optional<Snapshot> job_;
  ViewOptions options_;
  Fit room_;
  bool busy_ = false;
  bool quit_ = false;
  std::vector<uint32_t> finished_;
  Fit finished_room_;
  bool fresh_ = false;
  std::thread thread_;
};

// The view of `snapshot` fitted to `room` (room.width x room.height pixels, black where the
// view leaves room), its outline drawn again at the fitted size.
std::vector<uint32_t> PaintFitted(const Snapshot& snapshot, const ViewOptions& options,
                                  const Fit& room);

}  // namespace host::xray
