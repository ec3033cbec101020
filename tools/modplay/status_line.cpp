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

std::string StatusText(double seconds) {
  // The sequencer moves its row counter past a row as it decodes it.
  const int row = std::clamp((player::RowCounter - 1) / 16 - 1, 0, 63);
  const long whole = std::lround(std::floor(std::max(0.0, seconds)));
  char head[64];
  std::snprintf(head, sizeof head, "pos %3u/%-3u row %2d  %ld:%02ld ",
                static_cast<unsigned>(player::SongPosition),
                static_cast<unsigned>(player::SongLength), row, whole / 60, whole % 60);
  std::string text = head;
  for (int c = 1; c <= player::kChannels; ++c) {
    const player::ChannelRecord& channel = player::ChannelState[c];
    const int volume = channel.segment != 0 ? std::min<int>(channel.volume, kFullVolume) : 0;
    const int bars = (volume * kMeterWidth + kFullVolume - 1) / kFullVolume;
    char meter[24];
    std::snprintf(meter, sizeof meter, " %d [%-*.*s]", c, kMeterWidth, bars, "########");
    text += meter;
  }
  return text;
}

void StatusLine::Start() {
  std::fputs(ModuleSummary().c_str(), out_);
  std::fflush(out_);
}

void StatusLine::Update(double seconds) {
  seconds_ = seconds;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRefresh) return;
  last_ = now;
  shown_ = true;
  // Back to the line's start, the line, and the rest of the old one cleared.
  std::fprintf(out_, "\r%s\033[K", StatusText(seconds).c_str());
  std::fflush(out_);
}

void StatusLine::Finish() {
  if (!shown_) return;
  std::fprintf(out_, "\r%s\033[K\n", StatusText(seconds_).c_str());
  std::fflush(out_);
  shown_ = false;
}

}  // namespace modplay
