/*
 * Runs the second window that shows the X-ray picture, and holds the pause state that the loop in
 * OnRetrace obeys. Keys reach OnKey from TakeEvent when this window has the focus, or from a
 * caller that passes them on. They mostly just set flags, which OnRetrace checks after each pump.
 * Draw turns a fresh snapshot from the recorder into a picture and copies it to the window.
 */
#include "host/window/xray_window.h"

#include <cstdio>

#include "host/xray/render.h"

namespace host {

bool XrayWindow::Open() {
  if (window_) return true;
  window_ = SDL_CreateWindow("vecballs X-ray", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             xray::Layout::kWidth, xray::Layout::kHeight, 0);
  if (!window_) {
    std::fprintf(stderr, "vecballs: cannot open the X-ray view: %s\n", SDL_GetError());
    return false;
  }
  // Nothing is recorded while the view is closed; an old recorder would count that whole gap as
  // one frame.
  recorder_ = xray::Recorder();
  redraw_ = true;
  return true;
}

void XrayWindow::Close() {
  // Ends a pause in progress, so the machine runs on without the view and a reopened view does not
  // start paused.
  paused_ = false;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void XrayWindow::OnKey(HostKey key) {
  switch (key) {
    case HostKey::kXray:
      if (window_) {
        Close();
      } else if (Open()) {
        Draw();  // at once, also while the machine waits for a retrace
      }
      break;
    case HostKey::kPause:
      if (window_) paused_ = !paused_;
      // Makes the pause loop draw once more, to show or remove the PAUSED label.
      redraw_ = true;
      break;
    case HostKey::kStep:
      // Ends the wait in OnRetrace while paused_ stays set, so the machine stops again at the next
      // retrace, where the flag is cleared.
      if (paused_) step_ = true;
      break;
    default:
      break;
  }
}

bool XrayWindow::TakeEvent(const SDL_Event& event) {
  if (!window_) return false;
  const Uint32 id = SDL_GetWindowID(window_);
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == id) {
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) Close();
    if (event.window.event == SDL_WINDOWEVENT_EXPOSED) redraw_ = true;
    return true;
  }
  if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.windowID == id) {
    // The show's keys belong to the show's window: here only the view's own act.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
      switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_F2:
          OnKey(HostKey::kXray);
          break;
        case SDL_SCANCODE_P:
          OnKey(HostKey::kPause);
          break;
        case SDL_SCANCODE_N:
          OnKey(HostKey::kStep);
          break;
        default:
          break;
      }
    }
    return true;
  }
  return false;
}

void XrayWindow::Draw() {
  // Cleared before anything can fail, so a failed draw is not repeated at every turn of the pause
  // loop.
  redraw_ = false;
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  xray::Picture picture = xray::Render(recorder_.Take(machine_));
  if (paused_) {
    picture.Fill(xray::Layout::kPanelX + 380, 4, 86, 12, 0x802020);
    picture.Text(xray::Layout::kPanelX + 384, 5, "PAUSED (N)", 0xFFFFFF);
  }
  // The surface borrows the picture's pixels without copying them, so it must be freed before the
  // picture goes out of scope. The blit converts to the window's format.
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), picture.width(), picture.height(), 32,
                                         picture.width() * 4, SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, surface, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace host
