#include "host/capture/wav_sink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WavSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Of this process: two builds' suites may run at once.
    dir_ = fs::path(::testing::TempDir()) /
           ("wav_sink_" + std::to_string(getpid()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier process with the same id may have left, so the exists checks start
    // from an empty directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A file that can't be opened reads as an empty vector, so compare the size before indexing into
// the result.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// WAV numbers are little-endian: bytes 40 1F give 0x1F40, which is 8000. There is no bounds check
// here.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // No period that a file's pieces could line up with.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + 5 + (i >> 8) * 3 + (i >> 16));
  return v;
}

TEST_F(WavSinkTest, HeaderAndDataForEachFormat) {
  struct Case {
    const char* name;
    double bytes_per_second;
    int channels;
    size_t bytes;
    uint32_t rate;
  };
  const Case cases[] = {
      {"mono.wav", 8000.0, 1, 1000, 8000},
      {"stereo.wav", 1e6 / 63, 2, 1002, 7937},
      {"odd.wav", 8000.0, 1, 333, 8000},  // padded to an even chunk
      // Cut short after a left sample (as by an interrupt): the file ends at a whole pair.
      {"torn_stereo.wav", 1e6 / 63, 2, 1003, 7937},
      {"empty.wav", 0, 1, 0, 8000},
      // Written in pieces of growing size, the last ones of 1 MB, ended by the close.
      {"long_torn_stereo.wav", 1e6 / 63, 2, 3000001, 7937},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(c.name);
    std::vector<uint8_t> data = Pattern(c.bytes);
    {
      host::WavSink sink(path);
      ASSERT_TRUE(sink.ok()) << sink.error();
      // Uneven chunks, and a later chunk's different format changes nothing.
      for (size_t at = 0; at < data.size(); at += 37) {
        size_t n = std::min<size_t>(37, data.size() - at);
        int channels = at == 0 ? c.channels : 3 - c.channels;
        sink.Play(data.data() + at, n, at == 0 ? c.bytes_per_second : 22050.0, channels, 0);
      }
      EXPECT_FALSE(fs::exists(path));  // not there until complete
      EXPECT_TRUE(sink.Close()) << sink.error();
      EXPECT_EQ(sink.sample_rate(), c.rate);
    }
    EXPECT_FALSE(fs::exists(path + ".part"));
    std::vector<uint8_t> b = ReadFile(path);
    const size_t kept = c.bytes - c.bytes % static_cast<size_t>(c.channels);
    size_t pad = kept & 1;
    ASSERT_EQ(b.size(), 44 + kept + pad);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    EXPECT_EQ(U32(b, 4), 36 + kept + pad);
    EXPECT_EQ(Tag(b, 8), "WAVE");
    EXPECT_EQ(Tag(b, 12), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1u);  // PCM
    EXPECT_EQ(U16(b, 22), static_cast<uint32_t>(c.channels));
    EXPECT_EQ(U32(b, 24), c.rate);
    EXPECT_EQ(U32(b, 28), c.rate * static_cast<uint32_t>(c.channels));
    EXPECT_EQ(U16(b, 32), static_cast<uint32_t>(c.channels));
    EXPECT_EQ(U16(b, 34), 8u);
    EXPECT_EQ(Tag(b, 36), "data");
    EXPECT_EQ(U32(b, 40), kept);
    data.resize(kept);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.begin() + 44 + static_cast<long>(kept)), data);
  }
}

TEST_F(WavSinkTest, DestructorFinishesTheFile) {
  std::string path = Path("scoped.wav");
  {
    host::WavSink sink(path);
    std::vector<uint8_t> data = Pattern(10);
    sink.Play(data.data(), data.size(), 8000.0, 1, 0);
  }
  // 44 header bytes plus 10 of data. The sink's scope must end before this read, as nothing calls
  // Close.
  EXPECT_EQ(ReadFile(path).size(), 54u);
}

TEST_F(WavSinkTest, UnwritablePathIsReported) {
  std::string path = Path("missing/dir/out.wav");
  host::WavSink sink(path);
  EXPECT_FALSE(sink.ok());
  EXPECT_NE(sink.error().find("missing/dir/out.wav"), std::string::npos) << sink.error();
  EXPECT_EQ(sink.error().find('\n'), std::string::npos);
  std::vector<uint8_t> data = Pattern(10);
  sink.Play(data.data(), data.size(), 8000.0, 1, 0);
  EXPECT_FALSE(sink.Close());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(WavSinkTest, WriteFailureLeavesNoFileBehind) {
  // A file size limit makes the writes fail as a full disk would.
  std::string path = Path("full.wav");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // SIGXFSZ kills the process by default; once ignored, the write fails with an error instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  // Only the soft limit drops, so it can be raised again later. The 20 chunks below make 20000
  // bytes, well past 4096.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  bool closed;
  std::string error;
  {
    host::WavSink sink(path);
    std::vector<uint8_t> data = Pattern(1000);
    for (int i = 0; i < 20; ++i) sink.Play(data.data(), data.size(), 8000.0, 1, 0);
    closed = sink.Close();
    error = sink.error();
  }
  // The limit and the handler are process-wide, so both are restored before the checks, which use
  // results copied out of the sink's scope.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(closed);
  EXPECT_NE(error.find("full.wav"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".part"));
}

}  // namespace
