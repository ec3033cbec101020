// The window that shows the scan-out while the program is in a graphics mode.
#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/window/keymap.h"
#include "host/window/scaler.h"
#include "pc/frame.h"
#include "pc/keyboard.h"

namespace host {

// How the picture reaches the screen: SDL's renderer (a GPU's scaling, and the display's
// refresh to present in step with), or, where the renderer would only rasterise in software,
// the window's own pixels enlarged here, which costs a small part of that.
enum class Presentation { kRenderer, kWindowPixels };

// A key typed while the window shows the text screen.
struct TextKey {
  enum Kind { kChars, kBackspace, kEnter, kEscape, kOther } kind = kOther;
  std::string chars;  // kChars: printable ASCII as typed
};

// The names F12 writes its pictures under in a folder: the first of vecballs-0001.png,
// vecballs-0002.png, ... under which nothing lies, not even a link (another user's dangling
// link, in a folder anyone may write to, would refuse the picture at every press). Each
// link passed over is told once.
class ScreenshotNames {
 public:
  explicit ScreenshotNames(std::string folder) : folder_(std::move(folder)) {}
  // The next free name; a line for each link passed over the first time goes to *notes.
  std::string Next(std::vector<std::string>* notes);
  // Writes a picture under the next free name with `write` (false with a message), and
  // under the one after it when something took that name meanwhile; one line on standard
  // error says where it went or why not.
  void Save(const std::function<bool(const std::string& name, std::string* error)>& write);

 private:
  std::string folder_;
  std::set<std::string> told_;
};

class Window {
 public:
  explicit Window(int scale, bool fullscreen = false) : scale_(scale), fullscreen_(fullscreen) {}
  ~Window() { Close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(std::string* error);
  void Close();
  bool is_open() const { return window_ != nullptr; }
  // Open and neither hidden nor minimised: a present would show something.
  bool is_visible() const;

  // Keeps the frame (for F12) and, with `present`, shows it: integer-scaled, black borders.
  // Only what changed since the last present is drawn again; a picture the window shows
  // already is not presented again. Returns whether it presented.
  bool Show(const pc::Frame& frame, bool present);
  // Presents without waiting for the display's refresh from now on.
  void StopWaitingForRefresh();
  // Handles the pending events: PC keys go to `key` as scan bytes, host keys act here. Returns
  // true when the user asked to close the window.
  bool Pump(const std::function<void(uint8_t scan_byte)>& key);
  // Events that another window of the host's takes first (returns true for those), and the
  // X-ray view's keys; P and N become the view's while view_keys is on.
  void SetEventFilter(std::function<bool(const SDL_Event&)> filter) { filter_ = std::move(filter); }
  void SetViewKeyHandler(std::function<void(HostKey)> handler) { view_key_ = std::move(handler); }
  void set_view_keys(bool on) { router_.set_view_keys(on); }
  // The events after the one being handled wait for the next Pump (they come after a seek
  // it asked for).
  void HoldEvents() { hold_events_ = true; }

  // Room on the window's right for a picture beside the show's (the X-ray view): `width`
  // pixels of the drawable, the show's picture placed in the rest by the same rule; 0: none.
  void SetSide(int width);
  int side_width() const { return side_width_; }
  // The side's picture, `pixels` side_width() wide and `height` rows high, at the side's
  // top, black below: drawn at once into the window's own pixels (the side alone), with the
  // next present through the renderer, or at once there too with `present`.
  void ShowSide(const std::vector<uint32_t>& pixels, int height, bool present);
  // The drawable's size in pixels: the window's, or its renderer's output.
  void DrawableSize(int* width, int* height) const;
  // The last frame and the side drawn again, for when no frame comes (a pause).
  void PresentAgain();

  // The text screen's picture (kTextPictureWidth x kTextPictureHeight pixels of 0xRRGGBB,
  // host/window/text_screen_view.h) shown in place of the frame until the next Show, in the
  // monitor's 4:3 shape: stretched to the box a 320x240 picture would take.
  void ShowText(const std::vector<uint32_t>& pixels);
  bool showing_text() const { return showing_text_; }
  // Handles the pending events while the text screen shows: keys typed go to `keys`, host
  // keys act here. Returns true when the user asked to close the window.
  bool PumpText(std::vector<TextKey>* keys);

  Presentation presentation() const { return presentation_; }
  // The renderer's name (opengl, software, ...), or "window pixels".
  const std::string& presenter_name() const { return presenter_name_; }
  bool waits_for_refresh() const { return waits_for_refresh_; }
  // The refresh of the display the window is on, as the system reports it (whole hertz;
  // 0 when unknown).
  int DisplayRefreshHz() const;
  // Whether the window moved to another display (or the display's mode changed) since the
  // last call.
  bool TakeDisplayChanged();
  SDL_Window* handle() const { return window_; }

 private:
  bool OpenRenderer(std::string* error);
  void ShowWithRenderer();
  void RenderAll();
  void ShowInWindowPixels();
  void DrawSidePixels(SDL_Surface* surface);
  void ToggleFullscreen();
  void Screenshot();
  void PresentText();
  void ScreenshotText();
  void LeaveText();

  int scale_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Presentation presentation_ = Presentation::kRenderer;
  std::string presenter_name_;
  bool waits_for_refresh_ = false;
  // The window's pixels as last drawn: all is drawn again when these change.
  SDL_Surface* drawn_surface_ = nullptr;
  // The window lost what it showed (opened, exposed, resized): all is drawn again.
  bool redraw_all_ = true;
  RowSet dirty_;  // rows of shown_ changed since the last present
  bool fullscreen_ = false;
  bool display_changed_ = true;
  KeyRouter router_;
  std::function<bool(const SDL_Event&)> filter_;
  std::function<void(HostKey)> view_key_;
  bool hold_events_ = false;
  std::unique_ptr<pc::Frame> shown_;   // the newest frame
  std::vector<uint32_t> text_pixels_;  // the text screen's picture, while it shows
  SDL_Texture* text_texture_ = nullptr;
  int text_texture_w_ = 0, text_texture_h_ = 0;
  bool showing_text_ = false;
  ScreenshotNames screenshots_{"."};
  int side_width_ = 0;
  std::vector<uint32_t> side_pixels_;
  int side_height_ = 0;
  SDL_Texture* side_texture_ = nullptr;
  int side_texture_w_ = 0, side_texture_h_ = 0;
  bool side_changed_ = false;  // a present is due for the side's new picture
};

// Whether an OpenGL renderer string names a rasteriser that runs on the processor.
bool IsSoftwareRasterizer(const std::string& gl_renderer);

}  // namespace host
