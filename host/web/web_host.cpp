/*
 * Bridges the C++ program and the page's script: the EM_JS functions run inside the page, and the
 * functions and classes in the namespace turn C++ values into the plain numbers and pointers those
 * can take. Data goes out as pointers into the program's memory, and input comes back by polling,
 * one line, key or seek at a time, with a sentinel for "nothing there". Only the wait suspends the
 * program; the other imports return at once. The picture is the one part with state here: it keeps
 * the last converted frame to find what changed.
 */
#include "host/web/web_host.h"

#include <emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cstdlib>

#include "host/input/pc_keys.h"
#include "host/process/run.h"

// The imports: each forwards to the page script's host object.
// clang-format off
EM_ASYNC_JS(void, vb_wait, (double ms), {
  await Module.vbHost.wait(ms);
});
// slice copies the bytes, so the page may keep them after the caller's text is gone.
EM_JS(void, vb_console_write, (const char* text, int size), {
  Module.vbHost.consoleWrite(HEAPU8.slice(text, text + size));
});
// Returns a malloc'd, NUL-terminated string that the caller must free, or null when no line is
// waiting. An empty line still gets a one-byte buffer, so it stays distinct from null.
EM_JS(char*, vb_console_take_line, (), {
  const line = Module.vbHost.consoleTakeLine();
  if (line === null) return 0;
  const size = lengthBytesUTF8(line) + 1;
  const p = _malloc(size);
  stringToUTF8(line, p, size);
  return p;
});
EM_JS(void, vb_console_clear, (), {
  Module.vbHost.consoleClear();
});
EM_JS(void, vb_audio, (const uint8_t* bytes, int count, double rate, int channels), {
  Module.vbHost.audio(bytes, count, rate, channels);
});
EM_JS(void, vb_frame, (const uint32_t* rgba, double number, double period_ms, int left, int top,
                       int right, int bottom), {
  Module.vbHost.frame(rgba, number, period_ms, left, top, right, bottom);
});
EM_JS(double, vb_clock_scale, (), {
  return Module.vbHost.clockScale();
});
EM_JS(void, vb_frame_due, (double lead_ms), {
  Module.vbHost.frameDue(lead_ms);
});
// Returns -1 with `code` untouched when no key is waiting, otherwise 1 for a press and 0 for a
// release. stringToUTF8 writes at most `size` bytes, the terminator included.
EM_JS(int, vb_take_key, (char* code, int size), {
  const key = Module.vbHost.takeKey();
  if (key === null) return -1;
  stringToUTF8(key.code, code, size);
  return key.down ? 1 : 0;
});
EM_JS(int, vb_stop_requested, (), {
  return Module.vbHost.stopRequested() ? 1 : 0;
});
EM_JS(void, vb_video_mode, (int mode), {
  Module.vbHost.videoMode(mode);
});
// The page's function takes the message first and the option second, the reverse of the order
// here.
EM_JS(void, vb_error, (const char* option, const char* text), {
  Module.vbHost.error(UTF8ToString(text), UTF8ToString(option));
});
EM_JS(void, vb_warning, (const char* text), {
  Module.vbHost.warning(UTF8ToString(text));
});
EM_JS(void, vb_ended, (int status), {
  Module.vbHost.ended(status);
});
EM_JS(int, vb_recording_wanted, (), {
  return Module.vbHost.recording.wanted() ? 1 : 0;
});
EM_JS(void, vb_recording_deliver, (const char* text, int size, int final), {
  Module.vbHost.recording.deliver(UTF8ToString(text, size), final !== 0);
});
EM_JS(void, vb_recording_reached, (), {
  Module.vbHost.recording.reached();
});
EM_JS(void, vb_audio_cut, (), {
  Module.vbHost.audioCut();
});
EM_JS(void, vb_audio_continue, (double at, double rate, int channels), {
  Module.vbHost.audioContinue(at, rate, channels);
});
EM_JS(int, vb_take_seek, (), {
  return Module.vbHost.xray.takeSeek();
});
// clang-format on

namespace host::web {

namespace {
// How long the dialogue waits between looks at the panel when nothing was typed.
constexpr double kInputPollMs = 50;
}  // namespace

void Wait(double ms) {
  vb_wait(ms);
}

void PanelConsole::Write(std::string_view text) {
  vb_console_write(text.data(), static_cast<int>(text.size()));
}

// Polls until a line is there; it ends with a line or by throwing, and does not return an empty
// optional. A waiting line is taken before a stop is looked at.
std::optional<std::string> PanelConsole::ReadLine() {
  for (;;) {
    if (char* line = vb_console_take_line()) {
      std::string text(line);
      std::free(line);
      return text;
    }
    if (StopRequested()) throw HostStop{0, ""};
    vb_wait(kInputPollMs);
  }
}

void PanelConsole::Clear() {
  vb_console_clear();
}

void PageAudio::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                     pc::Time) {
  if (count == 0) return;
  // Dividing by the channels gives the rate of one channel: 44100 bytes a second in stereo is
  // passed as 22050.
  vb_audio(bytes, static_cast<int>(count), bytes_per_second / channels, channels);
}

void PageAudio::Cut() {
  vb_audio_cut();
}

void PageAudio::Continue(uint64_t stream_bytes, double bytes_per_second, int channels) {
  // Without a channel there is no rate to divide out, so the page is told nothing.
  if (channels < 1) return;
  vb_audio_continue(static_cast<double>(stream_bytes), bytes_per_second / channels, channels);
}

// Converts each pixel and compares it with the one rgba_ held, in a single pass. If only the pixel
// at x 13, y 5 changed, the box is left 8, top 5, right 16, bottom 6.
PagePicture::Box PagePicture::Convert(const pc::Frame& frame) {
  constexpr int kWidth = pc::Frame::kWidth;
  // The changed span of a row in blocks of this many pixels: a few unchanged ones in the box
  // cost less than looking for its exact edges.
  constexpr int kBlock = 8;
  static_assert(kWidth % kBlock == 0);
  // 0xRRGGBB to the canvas's R, G, B, A bytes (little-endian words), four pixels at a time.
  const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
  auto rgba = [&](const uint32_t* p) {
    const v128_t bgr = wasm_v128_load(p);
    // 0x00112233 lies in memory as 33 22 11 00; the shuffle makes it 11 22 33 00, and the OR sets
    // the last byte to FF.
    return wasm_v128_or(
        wasm_i8x16_shuffle(bgr, bgr, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15), opaque);
  };
  // Starts inside out, so the first changed row sets every edge and an unchanged frame leaves left
  // >= right, which means empty.
  Box box{kWidth, pc::Frame::kHeight, 0, 0};
  for (int y = 0; y < pc::Frame::kHeight; ++y) {
    const uint32_t* in = &frame.pixels[y * kWidth];
    uint32_t* out = &rgba_[y * kWidth];
    int left = kWidth;
    int right = 0;
    for (int x = 0; x < kWidth; x += kBlock) {
      const v128_t a = rgba(in + x);
      const v128_t b = rgba(in + x + 4);
      // The old pixels must be read before the stores below overwrite them.
      const v128_t differs = wasm_v128_or(wasm_v128_xor(a, wasm_v128_load(out + x)),
                                          wasm_v128_xor(b, wasm_v128_load(out + x + 4)));
      wasm_v128_store(out + x, a);
      wasm_v128_store(out + x + 4, b);
      if (wasm_v128_any_true(differs)) {
        left = std::min(left, x);
        right = x + kBlock;
      }
    }
    if (left >= right) continue;
    box.left = std::min(box.left, left);
    box.right = std::max(box.right, right);
    box.top = std::min(box.top, y);
    // Rows go downwards, so the last changed one sets the bottom without a max.
    box.bottom = y + 1;
  }
  return box;
}

void PagePicture::Show(const pc::Frame& frame, pc::Time retrace_period) {
  const Box box = Convert(frame);
  vb_frame(rgba_.data(), static_cast<double>(frame.number),
           static_cast<double>(retrace_period) / 1e6, box.left, box.top, box.right, box.bottom);
}

// Drains the page's queue, pushing the bytes of each key in order. Keys without a set 1 equivalent
// are skipped without ending the loop.
void PumpKeys(const std::function<void(uint8_t)>& push) {
  char code[32];
  for (;;) {
    int down = vb_take_key(code, sizeof code);
    if (down < 0) return;
    auto key = Set1ForDomCode(code);
    if (!key) continue;
    ScanBytes bytes = down ? MakeBytes(*key) : BreakBytes(*key);
    for (int i = 0; i < bytes.count; ++i) push(bytes.bytes[i]);
  }
}

double ClockScale() {
  return vb_clock_scale();
}

void FrameDue(double lead_ms) {
  vb_frame_due(lead_ms);
}

bool StopRequested() {
  return vb_stop_requested() != 0;
}

void VideoModeChanged(uint8_t mode) {
  vb_video_mode(mode);
}

void ShowError(const std::string& option, const std::string& message) {
  vb_error(option.c_str(), message.c_str());
}

void ShowWarning(const std::string& message) {
  vb_warning(message.c_str());
}

void Ended(int status) {
  vb_ended(status);
}

bool RecordingWanted() {
  return vb_recording_wanted() != 0;
}

void DeliverRecording(const std::string& text, bool final) {
  vb_recording_deliver(text.c_str(), static_cast<int>(text.size()), final ? 1 : 0);
}

void RecordingReached() {
  vb_recording_reached();
}

SeekAsked TakeSeek() {
  // The page's answer: -1 none, a step's number, or 1000 + x for the timeline.
  constexpr int kTimelineBase = 1000;
  const int asked = vb_take_seek();
  if (asked < 0) return {};
  // An answer of 1012 is the timeline at x 12, while 3 is step 3; step numbers must therefore stay
  // below 1000.
  if (asked >= kTimelineBase) return {SeekAsked::kTimeline, asked - kTimelineBase};
  return {SeekAsked::kStep, asked};
}

}  // namespace host::web
