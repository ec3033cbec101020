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
// indices; one colour more and it is RGB again. Both keep every pixel.
TEST(PngWriter, FramesOfAtMost256ColoursUseAPalette) {
  for (uint32_t colours : {1u, 2u, 256u, 257u}) {
    SCOPED_TRACE(colours);
    auto frame = std::make_unique<pc::Frame>();
    for (size_t i = 0; i < frame->pixels.size(); ++i) {
      // Colours in runs of a few pixels, in an order that is not their first appearance's.
      const uint32_t c = static_cast<uint32_t>((i / 3 * 37) % colours);
      frame->pixels[i] = (c * 0x9E3779u) & 0xFFFFFF;
    }
    EXPECT_EQ(RoundTrip(*frame), colours <= 256 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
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
