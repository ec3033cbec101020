// The window on SDL's offscreen video driver: which renderers count as software, and what
// the window's own pixels show after presents, skipped presents and partial changes.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/window/scaler.h"
#include "host/window/text_screen_view.h"
#include "host/window/window.h"

namespace {

TEST(Window, SoftwareRasterisersAreToldFromGraphicsHardware) {
  EXPECT_TRUE(host::IsSoftwareRasterizer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(host::IsSoftwareRasterizer("softpipe"));
  EXPECT_TRUE(host::IsSoftwareRasterizer("Software Rasterizer"));
  EXPECT_TRUE(host::IsSoftwareRasterizer("Mesa X11 swrast"));
  EXPECT_FALSE(host::IsSoftwareRasterizer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(host::IsSoftwareRasterizer("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"));
  EXPECT_FALSE(host::IsSoftwareRasterizer("AMD Radeon RX 580 (polaris10, LLVM 15.0.6)"));
  EXPECT_FALSE(host::IsSoftwareRasterizer(""));
}

class WindowPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    ASSERT_TRUE(window_.Open(&error)) << error;
    if (window_.presentation() != host::Presentation::kWindowPixels) {
      GTEST_SKIP() << "presents through " << window_.presenter_name();
    }
  }
  void TearDown() override {
    window_.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  }
  // The colour shown at the middle of source pixel (x, y).
  uint32_t Shown(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_.handle());
    if (!s) return 0xBAD;
    host::Placement p = host::Place(s->w, s->h);
    int px = p.x + x * p.scale + p.scale / 2;
    int py = p.y + y * p.scale + p.scale / 2;
    return static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(py) * (s->pitch / 4) + px] &
           0xFFFFFF;
  }
  host::Window window_{2};
};

pc::Frame Filled(uint32_t colour) {
  pc::Frame f;
  f.pixels.fill(colour);
  return f;
}

TEST_F(WindowPixelsTest, ChangesMadeWhilePresentsWereSkippedAreShownWithTheNextPresent) {
  pc::Frame a = Filled(0x102030);
  window_.Show(a, true);
  EXPECT_EQ(Shown(0, 0), 0x102030u);
  EXPECT_EQ(Shown(319, 239), 0x102030u);

  // Rows 10 to 20 change in a frame that is not presented; the next frame is the same
  // picture, and still its present must draw those rows.
  pc::Frame b = a;
  for (int y = 10; y <= 20; ++y) {
    for (int x = 0; x < 320; ++x) b.pixels[static_cast<size_t>(y) * 320 + x] = 0xFF0000;
  }
  window_.Show(b, false);
  EXPECT_EQ(Shown(5, 15), 0x102030u);
  window_.Show(b, true);
  EXPECT_EQ(Shown(5, 15), 0xFF0000u);
  EXPECT_EQ(Shown(5, 9), 0x102030u);

  // One pixel changes: it is drawn, the rest stays as it was.
  pc::Frame c = b;
  c.pixels[200 * 320 + 300] = 0x00FF00;
  window_.Show(c, true);
  EXPECT_EQ(Shown(300, 200), 0x00FF00u);
  EXPECT_EQ(Shown(299, 200), 0x102030u);
  EXPECT_EQ(Shown(5, 15), 0xFF0000u);
}

// Frames that change in scattered boxes, some never presented: after each present the
// window holds the latest frame enlarged, every pixel of it (each row is redrawn over the
// columns that changed since the last present, the marks of skipped frames included).
TEST_F(WindowPixelsTest, EveryPresentLeavesTheWholeLatestPicture) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x_of(0, 319), y_of(0, 239), size(1, 40), colour(0, 0xFFFFFF);
  pc::Frame frame = Filled(0x203040);
  window_.Show(frame, true);
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    for (int box = 0; box < 6; ++box) {
      const int x0 = x_of(rng), y0 = y_of(rng), w = size(rng), h = size(rng);
      const auto c = static_cast<uint32_t>(colour(rng));
      for (int y = y0; y < std::min(y0 + h, 240); ++y) {
        for (int x = x0; x < std::min(x0 + w, 320); ++x) {
          frame.pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = c;
        }
      }
    }
    const bool present = step % 3 != 1;
    window_.Show(frame, present);
    if (!present) continue;
    SDL_Surface* s = SDL_GetWindowSurface(window_.handle());
    ASSERT_NE(s, nullptr);
    std::vector<uint32_t> want(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    host::Scale(frame, host::Target{want.data(), s->w, s->h, static_cast<size_t>(s->w) * 4});
    int wrong = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                          static_cast<size_t>(y) * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        wrong += (row[x] & 0xFFFFFF) != want[static_cast<size_t>(y) * s->w + x];
      }
    }
    ASSERT_EQ(wrong, 0);
  }
}

TEST_F(WindowPixelsTest, AReopenedWindowShowsTheWholePictureAgain) {
  pc::Frame a = Filled(0x405060);
  window_.Show(a, true);
  window_.Close();
  std::string error;
  ASSERT_TRUE(window_.Open(&error)) << error;
  window_.Show(a, true);  // unchanged since the last present, but the window is new
  EXPECT_EQ(Shown(160, 120), 0x405060u);
}

// The text screen's picture in place of the frame: by a whole scale, centred, smaller where
// the window is; and the show's frame all over again after it.
TEST_F(WindowPixelsTest, TheTextScreenShowsInPlaceOfTheFrameAndGivesWayToIt) {
  constexpr int kW = host::kTextPictureWidth, kH = host::kTextPictureHeight;
  std::vector<uint32_t> text(static_cast<size_t>(kW * kH), 0x555555);
  // Marks of 2x2 pixels in two corners, which a picture shown smaller keeps too.
  for (int i = 0; i < 4; ++i) {
    text[static_cast<size_t>((i / 2) * kW + i % 2)] = 0xFF0000;
    text[static_cast<size_t>((kH - 1 - i / 2) * kW + kW - 1 - i % 2)] = 0x00FF00;
  }
  auto window_pixel = [this](int x, int y) -> uint32_t {
    SDL_Surface* s = SDL_GetWindowSurface(window_.handle());
    if (!s || x >= s->w || y >= s->h) return 0xBAD;
    return static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x] &
           0xFFFFFF;
  };
  // In the monitor's 4:3 shape: the box a 320x240 picture would take, the largest whole
  // multiple that fits, centred.
  struct Case {
    int width, height;  // of the window
    int x, y, w, h;     // where the picture goes, stretched
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},
      {1400, 900, 220, 90, 960, 720},
      {320, 240, 0, 0, 320, 240},
  };
  window_.Show(Filled(0x123456), true);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    SDL_SetWindowSize(window_.handle(), c.width, c.height);
    window_.ShowText(text);
    ASSERT_TRUE(window_.showing_text());
    EXPECT_EQ(window_pixel(c.x, c.y), 0xFF0000u);
    EXPECT_EQ(window_pixel(c.x + c.w - 1, c.y + c.h - 1), 0x00FF00u);
    EXPECT_EQ(window_pixel(c.x + c.w / 2, c.y + c.h / 2), 0x555555u);
    if (c.y > 0) {
      EXPECT_EQ(window_pixel(c.x + c.w / 2, c.y - 1), 0u) << "the border above";
      EXPECT_EQ(window_pixel(c.x - 1, c.y + c.h / 2), 0u) << "the border left";
    }
    // The next frame takes the whole window back, though it did not change.
    window_.Show(Filled(0x123456), true);
    EXPECT_FALSE(window_.showing_text());
    EXPECT_EQ(Shown(0, 0), 0x123456u);
    EXPECT_EQ(Shown(160, 120), 0x123456u);
  }
}

// F12's names pass over whatever lies in the folder, a dangling link too (in a folder anyone
// may write to it may be another user's, which would refuse every picture), and tell each
// link once.
TEST(Window, ScreenshotsTakeTheFirstNameUnderWhichNothingLies) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("screenshots_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "vecballs-0001.png") << "earlier";
  fs::create_symlink("nowhere/x.png", dir / "vecballs-0002.png");
  fs::create_symlink("vecballs-0001.png", dir / "vecballs-0004.png");
  host::ScreenshotNames names(dir.string());
  std::vector<std::string> notes;
  EXPECT_EQ(names.Next(&notes), (dir / "vecballs-0003.png").string());
  EXPECT_EQ(notes, std::vector<std::string>{(dir / "vecballs-0002.png").string() +
                                            " is a link; pictures go to the next free name"});
  std::ofstream(dir / "vecballs-0003.png") << "written";
  notes.clear();
  EXPECT_EQ(names.Next(&notes), (dir / "vecballs-0005.png").string());
  EXPECT_EQ(notes, std::vector<std::string>{(dir / "vecballs-0004.png").string() +
                                            " is a link; pictures go to the next free name"});
  notes.clear();
  EXPECT_EQ(names.Next(&notes), (dir / "vecballs-0005.png").string());
  EXPECT_TRUE(notes.empty());
  fs::remove_all(dir);
}

}  // namespace
#else
TEST(Window, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
