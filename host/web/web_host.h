// What the page's script does for the program (the imports) and the program's side of each:
// the console panel, the picture, the sound, the keys and the wait that gives the page its
// turn. The script is host/web/page/vecballs-page.js; every import goes through its host
// object, Module.vbHost.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/audio.h"
#include "pc/console.h"
#include "pc/frame.h"
#include "pc/keyboard.h"

namespace host::web {

// Hands the page's turn back after about this many milliseconds (sooner on input). The
// program's stack is saved and restored around it (Asyncify), so the wait looks like a
// sleep to the model.
void Wait(double ms);

// The dialogue in the page's text panel, which echoes what is typed as a terminal does.
class PanelConsole : public pc::Console {
 public:
  void Write(std::string_view text) override;
  // Waits, giving the page its turns, until a line was typed (or pre-answered) on the panel.
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return true; }
  void Clear() override;
};

// The card's bytes to the page's sound worklet, as the card plays them: a stereo pair may be
// split between two calls, and the worklet (page/vecballs-audio.js) alone makes the frames.
class PageAudio : public pc::AudioSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // A seek: the worklet fades out what it holds and drops the rest, and fades the next sound
  // in. That sound goes on from the card's stream at `stream_bytes` (since its rate or
  // channels were set), where the worklet finds its stereo pairs.
  void Cut();
  void Continue(uint64_t stream_bytes, double bytes_per_second, int channels);
};

// Each shown frame as RGBA bytes that the page draws on its next display refresh, with the
// box of pixels that differ from the frame before: the page puts only that on its canvas
// (most of the show's picture stays from frame to frame), and the browser composes only that.
class PagePicture {
 public:
  // With the machine's retrace period, for the page's lock.
  void Show(const pc::Frame& frame, pc::Time retrace_period);

 private:
  struct Box {
    int left, top, right, bottom;  // right and bottom past the last; empty when left >= right
  };
  // Converts `frame` into rgba_, returning where it differs from what rgba_ held.
  Box Convert(const pc::Frame& frame);

  // No pixel opaque at first: a run's first frame differs everywhere, and the page's canvas,
  // which may hold the last run's picture, gets all of it.
  std::vector<uint32_t> rgba_ = std::vector<uint32_t>(pc::Frame::kWidth * pc::Frame::kHeight);
};

// The page's key events since the last call, as set 1 bytes.
void PumpKeys(const std::function<void(uint8_t scan_byte)>& push);

// The page asked the program to stop (a new music file, the page going away).
bool StopRequested();

void VideoModeChanged(uint8_t mode);
// The page's display lock: the real clock's scale while animation frames drive the program,
// 0 while timers do.
double ClockScale();
// The frame just shown is due `lead_ms` from now on the host's clock (before now if negative):
// while locked, the page wakes the program for its next frame by that.
void FrameDue(double lead_ms);
// A message about the option `option` (empty when it is about no one option).
void ShowError(const std::string& option, const std::string& message);
void ShowWarning(const std::string& message);
void Ended(int status);

// The page asked for the run's recording ("Save recording", "Link to this moment").
bool RecordingWanted();
// The recording's text; `final` at the run's end.
void DeliverRecording(const std::string& text, bool final);
// The run reached the moment a link opens at.
void RecordingReached();

// A seek the page's X-ray view asked for since the last call: one of its controls (a
// SeekStep's number), or a click on the timeline at x of the view's picture.
struct SeekAsked {
  enum Kind { kNone, kStep, kTimeline } kind = kNone;
  int value = 0;
};
SeekAsked TakeSeek();

}  // namespace host::web
