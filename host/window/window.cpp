#include "host/window/window.h"

#include <cstdio>
#include <filesystem>

#include "host/png_writer.h"

namespace host {

bool Window::Open(std::string* error) {
  if (window_) return true;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  int w = pc::Frame::kWidth * scale_;
  int h = pc::Frame::kHeight * scale_;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow("vecballs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_) {
    SDL_SetWindowMinimumSize(window_, pc::Frame::kWidth, pc::Frame::kHeight);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, pc::Frame::kWidth, pc::Frame::kHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 pc::Frame::kWidth, pc::Frame::kHeight);
  }
  if (!texture_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void Window::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void Window::Show(const pc::Frame& frame, bool late) {
  if (!texture_) return;
  if (!shown_) shown_ = std::make_unique<pc::Frame>();
  *shown_ = frame;
  if (late) return;
  SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(),
                    pc::Frame::kWidth * static_cast<int>(sizeof(uint32_t)));
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool Window::Pump(pc::Keyboard& keyboard) {
  bool close = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        KeyAction action = router_.Route(event.key);
        for (int i = 0; i < action.scan.count; ++i) keyboard.Push(action.scan.bytes[i]);
        if (action.host == HostKey::kToggleFullscreen) ToggleFullscreen();
        if (action.host == HostKey::kScreenshot) Screenshot();
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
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

void Window::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::Screenshot() {
  if (!shown_) return;
  std::string name = FreeScreenshotName(".");
  std::string error;
  if (WritePng(name, *shown_, &error)) {
    std::fprintf(stderr, "vecballs: wrote %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "vecballs: %s\n", error.c_str());
  }
}

std::string FreeScreenshotName(const std::string& folder) {
  namespace fs = std::filesystem;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vecballs-%04d.png", n);
    fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::exists(path, ec)) return folder == "." ? std::string(name) : path.string();
  }
}

}  // namespace host
