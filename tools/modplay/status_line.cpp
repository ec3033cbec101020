/*
 * Prints a module's title and instrument names once, then keeps one terminal line redrawn in place
 * while the song plays. Update stores the latest progress and merges its peaks, but draws only
 * when the refresh interval has passed. SetExtra and Finish draw without that wait, from the
 * stored progress. Draw formats the line, cuts it to the terminal's width and empties the merged
 * peaks, so the next redraw starts its meters afresh.
 */
#include "tools/modplay/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "player/module.h"
#include "player/state.h"

namespace modplay {

namespace {

constexpr int kMeterWidth = 6;
constexpr auto kRefresh = std::chrono::milliseconds(100);

std::string Clock(double seconds) {
  // Floored, so a second shows once it is complete: 195.7 gives 3:15. Negative times show as 0:00.
  const long whole = std::lround(std::floor(std::max(0.0, seconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// The terminal's width, so that the line never wraps (a wrapped line is not redrawn in
// place); 0 when the output is no terminal.
int Columns(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

std::string ModuleSummary(const std::string& under_title) {
  std::string title = player::ModuleTitle();
  std::string text = "Module: " + (title.empty() ? std::string("(untitled)") : title) + "\n";
  if (!under_title.empty()) {
    text += under_title;
    text += '\n';
  }
  // Instruments count from 1 and keep their own numbers when unnamed ones are skipped.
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
  std::string text = Clock(progress.seconds);
  if (progress.length > 0) {
    text += '/';
    text += Clock(progress.length);
  }
  char middle[96];
  std::snprintf(middle, sizeof middle, "  ord %3d/%-3u pat %3d  row %2d  speed %2d  tempo %3d  [",
                progress.order + 1, static_cast<unsigned>(player::SongLength), progress.pattern,
                progress.row, progress.speed, progress.tempo);
  text += middle;
  for (size_t c = 0; c < progress.peaks.size(); ++c) {
    const int peak = std::clamp(progress.peaks[c], 0, kFullPeak);
    // Rounds up, so a quiet channel still shows a bar: zero gives 0, half of full peak 3, full
    // peak 6.
    const int bars = (peak * kMeterWidth + kFullPeak - 1) / kFullPeak;
    if (c > 0) text += '|';
    text.append(static_cast<size_t>(bars), '#');
    text.append(static_cast<size_t>(kMeterWidth - bars), ' ');
  }
  text += ']';
  return text;
}

void StatusLine::Start(const std::string& under_title) {
  std::fputs(ModuleSummary(under_title).c_str(), out_);
  std::fflush(out_);
}

void StatusLine::Update(const Progress& progress) {
  progress_ = progress;
  // Merged before the time check, so a peak from an update that draws nothing still reaches the
  // next redraw.
  for (size_t c = 0; c < peaks_.size(); ++c) peaks_[c] = std::max(peaks_[c], progress.peaks[c]);
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRefresh) return;
  last_ = now;
  Draw("");
}

void StatusLine::SetExtra(const std::string& extra) {
  extra_ = extra;
  if (shown_) Draw("");
}

void StatusLine::Draw(const char* end) {
  shown_ = true;
  Progress shown = progress_;
  shown.peaks = peaks_;
  peaks_ = {};
  std::string text = StatusText(shown);
  if (!extra_.empty()) {
    text += "  ";
    text += extra_;
  }
  const int columns = Columns(out_);
  // Leaves the last column free: 80 columns allow 79 characters. A width of 0 (no terminal) leaves
  // the text whole.
  if (columns > 1 && text.size() >= static_cast<size_t>(columns)) {
    text.resize(static_cast<size_t>(columns - 1));
  }
  // Back to the line's start, the line, and the rest of the old one cleared.
  std::fprintf(out_, "\r%s\033[K%s", text.c_str(), end);
  std::fflush(out_);
}

void StatusLine::Finish() {
  // With no line drawn, no stray newline is written.
  if (!shown_) return;
  Draw("\n");
  shown_ = false;
}

}  // namespace modplay
