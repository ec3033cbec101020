// The window that shows the scan-out while the program is in a graphics mode.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/keymap.h"
#include "pc/frame.h"
#include "pc/keyboard.h"

namespace host {

class Window {
 public:
  explicit Window(int scale) : scale_(scale) {}
  ~Window() { Close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(std::string* error);
  void Close();
  bool is_open() const { return window_ != nullptr; }

  // Uploads the frame and presents it, integer-scaled with black borders; a late frame is
  // only kept (for F12), so that waiting for the display's refresh cannot pile up.
  void Show(const pc::Frame& frame, bool late);
  // Handles the pending events: PC keys go to the keyboard, host keys act here. Returns
  // true when the user asked to close the window.
  bool Pump(pc::Keyboard& keyboard);

 private:
  void ToggleFullscreen();
  void Screenshot();

  int scale_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool fullscreen_ = false;
  KeyRouter router_;
  std::unique_ptr<pc::Frame> shown_;
};

// The first name vecballs-0001.png, vecballs-0002.png, ... that no file in the folder has.
std::string FreeScreenshotName(const std::string& folder);

}  // namespace host
