/*
 * Shows the program's frames in an SDL window, with room for a second picture at the right, and
 * turns SDL's events into scan code bytes, host actions and a request to close. OpenRenderer picks
 * one of two ways to draw, a renderer with a texture or the window's own surface, and the later
 * drawing follows that choice. Show compares each frame with the copy in shown_ and gathers the
 * differences in dirty_, while redraw_all_ overrides them when the window's contents cannot be
 * relied on. ScreenshotNames finds free file names for the pictures saved from shown_.
 */
#include "host/window/window.h"

#include <SDL_opengl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "host/capture/png_writer.h"
#include "host/window/scaler.h"

namespace host {

namespace {

// A renderer named in SDL_RENDER_DRIVER is the user's choice and is kept.
bool RendererChosen() {
  // SDL_GetHint also looks at the environment variable of that name. One that is set but empty
  // counts as no choice.
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return hint && *hint;
}

// The current OpenGL context's GL_RENDERER, empty without one.
std::string GlRendererString() {
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get || !SDL_GL_GetCurrentContext()) return "";
  const GLubyte* text = get(GL_RENDERER);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The window's pixels take 0xRRGGBB words as they are.
bool TakesFramePixels(const SDL_Surface* surface) {
  // A null surface gives false, so callers can pass what SDL_GetWindowSurface returned without a
  // check of their own.
  const SDL_PixelFormat* f = surface ? surface->format : nullptr;
  return f && f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 &&
         f->Bmask == 0xFF;
}

}  // namespace

// Compares in lower case and anywhere in the name, so further words around "llvmpipe" do not
// matter. The empty string that GlRendererString gives without a context matches nothing and
// counts as hardware.
bool IsSoftwareRasterizer(const std::string& gl_renderer) {
  std::string name = gl_renderer;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software"}) {
    if (name.find(soft) != std::string::npos) return true;
  }
  return false;
}

bool Window::Open(std::string* error) {
  if (window_) return true;
  // SDL reads this hint when a texture is created, so it has to be set before OpenRenderer makes
  // one.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  int w = pc::Frame::kWidth * scale_;
  int h = pc::Frame::kHeight * scale_;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow("vecballs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  // OpenRenderer fills in its own error; only a missing window is reported here. Close then
  // releases whatever was made before the failure, so a later Open starts afresh.
  if (!window_ || !OpenRenderer(error)) {
    if (!window_) *error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, pc::Frame::kWidth, pc::Frame::kHeight);
  // shown_ outlives Close, so the first frame after reopening may equal it and leave no row
  // marked. The flag makes Show draw that frame in full all the same.
  redraw_all_ = true;
  display_changed_ = true;
  if (renderer_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window_);
  }
  return true;
}

// Asks for a renderer that waits for the refresh, then for any. One that rasterises in software
// gives way to the window's own pixels unless the user named a renderer.
bool Window::OpenRenderer(std::string* error) {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  SDL_RendererInfo info{};
  if (renderer_) SDL_GetRendererInfo(renderer_, &info);
  std::string name = renderer_ ? info.name : "";
  // SDL's OpenGL renderers can run on a software driver under an ordinary name, so for them the
  // driver's own string decides.
  bool software = name == "software" ||
                  (name.starts_with("opengl") && IsSoftwareRasterizer(GlRendererString()));
  if (!RendererChosen() && (software || !renderer_)) {
    // SDL does not let a window have a renderer and a window surface at once, so the renderer goes
    // before the surface is asked for.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The window's own pixels, not SDL's stand-in for them made of a renderer's texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (TakesFramePixels(SDL_GetWindowSurface(window_))) {
      presentation_ = Presentation::kWindowPixels;
      presenter_name_ = "window pixels";
      waits_for_refresh_ = false;
      return true;
    }
    // The surface has another pixel layout, so a renderer is used after all, even a software one.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_) SDL_GetRendererInfo(renderer_, &info);
  }
  if (renderer_) {
    SDL_RenderSetLogicalSize(renderer_, pc::Frame::kWidth, pc::Frame::kHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 pc::Frame::kWidth, pc::Frame::kHeight);
  }
  // Covers both a missing renderer and a texture that could not be made.
  if (!texture_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  presentation_ = Presentation::kRenderer;
  presenter_name_ = info.name;
  // Taken from what the renderer reports, since the second attempt above did not ask for vsync.
  waits_for_refresh_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return true;
}

// Textures go before their renderer and the renderer before its window. Each pointer is nulled
// afterwards, which makes a second Close harmless and lets Open run again.
void Window::Close() {
  if (showing_text_) LeaveText();
  if (side_texture_) SDL_DestroyTexture(side_texture_);
  side_texture_ = nullptr;
  side_texture_w_ = side_texture_h_ = 0;
  side_width_ = 0;
  side_pixels_.clear();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  // A later window's surface could get the same address and pass for one already drawn.
  drawn_surface_ = nullptr;
}

bool Window::is_visible() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

bool Window::Show(const pc::Frame& frame, bool present) {
  if (!window_) return false;
  if (showing_text_) LeaveText();
  // The frame is taken in even when `present` is false, so marks pile up over skipped frames. If a
  // skipped frame changed row 10 and the next changes row 50, presenting the second redraws both.
  if (shown_) {
    TakeChangedRows(frame, shown_.get(), &dirty_);
  } else {
    shown_ = std::make_unique<pc::Frame>(frame);
    redraw_all_ = true;
  }
  if (!present || (dirty_.none() && !redraw_all_ && !side_changed_)) return false;
  if (presentation_ == Presentation::kWindowPixels) {
    ShowInWindowPixels();
  } else {
    ShowWithRenderer();
  }
  dirty_.reset();
  redraw_all_ = false;
  return true;
}

// 0 means the rate is not known: there is no window, a query failed, or SDL itself reports 0 for
// an unspecified rate.
int Window::DisplayRefreshHz() const {
  if (!window_) return 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_DisplayMode mode{};
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Reading clears the flag, so several changes between two calls are reported as one. Open sets it,
// which makes the first call after opening return true.
bool Window::TakeDisplayChanged() {
  const bool changed = display_changed_;
  display_changed_ = false;
  return changed;
}

void Window::SetSide(int width) {
  width = std::max(width, 0);
  if (width == side_width_) return;
  side_width_ = width;
  // The stored pixels are laid out for the old width and would be read with the wrong row length,
  // so they are dropped until ShowSide brings new ones.
  side_pixels_.clear();
  side_height_ = 0;
  if (renderer_ && !showing_text_) {
    // Beside another picture the show's place is found here, not by SDL's logical size.
    if (width > 0) {
      SDL_RenderSetLogicalSize(renderer_, 0, 0);
      SDL_RenderSetIntegerScale(renderer_, SDL_FALSE);
    } else {
      SDL_RenderSetLogicalSize(renderer_, pc::Frame::kWidth, pc::Frame::kHeight);
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    }
  }
  redraw_all_ = true;
}

void Window::DrawableSize(int* width, int* height) const {
  *width = *height = 0;
  if (!window_) return;
  // With high-DPI windows the renderer's output can have more pixels than the window's size in
  // screen units, so the renderer is asked when there is one.
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, width, height);
  } else {
    SDL_GetWindowSize(window_, width, height);
  }
}

// With a renderer and `present` false the pixels are only stored, and side_changed_ makes the next
// presenting Show bring them up. With window pixels the side's strip is drawn at once, whatever
// `present` says.
void Window::ShowSide(const std::vector<uint32_t>& pixels, int height, bool present) {
  if (!window_ || side_width_ <= 0) return;
  side_pixels_ = pixels;
  // Limits the height to the full rows supplied, so that copying cannot run past the buffer: 1000
  // pixels at width 300 make 3 rows.
  side_height_ = std::min(height, static_cast<int>(pixels.size()) / side_width_);
  side_changed_ = true;
  if (renderer_) {
    if (present) PresentAgain();
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!TakesFramePixels(surface)) return;
  if (surface != drawn_surface_) {
    PresentAgain();  // a new surface: the show's part is to be drawn too
    return;
  }
  side_changed_ = false;
  DrawSidePixels(surface);
  const int w = std::min(side_width_, surface->w);
  SDL_Rect side{surface->w - w, 0, w, surface->h};
  SDL_UpdateWindowSurfaceRects(window_, &side, 1);
}

// The side's pixels into the window's, on the right, black under them.
void Window::DrawSidePixels(SDL_Surface* surface) {
  // In a window narrower than the side, the side's left columns are kept: a side of 640 in a
  // window of 500 shows its columns 0 to 499.
  const int w = std::min(side_width_, surface->w);
  if (w <= 0) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* base = static_cast<uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y) {
    // The pitch counts bytes and may exceed the visible row, so rows are stepped in bytes before
    // the cast to pixels.
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch) +
                (surface->w - w);
    if (y < side_height_) {
      std::copy_n(side_pixels_.data() + static_cast<size_t>(y) * side_width_, w, row);
    } else {
      std::fill(row, row + w, 0u);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// Draws again what is already held, without a new frame. Before the first frame there is only the
// side to show.
void Window::PresentAgain() {
  if (!window_ || showing_text_) return;
  if (!shown_) {
    if (renderer_) {
      RenderAll();
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      DrawSidePixels(surface);
      SDL_UpdateWindowSurface(window_);
    }
    return;
  }
  redraw_all_ = true;
  if (presentation_ == Presentation::kWindowPixels) {
    ShowInWindowPixels();
  } else {
    ShowWithRenderer();
  }
  dirty_.reset();
  redraw_all_ = false;
  side_changed_ = false;
}

// The show's texture in its place and the side's beside it, presented.
void Window::RenderAll() {
  SDL_RenderClear(renderer_);
  if (side_width_ <= 0) {
    // Without a side, the null destination means the whole logical size, which SDL enlarges by a
    // whole number and centres.
    if (texture_ && shown_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  } else {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const int side = std::min(side_width_, w);
    // The show is placed in what the side leaves over: an output 1600 wide with a side of 640
    // gives it 960.
    const Placement p = Place(w - side, h);
    const SDL_Rect show{p.x, p.y, p.width, p.height};
    if (texture_ && shown_) SDL_RenderCopy(renderer_, texture_, nullptr, &show);
    if (side_height_ > 0) {
      if (!side_texture_ || side_texture_w_ != side_width_ || side_texture_h_ != side_height_) {
        if (side_texture_) SDL_DestroyTexture(side_texture_);
        side_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, side_width_, side_height_);
        side_texture_w_ = side_width_;
        side_texture_h_ = side_height_;
      }
      // If the texture could not be made, the side is left out this time, and the null pointer
      // makes the next call try again.
      if (side_texture_) {
        SDL_UpdateTexture(side_texture_, nullptr, side_pixels_.data(),
                          side_width_ * static_cast<int>(sizeof(uint32_t)));
        // The side keeps its full size and is clipped at the right edge, the same cropping as in
        // DrawSidePixels.
        const SDL_Rect to{w - side, 0, side_width_, side_height_};
        SDL_RenderCopy(renderer_, side_texture_, nullptr, &to);
      }
    }
  }
  side_changed_ = false;
  SDL_RenderPresent(renderer_);
}

void Window::ShowWithRenderer() {
  if (!texture_) return;
  const int pitch = pc::Frame::kWidth * static_cast<int>(sizeof(uint32_t));
  if (redraw_all_) {
    SDL_UpdateTexture(texture_, nullptr, shown_->pixels.data(), pitch);
  } else if (!dirty_.none()) {  // none when only the X-ray view beside it changed
    // One upload spans the first to the last changed row, with the unchanged ones between: rows 20
    // and 180 send 161 rows. Neither search needs a bound, because at least one row is marked.
    int first = 0;
    while (!dirty_.test(static_cast<size_t>(first))) ++first;
    int last = pc::Frame::kHeight - 1;
    while (!dirty_.test(static_cast<size_t>(last))) --last;
    SDL_Rect rows{0, first, pc::Frame::kWidth, last - first + 1};
    SDL_UpdateTexture(texture_, &rows,
                      shown_->pixels.data() + static_cast<size_t>(first) * pc::Frame::kWidth,
                      pitch);
  }
  // Everything is drawn anew even after a small upload, since a renderer's back buffer cannot be
  // relied on after a present.
  RenderAll();
}

void Window::ShowInWindowPixels() {
  // SDL keeps the surface until the window's size changes, then hands out a new one.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!TakesFramePixels(surface)) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // The show's picture left of the side, in the rest of the window.
  const int show_width = std::max(surface->w - std::min(side_width_, surface->w), 0);
  // The target is only as wide as the show's part but keeps the surface's pitch, so each row steps
  // over the side.
  const Target target{static_cast<uint32_t*>(surface->pixels), show_width, surface->h,
                      static_cast<size_t>(surface->pitch)};
  // A new surface holds nothing of the earlier picture, so the marks alone would not complete it.
  const bool all = redraw_all_ || surface != drawn_surface_;
  // Runs of changed rows, joined across short gaps so that few updates go to the display.
  constexpr int kJoin = 8;
  // Runs do not overlap and each holds at least one changed row, so there cannot be more of them
  // than rows.
  SDL_Rect runs[pc::Frame::kHeight];
  int count = 0;
  if (all) {
    Scale(*shown_, target);
  } else {
    const Placement p = Place(show_width, surface->h);
    for (int row = 0; row < pc::Frame::kHeight;) {
      if (!dirty_.test(static_cast<size_t>(row))) {
        ++row;
        continue;
      }
      int end = row + 1;
      // Looks ahead until eight unchanged rows follow each other, then the loop below trims them.
      // With rows 10 and 14 changed, end reaches 23 and is cut back to 15, giving the run [10,
      // 15).
      for (int gap = 0; end < pc::Frame::kHeight && gap < kJoin; ++end) {
        gap = dirty_.test(static_cast<size_t>(end)) ? 0 : gap + 1;
      }
      while (!dirty_.test(static_cast<size_t>(end - 1))) --end;
      // Each changed row's own columns redrawn; the display is handed the columns that
      // changed in any row of the run.
      int x0 = pc::Frame::kWidth, x1 = 0;
      for (int r = row; r < end; ++r) {
        const auto at = static_cast<size_t>(r);
        if (!dirty_.test(at)) continue;
        ScaleRows(*shown_, target, r, r + 1, dirty_.first[at], dirty_.end[at]);
        x0 = std::min<int>(x0, dirty_.first[at]);
        x1 = std::max<int>(x1, dirty_.end[at]);
      }
      const int y0 = std::min(p.y + row * p.scale, p.y + p.height);
      const int y1 = std::min(p.y + end * p.scale, p.y + p.height);
      const int left = x0 * p.scale, right = std::min(x1 * p.scale, p.width);
      if (y1 > y0 && right > left) runs[count++] = SDL_Rect{p.x + left, y0, right - left, y1 - y0};
      row = end;
    }
  }
  // Released before DrawSidePixels, which takes the lock for itself.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    // A full redraw may be on a new surface, so the side is put back too. A partial one leaves the
    // side's columns untouched.
    if (side_width_ > 0) DrawSidePixels(surface);
    SDL_UpdateWindowSurface(window_);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window_, runs, count);
  }
  drawn_surface_ = surface;
}

void Window::StopWaitingForRefresh() {
#if SDL_VERSION_ATLEAST(2, 0, 18)
  if (renderer_ && waits_for_refresh_) SDL_RenderSetVSync(renderer_, 0);
#endif
  waits_for_refresh_ = false;
}

// Handles the waiting events and returns whether closing was asked for. A handler that calls
// HoldEvents, as a seek does, ends the loop; the remaining events stay in SDL's queue for the next
// call.
bool Window::Pump(const std::function<void(uint8_t)>& key) {
  bool close = false;
  SDL_Event event;
  hold_events_ = false;
  while (!hold_events_ && SDL_PollEvent(&event)) {
    // The filter comes first: an event it takes reaches neither the keyboard nor the close
    // request.
    if (filter_ && filter_(event)) continue;
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        KeyAction action = router_.Route(event.key);
        for (int i = 0; i < action.scan.count; ++i) key(action.scan.bytes[i]);
        if (action.host == HostKey::kToggleFullscreen) ToggleFullscreen();
        if (action.host == HostKey::kScreenshot) Screenshot();
        if (action.host != HostKey::kNone && action.host != HostKey::kToggleFullscreen &&
            action.host != HostKey::kScreenshot && view_key_) {
          view_key_(action.host);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
        // The window's pixels outside the picture may be lost or newly exposed.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_all_ = true;
        }
        // Another display may have another refresh.
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
#if SDL_VERSION_ATLEAST(2, 0, 18)
            event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED ||
#endif
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          display_changed_ = true;
        }
        break;
      case SDL_DISPLAYEVENT:
        display_changed_ = true;
        break;
      case SDL_QUIT:
        // Closing the last window makes SDL send this as well as the window event. Sharing one
        // flag makes them a single request when the same call takes both, which matters to a
        // caller that counts closes.
        close = true;
        break;
      default:
        break;
    }
  }
  return close;
}

// The new state is kept in fullscreen_, so a window opened later starts in it.
void Window::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  redraw_all_ = true;
}

void Window::Screenshot() {
  // Saves the last frame given to Show, at its own size and without the side, even if that frame
  // was not presented.
  if (!shown_) return;
  screenshots_.Save([this](const std::string& name, std::string* error) {
    return WritePng(name, *shown_, error);
  });
}

std::string ScreenshotNames::Next(std::vector<std::string>* notes) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vecballs-%04d.png", n);
    std::string path = folder_ == "." ? std::string(name) : folder_ + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as a taken name.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
    // told_ remembers the links already mentioned, so each is noted once however many screenshots
    // follow.
    if (S_ISLNK(st.st_mode) && told_.insert(path).second) {
      notes->push_back(path + " is a link; pictures go to the next free name");
    }
  }
}

void ScreenshotNames::Save(
    const std::function<bool(const std::string& name, std::string* error)>& write) {
  std::vector<std::string> notes;
  std::string error;
  // Another attempt asks Next again, which passes over a name that has been taken since.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string name = Next(&notes);
    error.clear();
    const bool written = write(name, &error);
    for (const std::string& note : notes) std::fprintf(stderr, "vecballs: %s\n", note.c_str());
    notes.clear();
    if (written) {
      std::fprintf(stderr, "vecballs: wrote %s\n", name.c_str());
      return;
    }
    // Refused for what was planted under the name meanwhile: said, and the next one.
    struct stat st {};
    // Nothing exists under the name, so the name was not the obstacle and another would not help.
    // The error is kept for the message after the loop.
    if (lstat(name.c_str(), &st) != 0) break;
    std::fprintf(stderr, "vecballs: %s\n", error.c_str());
    error.clear();
  }
  // Only the break above leaves an error here; refusals within the loop were printed and cleared
  // there.
  if (!error.empty()) std::fprintf(stderr, "vecballs: %s\n", error.c_str());
}

}  // namespace host
