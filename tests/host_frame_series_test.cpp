// The frame series: pictures compressed on other threads, files written in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/frame_series.h"
#include "host/capture/png_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  auto dir =
      fs::temp_directory_path() / ("vecballs_series_" + std::to_string(getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string File(const fs::path& dir, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%06d.png", n);
  return (dir / name).string();
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Picture `k`: a few bands whose colours and edges move with k, so that every picture
// differs from every other; kMany is one of more colours than a palette holds.
constexpr int kMany = -1;
std::unique_ptr<pc::Frame> Picture(int k) {
  auto frame = std::make_unique<pc::Frame>();
  for (size_t i = 0; i < frame->pixels.size(); ++i) {
    const uint32_t band = static_cast<uint32_t>((i + static_cast<size_t>(k) * 97) / 4000);
    frame->pixels[i] = k == kMany
                           ? static_cast<uint32_t>(i * 0x9E3779u) & 0xFFFFFF
                           : (band * 0x203040u + static_cast<uint32_t>(k) * 0x010203u) & 0xFFFFFF;
  }
  return frame;
}

// Each case with encoder threads and without (where the host allows no thread).
constexpr size_t kEncoderCounts[] = {3, 0};

std::vector<uint8_t> Encoded(const pc::Frame& frame) {
  std::vector<uint8_t> png;
  std::string error;
  EXPECT_TRUE(host::EncodePng(frame, &png, &error)) << error;
  return png;
}

// Far more frames than wait at once, some held for several frames, one picture coming back
// later and one of too many colours for a palette: every file is its own frame's, byte for
// byte as EncodePng makes it.
TEST(FrameSeries, WritesEveryFrameInOrderAsEncodePngMakesIt) {
  std::vector<int> pictures;
  for (int k = 0; k < 40; ++k) pictures.push_back(k);
  pictures.insert(pictures.begin() + 10, {9, 9, 9});  // held
  pictures.insert(pictures.begin() + 30, 3);          // back again
  pictures.insert(pictures.begin() + 20, kMany);      // RGB
  pictures.push_back(39);                             // held to the end
  for (size_t encoders : kEncoderCounts) {
    SCOPED_TRACE(testing::Message() << encoders << " encoders");
    const fs::path dir = TempDir();
    {
      host::FrameSeries series(encoders);
      std::string error;
      for (size_t n = 0; n < pictures.size(); ++n) {
        ASSERT_TRUE(series.Add(File(dir, static_cast<int>(n + 1)), *Picture(pictures[n]), &error))
            << error;
      }
      ASSERT_TRUE(series.Finish(&error)) << error;
      EXPECT_EQ(series.written(), pictures.size());
    }
    EXPECT_EQ(Entries(dir).size(), pictures.size());
    for (size_t n = 0; n < pictures.size(); ++n) {
      SCOPED_TRACE(n + 1);
      EXPECT_EQ(Bytes(File(dir, static_cast<int>(n + 1))), Encoded(*Picture(pictures[n])));
    }
    fs::remove_all(dir);
  }
}

// A file that cannot be written ends the series with WritePng's message for it: the files
// before it are complete, none after it is made, no temporary is left.
TEST(FrameSeries, TheFirstFileThatCannotBeWrittenEndsTheSeries) {
  for (size_t encoders : kEncoderCounts) {
    SCOPED_TRACE(testing::Message() << encoders << " encoders");
    const fs::path dir = TempDir();
    fs::create_directory(File(dir, 4));  // in the way of the fourth
    std::string expected;
    ASSERT_FALSE(host::WritePng(File(dir, 4), *Picture(4), &expected));
    host::FrameSeries series(encoders);
    std::string error;
    bool failed = false;
    for (int n = 1; n <= 30 && !failed; ++n) {
      failed = !series.Add(File(dir, n), *Picture(n), &error);
    }
    if (!failed) failed = !series.Finish(&error);
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(series.written(), 3u);
    EXPECT_TRUE(series.Finish(&error)) << "the frames after the failure are dropped";
    const std::vector<std::string> want = {"000001.png", "000002.png", "000003.png", "000004.png"};
    EXPECT_EQ(Entries(dir), want);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Bytes(File(dir, n)), Encoded(*Picture(n)));
    fs::remove_all(dir);
  }
}

// Dropped (as after a signal), the frames waiting are never written: what is there is the
// complete files counted, and no temporary.
TEST(FrameSeries, DroppedFramesLeaveNoFile) {
  const fs::path dir = TempDir();
  host::FrameSeries series;
  std::string error;
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(series.Add(File(dir, n), *Picture(n), &error));
  series.Drop();
  const uint64_t written = series.written();
  EXPECT_TRUE(series.Finish(&error)) << error;
  EXPECT_EQ(series.written(), written);
  std::vector<std::string> want;
  for (uint64_t n = 1; n <= written; ++n)
    want.push_back(fs::path(File(dir, static_cast<int>(n))).filename());
  EXPECT_EQ(Entries(dir), want);
  fs::remove_all(dir);
}

}  // namespace
