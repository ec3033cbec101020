// The window's text screen: the picture of the DOS console shown in place of the frame while
// the program is in text mode, and the keys typed into it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/capture/png_writer.h"
#include "host/window/scaler.h"
#include "host/window/text_screen_view.h"
#include "host/window/window.h"

namespace host {

namespace {

// Where the text screen goes in the window: the box a 320x240 picture would take (the
// largest whole multiple that fits, centred), which gives it the monitor's 4:3 shape.
SDL_Rect PlaceText(int area_w, int area_h) {
  const Placement p = Place(area_w, area_h);
  // A tiny area can leave a side of the placement at zero; the floor of 1 keeps the texture and
  // the pixel buffer made from this size from being empty.
  return SDL_Rect{p.x, p.y, std::max(p.width, 1), std::max(p.height, 1)};
}

}  // namespace

// Text input is started on the first picture only and stays on until LeaveText, since SDL sends
// SDL_TEXTINPUT events only while it is on. The pixels are kept so that PumpText can draw them
// again after an expose or a resize, when no new picture comes.
void Window::ShowText(const std::vector<uint32_t>& pixels) {
  if (!window_) return;
  if (!showing_text_) {
    showing_text_ = true;
    SDL_StartTextInput();
  }
  text_pixels_ = pixels;
  PresentText();
}

void Window::PresentText() {
  if (renderer_) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const SDL_Rect r = PlaceText(w, h);
    // Stretched here, as in the window's own pixels, so that both ways show the same.
    if (!text_texture_ || text_texture_w_ != r.w || text_texture_h_ != r.h) {
      // The texture has exactly the size of the box, so a new box size needs a new texture. If
      // creation fails, the null pointer makes the next call try again, although the size is
      // already noted.
      if (text_texture_) SDL_DestroyTexture(text_texture_);
      text_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
      text_texture_w_ = r.w;
      text_texture_h_ = r.h;
      if (!text_texture_) return;
    }
    std::vector<uint32_t> box(static_cast<size_t>(r.w) * r.h);
    StretchTextPicture(text_pixels_, r.w, r.h, box.data(), static_cast<size_t>(r.w));
    // The box is in output pixels, so the logical size is switched off; otherwise SDL would scale
    // and shift it a second time. LeaveText sets it back for the frame.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    // SDL wants the row length in bytes, the stretch above wanted it in pixels: a box 640 wide
    // gives 2560 here and 640 there.
    SDL_UpdateTexture(text_texture_, nullptr, box.data(), r.w * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, text_texture_, nullptr, &r);
    SDL_RenderPresent(renderer_);
    return;
  }
  // Fetched anew at each draw, because a resize makes the earlier surface invalid. SDL owns it, so
  // it is not freed here.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const SDL_Rect r = PlaceText(surface->w, surface->h);
  auto* base = static_cast<uint8_t*>(surface->pixels);
  // Rows are found by the pitch, which may be longer than the visible width.
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch);
    std::fill(row, row + surface->w, 0u);
  }
  // The row offset is added in bytes, then r.x in pixels, to reach the box's top left corner.
  StretchTextPicture(
      text_pixels_, r.w, r.h,
      reinterpret_cast<uint32_t*>(base + static_cast<size_t>(r.y) * surface->pitch) + r.x,
      static_cast<size_t>(surface->pitch) / sizeof(uint32_t));
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void Window::ScreenshotText() {
  screenshots_.Save([this](const std::string& name, std::string* error) {
    return WritePng(name, kTextPictureWidth, kTextPictureHeight, text_pixels_.data(), error);
  });
}

// Clears text_pixels_, so PresentText has nothing to draw until ShowText brings a picture. The
// window still holds the text, hence the full redraw of the next frame.
void Window::LeaveText() {
  showing_text_ = false;
  SDL_StopTextInput();
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, pc::Frame::kWidth, pc::Frame::kHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  }
  if (text_texture_) SDL_DestroyTexture(text_texture_);
  text_texture_ = nullptr;
  text_texture_w_ = text_texture_h_ = 0;
  text_pixels_.clear();
  redraw_all_ = true;
}

// Appends to *keys without clearing it. A close does not stop the loop: the events queued behind
// it are still handled.
bool Window::PumpText(std::vector<TextKey>* keys) {
  bool close = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (filter_ && filter_(event)) continue;
    switch (event.type) {
      case SDL_TEXTINPUT: {
        // The program reads bytes of the PC's character set: ASCII passes, the rest is
        // not on its keyboard.
        TextKey key{TextKey::kChars, {}};
        // SDL's text is UTF-8, where a character beyond ASCII has only bytes from 0x80 up, so "aé"
        // leaves just "a".
        for (const char* p = event.text.text; *p; ++p) {
          const auto c = static_cast<unsigned char>(*p);
          if (c >= 0x20 && c < 0x7F) key.chars.push_back(*p);
        }
        if (!key.chars.empty()) keys->push_back(key);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const KeyAction action = router_.Route(event.key);
        if (action.host == HostKey::kToggleFullscreen) {
          ToggleFullscreen();
          PresentText();
        }
        if (action.host == HostKey::kScreenshot) ScreenshotText();
        // Releases and keys that acted on the host stop here and never reach the answer.
        if (event.type != SDL_KEYDOWN || action.host != HostKey::kNone) break;
        switch (event.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            keys->push_back({TextKey::kEnter, {}});
            break;
          case SDLK_BACKSPACE:
            keys->push_back({TextKey::kBackspace, {}});
            break;
          case SDLK_ESCAPE:
            keys->push_back({TextKey::kEscape, {}});
            break;
          default:
            // A letter comes both as this and as kChars from its text event; this one also reports
            // keys that type nothing. Repeats are dropped here, but not for Enter, Backspace or
            // Escape above.
            if (!event.key.repeat) keys->push_back({TextKey::kOther, {}});
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          PresentText();
        }
        break;
      case SDL_QUIT:
        close = true;
        break;
      default:
        break;
    }
  }
  return close;
}

}  // namespace host
