#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/png_writer.h"

namespace {

std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("vecballs_png_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes the frame, reads it back as RGB and compares every pixel; returns the file's
// colour type.
int RoundTrip(const pc::Frame& frame) {
  auto path = (TempDir() / "frame.png").string();
  std::string error;
  EXPECT_TRUE(host::WritePng(path, frame, &error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 240u);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  const bool palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t got = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                   static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (got != frame.pixels[i]) {
      ADD_FAILURE() << "pixel " << i;
      break;
    }
  }
  std::filesystem::remove_all(TempDir());
  return palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
}

TEST(PngWriter, RoundTripKeepsEveryPixel) {
  auto frame = std::make_unique<pc::Frame>();
  for (int y = 0; y < pc::Frame::kHeight; ++y) {
    for (int x = 0; x < pc::Frame::kWidth; ++x) {
      // Distinct channels so that a swapped order or a wrong stride shows.
      uint32_t r = static_cast<uint32_t>(x & 0xFF), g = static_cast<uint32_t>(y & 0xFF);
      uint32_t b = static_cast<uint32_t>((x * 7 + y * 3) & 0xFF);
      frame->pixels[static_cast<size_t>(y * pc::Frame::kWidth + x)] = r << 16 | g << 8 | b;
    }
  }
  frame->pixels[0] = 0xFFFFFF;
  frame->pixels.back() = 0x3F0080;
  EXPECT_EQ(RoundTrip(*frame), PNG_COLOR_TYPE_RGB);
}

// A frame of at most 256 colours, as every frame the VGA shows, is stored as palette
// indices; one colour more and it is RGB again. Both keep every pixel, in short runs and in
// long ones (which the indexing takes several at a time), white first or black first.
TEST(PngWriter, FramesOfAtMost256ColoursUseAPalette) {
  struct Case {
    uint32_t colours;
    size_t run;
    uint32_t first;
  };
  for (const Case& c :
       {Case{1, 3, 0}, Case{2, 3, 0}, Case{256, 3, 0}, Case{257, 3, 0}, Case{1, 1, 0xFFFFFF},
        Case{2, 13, 0xFFFFFF}, Case{256, 29, 0xFFFFFF}, Case{257, 61, 0xFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << c.colours << " colours in runs of " << c.run);
    auto frame = std::make_unique<pc::Frame>();
    for (size_t i = 0; i < frame->pixels.size(); ++i) {
      // Colours in runs, in an order that is not their first appearance's.
      const uint32_t k = static_cast<uint32_t>((i / c.run * 37) % c.colours);
      frame->pixels[i] = (k * 0x9E3779u + c.first) & 0xFFFFFF;
    }
    EXPECT_EQ(RoundTrip(*frame), c.colours <= 256 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
  }
}

TEST(PngWriter, UnwritablePathFailsWithAMessage) {
  auto frame = std::make_unique<pc::Frame>();
  auto path = (TempDir() / "no_such_folder" / "frame.png").string();
  std::string error;
  EXPECT_FALSE(host::WritePng(path, *frame, &error));
  EXPECT_NE(error.find("no_such_folder"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(TempDir());
}

}  // namespace
