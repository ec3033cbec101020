#include "host/xray/xray_shots.h"

#include <cstdio>
#include <filesystem>

#include "host/capture/png_writer.h"
#include "host/process/run.h"
#include "host/xray/render.h"
#include "pc/machine.h"

namespace host::xray {

namespace {
constexpr const char* kPrefix = "vecballs-headless: ";

void WriteOrStop(const std::string& path, const Picture& picture) {
  std::string error;
  if (!WritePng(path, picture.width(), picture.height(), picture.pixels().data(), &error)) {
    throw HostStop{1, kPrefix + error};
  }
}
}  // namespace

Shots::Shots(std::vector<ScheduledShot> shots, std::string series_dir)
    : pending_(std::move(shots)), series_dir_(std::move(series_dir)) {}

void Shots::OnRetrace(pc::Machine& machine) {
  recorder_.OnRetrace(machine);
  const pc::Time now = machine.Now();
  bool due = !series_dir_.empty();
  for (const ScheduledShot& shot : pending_) due = due || now >= shot.at;
  if (!due) return;
  const Picture picture = Render(recorder_.Take(machine));
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (now >= it->at) {
      const std::string file = it->file;
      it = pending_.erase(it);
      WriteOrStop(file, picture);
    } else {
      ++it;
    }
  }
  if (series_dir_.empty()) return;
  if (!series_dir_ready_) {
    std::error_code ec;
    std::filesystem::create_directories(series_dir_, ec);
    if (ec) throw HostStop{1, kPrefix + ("cannot create " + series_dir_) + ": " + ec.message()};
    series_dir_ready_ = true;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%06llu.png",
                static_cast<unsigned long long>(series_count_ + 1));
  WriteOrStop(series_dir_ + name, picture);
  ++series_count_;
}

}  // namespace host::xray
