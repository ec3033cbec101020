// The window's frame log fingerprints each frame as vecballs-headless --hash does, and the
// sound so far as the run's fingerprint has it.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/capture/run_hash.h"
#include "host/window/frame_log.h"

namespace {

std::string Field(const std::string& line, int n) {
  std::istringstream words(line);
  std::string word;
  for (int i = 0; i <= n; ++i) words >> word;
  return word;
}

TEST(FrameLog, EachFrameHasTheHeadlessFingerprint) {
  pc::Frame frame;
  frame.number = 7;
  frame.time = 123456789;
  // Every channel different, so that an order of bytes other than R, G, B shows.
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = static_cast<uint32_t>(i * 0x010203u + 0x405060u) & 0xFFFFFFu;
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vecballs_frame_log_" + std::to_string(getpid()) + ".txt");
  host::FrameLog log(path.string());
  ASSERT_TRUE(log.ok()) << log.error();
  const host::RunPrint print{7, 1, 9000, 0xabcdef0123456789ull};
  log.OnFrame(frame, print, true);
  log.OnFrame(frame, print, false);
  ASSERT_TRUE(log.Finish()) << log.error();
  std::ifstream in(path);
  std::string logged, unknown;
  std::getline(in, logged);
  std::getline(in, unknown);
  std::filesystem::remove(path);

  std::FILE* out = std::tmpfile();
  host::RunHash hash(out);
  hash.OnFrame(frame);
  std::rewind(out);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::fclose(out);

  EXPECT_EQ(Field(logged, 0), "frame");
  EXPECT_EQ(Field(logged, 1), "7");
  EXPECT_EQ(Field(logged, 2), "123456789");
  EXPECT_EQ(Field(logged, 3), Field(line, 3));
  EXPECT_EQ(logged.substr(logged.find(" sound ")), " sound 9000 abcdef0123456789");
  EXPECT_EQ(unknown.substr(unknown.find(" sound ")), " sound 9000 -");
}

}  // namespace
#endif
