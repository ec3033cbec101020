#include "tools/modplay/status_line.h"

#include <algorithm>
#include <cmath>

#include "player/module.h"
#include "player/state.h"

namespace modplay {

namespace {

constexpr int kMeterWidth = 8;
constexpr int kFullVolume = 64;
constexpr auto kRefresh = std::chrono::milliseconds(100);

}  // namespace

std::string ModuleSummary() {
  std::string title = player::ModuleTitle();
  std::string text = "Module: " + (title.empty() ? std::string("(untitled)") : title) + "\n";
  for (int k = 1; k <= player::InstrumentCount(); ++k) {
    const std::string name = player::InstrumentName(k);
    if (name.empty()) continue;
    char line[40];
    std::snprintf(line, sizeof line, "  %2d %s\n", k, name.c_str());
    text += line;
  }
  return text;
}

std::string StatusText(const Progress& progress) {
  const long whole = std::lround(std::floor(std::max(0.0, progress.seconds)));
  char head[64];
  std::snprintf(head, sizeof head, "pos %3d/%-3u row %2d  %ld:%02ld ", progress.order + 1,
                static_cast<unsigned>(player::SongLength), progress.row, whole / 60, whole % 60);
  std::string text = head;
  for (size_t c = 0; c < progress.volumes.size(); ++c) {
    const int volume = std::clamp(progress.volumes[c], 0, kFullVolume);
    const int bars = (volume * kMeterWidth + kFullVolume - 1) / kFullVolume;
    char meter[24];
    std::snprintf(meter, sizeof meter, " %zu [%-*.*s]", c + 1, kMeterWidth, bars, "########");
    text += meter;
  }
  return text;
}

void StatusLine::Start() {
  std::fputs(ModuleSummary().c_str(), out_);
  std::fflush(out_);
}

void StatusLine::Update(const Progress& progress) {
  progress_ = progress;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRefresh) return;
  last_ = now;
  shown_ = true;
  // Back to the line's start, the line, and the rest of the old one cleared.
  std::fprintf(out_, "\r%s\033[K", StatusText(progress).c_str());
  std::fflush(out_);
}

void StatusLine::Finish() {
  if (!shown_) return;
  std::fprintf(out_, "\r%s\033[K\n", StatusText(progress_).c_str());
  std::fflush(out_);
  shown_ = false;
}

}  // namespace modplay
