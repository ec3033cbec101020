// The window's text screen: the picture of the DOS console shown in place of the frame while
// the program is in text mode, and the keys typed into it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/capture/png_writer.h"
#include "host/window/text_screen_view.h"
#include "host/window/window.h"

namespace host {

namespace {

// Where a picture of w x h goes in an area: the largest whole scale that fits, centred;
// scaled down to fit an area smaller than the picture.
SDL_Rect PlaceText(int area_w, int area_h) {
  const int scale = std::min(area_w / kTextPictureWidth, area_h / kTextPictureHeight);
  int w = kTextPictureWidth * scale, h = kTextPictureHeight * scale;
  if (scale < 1) {
    w = std::min(area_w, area_h * kTextPictureWidth / kTextPictureHeight);
    h = std::min(area_h, area_w * kTextPictureHeight / kTextPictureWidth);
  }
  return SDL_Rect{(area_w - w) / 2, (area_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

}  // namespace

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
    if (!text_texture_) {
      text_texture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                            kTextPictureWidth, kTextPictureHeight);
      if (!text_texture_) return;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_RenderSetLogicalSize(renderer_, kTextPictureWidth, kTextPictureHeight);
    SDL_RenderSetIntegerScale(
        renderer_, w >= kTextPictureWidth && h >= kTextPictureHeight ? SDL_TRUE : SDL_FALSE);
    SDL_UpdateTexture(text_texture_, nullptr, text_pixels_.data(),
                      kTextPictureWidth * static_cast<int>(sizeof(uint32_t)));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, text_texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const SDL_Rect r = PlaceText(surface->w, surface->h);
  auto* base = static_cast<uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch);
    std::fill(row, row + surface->w, 0u);
    if (y < r.y || y >= r.y + r.h) continue;
    // Each window pixel shows the picture's pixel under its centre.
    const uint32_t* src =
        text_pixels_.data() +
        static_cast<size_t>((2 * (y - r.y) + 1) * kTextPictureHeight / (2 * r.h)) *
            kTextPictureWidth;
    for (int x = 0; x < r.w; ++x) row[r.x + x] = src[(2 * x + 1) * kTextPictureWidth / (2 * r.w)];
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void Window::ScreenshotText() {
  screenshots_.Save([this](const std::string& name, std::string* error) {
    return WritePng(name, kTextPictureWidth, kTextPictureHeight, text_pixels_.data(), error);
  });
}

void Window::LeaveText() {
  showing_text_ = false;
  SDL_StopTextInput();
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, pc::Frame::kWidth, pc::Frame::kHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  }
  if (text_texture_) SDL_DestroyTexture(text_texture_);
  text_texture_ = nullptr;
  text_pixels_.clear();
  redraw_all_ = true;
}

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
