// The video recorder's frame slots, sound padding and failures, with a stand-in for ffmpeg
// that stores the raw frames it is fed and joins them with the WAV file when muxing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/capture/child_process.h"
#include "host/capture/video_recorder.h"
#include "host/process/run.h"

namespace {

namespace fs = std::filesystem;

// VideoTiming is the dot clock and the dots in one whole frame, so a frame of the show lasts
// 421600 / 25175000 s = 16.75 ms and one of mode 13h 359200 / 25175000 s = 14.27 ms.
constexpr host::VideoTiming kShow{25175000, 800 * 527};    // 59.7 Hz
constexpr host::VideoTiming kMode13{25175000, 800 * 449};  // 70.1 Hz
constexpr size_t kFrameBytes = 320 * 240 * 3;
// The first picture comes 250 ms into machine time, so a recorder that counted slots from time
// zero would put about 15 extra slots in front and fail the size checks.
constexpr pc::Time kOrigin = pc::Milliseconds(250);

// Each time is worked out from the index rather than by adding up rounded periods, so the error
// stays within half a nanosecond however large i is.
pc::Time FrameTime(int i, host::VideoTiming t, pc::Time start = kOrigin) {
  return start + static_cast<pc::Time>(std::llround(i * 1e9 * static_cast<double>(t.frame_dots) /
                                                    static_cast<double>(t.dot_hz)));
}

// Colours are 0xRRGGBB. The tests shift a frame number left by 16 to carry it in the red byte,
// which limits a test to 255 distinct numbers.
pc::Frame Coloured(uint32_t colour, pc::Time time) {
  pc::Frame f;
  f.pixels.fill(colour);
  f.time = time;
  return f;
}

class VideoRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing to a pipe whose reader has exited raises SIGPIPE, which by default ends the whole
    // test process. Ignored, it lets the write fail with an error that the recorder can report.
    std::signal(SIGPIPE, SIG_IGN);
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders; whatever an earlier process with the same id left there is removed first.
    dir_ = fs::temp_directory_path() /
           (std::string("vecballs_video_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    messages_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(messages_);
    fs::remove_all(dir_);
  }

  // A stand-in ffmpeg: the frames from the pipe to the output; a mux joins video and WAV.
  std::string FakeFfmpeg(bool works = true) {
    fs::path script = dir_ / "ffmpeg";
    std::ofstream out(script);
    // The empty loop leaves the last argument, the output, in $last. An argument pipe:0 marks an
    // encode, and cat then stores the raw frames. Otherwise it is a mux, which takes its inputs by
    // position: the sixth argument is the video and the eighth the WAV file, so a change to the
    // order of MuxCommand's arguments has to be made here too.
    out << "#!/bin/sh\n";
    if (!works) {
      out << "exit 1\n";
    } else {
      // Files come as file: URLs, as ffmpeg's file protocol takes them.
      out << "for last; do :; done\n"
             "case \" $* \" in\n"
             "  *\" pipe:0 \"*) exec cat > \"${last#file:}\" ;;\n"
             "  *) cat \"${6#file:}\" \"${8#file:}\" > \"${last#file:}\" ;;\n"
             "esac\n";
    }
    // The script has to be closed before it is run: its text may still be in the stream's buffer,
    // and Linux refuses to execute a file that is open for writing.
    out.close();
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }

  std::string Output() const { return (dir_ / "show.mp4").string(); }
  // A missing file reads as an empty vector, so the tests assert the size before they index into
  // it.
  std::vector<uint8_t> Made() const {
    std::ifstream in(Output(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Only the stand-in and, when made, the video are in the folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::FILE* messages_ = nullptr;
};

// In rgb24 the first byte of a frame is the red of its top left pixel, which is the frame number
// the test put there. The slot is not checked against the data's size.
uint8_t RedOfSlot(const std::vector<uint8_t>& data, size_t slot) {
  return data[slot * kFrameBytes];
}

TEST_F(VideoRecorderTest, FramesAtTheRetraceRateTakeOneSlotEach) {
  {
    host::VideoRecorder video(Output(), FakeFfmpeg(), messages_);
    std::string error;
    ASSERT_TRUE(video.Open(&error)) << error;
    for (int i = 0; i < 100; ++i) {
      video.OnFrame(Coloured(static_cast<uint32_t>(i) << 16, FrameTime(i, kShow)), kShow);
    }
    ASSERT_TRUE(video.Finish(&error)) << error;
  }
  std::vector<uint8_t> data = Made();
  ASSERT_EQ(data.size(), 100 * kFrameBytes);  // no sound: no WAV joined
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(RedOfSlot(data, i), i) << "slot " << i;
  // The recorder is already destroyed here, so this also shows that its destructor keeps a
  // finished video and leaves no working file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"ffmpeg", "show.mp4"}));
}

// A frame goes to the slot nearest its moment, and of two that share a slot the later one stays.
// Mode 13h's frame i falls at slot 0.852 * i: indices 3 and 4 give 2.56 and 3.41, both slot 3, so
// red 4 gives way to 5; indices 10 and 11 give 8.52 and 9.37, both slot 9, so 11 gives way to 12.
TEST_F(VideoRecorderTest, OtherRatesAndGapsMapOntoTheShowsRateByTheirMoment) {
  {
    host::VideoRecorder video(Output(), FakeFfmpeg(), messages_);
    std::string error;
    ASSERT_TRUE(video.Open(&error)) << error;
    uint32_t n = 0;
    // 14 frames of mode 13h, 60 of the show's mode, a second with no picture, 10 more.
    for (int i = 0; i < 14; ++i) video.OnFrame(Coloured(++n << 16, FrameTime(i, kMode13)), kMode13);
    // The show's mode begins where a fifteenth frame of mode 13h would have come, 199.75 ms in.
    // That is slot 11.93, so its 60 frames fill slots 12 to 71.
    const pc::Time start = FrameTime(14, kMode13);
    for (int i = 0; i < 60; ++i)
      video.OnFrame(Coloured(++n << 16, FrameTime(i, kShow, start)), kShow);
    // One second is 59.71 slots, so the picture resumes at 70.93 + 59.71 = 130.64, slot 131. Slots
    // 72 to 130 repeat frame 74, and the ten last frames bring the total to 141.
    const pc::Time resume = FrameTime(59, kShow, start) + pc::Seconds(1);
    for (int i = 0; i < 10; ++i)
      video.OnFrame(Coloured(++n << 16, FrameTime(i, kShow, resume)), kShow);
    ASSERT_TRUE(video.Finish(&error)) << error;
  }
  std::vector<uint8_t> data = Made();
  ASSERT_EQ(data.size(), 141 * kFrameBytes);
  std::vector<int> red;
  for (size_t s = 0; s < 141; ++s) red.push_back(RedOfSlot(data, s));
  // Mode 13h's frames at their nearest slot of 16.75 ms: two of the 14 give way.
  EXPECT_EQ(std::vector<int>(red.begin(), red.begin() + 12),
            (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14}));
  // The show's frames once each; the last one before the gap holds it.
  for (int j = 0; j < 60; ++j) EXPECT_EQ(red[12 + j], 15 + j) << "slot " << 12 + j;
  for (int s = 72; s < 131; ++s) EXPECT_EQ(red[s], 74) << "slot " << s;
  for (int j = 0; j < 10; ++j) EXPECT_EQ(red[131 + j], 75 + j) << "slot " << 131 + j;
}

TEST_F(VideoRecorderTest, SoundIsPaddedWithSilenceToStayInStepWithThePicture) {
  const int frames = 60;
  {
    host::VideoRecorder video(Output(), FakeFfmpeg(), messages_);
    std::string error;
    ASSERT_TRUE(video.Open(&error)) << error;
    // The samples are unsigned bytes with silence at 0x80. 800 of them at 8000 a second last 0.1
    // s.
    std::vector<uint8_t> tone(800, 0xC0);
    for (int i = 0; i < frames; ++i) {
      video.OnFrame(Coloured(0, FrameTime(i, kShow)), kShow);
      // 0.1 s of sound starting 0.5 s in, and again 0.2 s after that ends.
      if (i == 30) video.Play(tone.data(), tone.size(), 8000, 1, kOrigin + pc::Milliseconds(500));
      // The sound's place comes from the time passed in, not from the moment of the call: frame 48
      // is at 803.8 ms, yet the sound starts at 800 ms, sample 6400.
      if (i == 48) video.Play(tone.data(), tone.size(), 8000, 1, kOrigin + pc::Milliseconds(800));
    }
    ASSERT_TRUE(video.Finish(&error)) << error;
  }
  std::vector<uint8_t> data = Made();
  ASSERT_GT(data.size(), frames * kFrameBytes + 44);
  std::vector<uint8_t> wav(data.begin() + frames * kFrameBytes, data.end());
  ASSERT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  std::vector<uint8_t> pcm(wav.begin() + 44, wav.end());
  // As long as the picture: 60 frames of 16.75 ms.
  EXPECT_NEAR(static_cast<double>(pcm.size()), frames * 8000.0 * 421600 / 25175000, 1.0);
  auto tone_at = [&](size_t i) { return pcm.at(i) == 0xC0; };
  // Both ends are checked to the sample: 0.5 s is sample 4000 and 800 samples end at 4799. The gap
  // up to 6400 and the tail after 7199 must be filled with silence.
  EXPECT_FALSE(tone_at(3999));
  EXPECT_TRUE(tone_at(4000));
  EXPECT_TRUE(tone_at(4799));
  EXPECT_FALSE(tone_at(4800));
  EXPECT_EQ(pcm[6399], 0x80);
  EXPECT_TRUE(tone_at(6400));
  EXPECT_TRUE(tone_at(7199));
  EXPECT_EQ(pcm.back(), 0x80);
}

TEST_F(VideoRecorderTest, AnFfmpegThatStopsReadingLeavesNoFileBehind) {
  host::VideoRecorder video(Output(), FakeFfmpeg(/*works=*/false), messages_);
  std::string error;
  ASSERT_TRUE(video.Open(&error)) << error;
  bool stopped = false;
  try {
    // The first writes may still succeed, as the pipe buffers data and the script takes a moment
    // to exit. A hundred frames are 23 MB, far more than a pipe holds, so one of the writes has to
    // fail.
    for (int i = 0; i < 100; ++i) video.OnFrame(Coloured(0, FrameTime(i, kShow)), kShow);
  } catch (const host::HostStop& stop) {
    stopped = true;
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.message.find("show.mp4 not written"), std::string::npos) << stop.message;
  }
  EXPECT_TRUE(stopped);
  // Finish after the stop must still report failure, and it must not bring the output back.
  EXPECT_FALSE(video.Finish(&error));
  EXPECT_EQ(Files(), std::vector<std::string>{"ffmpeg"});
}

TEST_F(VideoRecorderTest, ARunWithoutAPictureWritesNothing) {
  host::VideoRecorder video(Output(), FakeFfmpeg(), messages_);
  std::string error;
  ASSERT_TRUE(video.Open(&error)) << error;
  std::vector<uint8_t> tone(800, 0xC0);
  // Sound alone does not make a video. The exact file list below shows that nothing stored for it
  // is left either.
  video.Play(tone.data(), tone.size(), 8000, 1, kOrigin);
  EXPECT_FALSE(video.Finish(&error));
  EXPECT_NE(error.find("no frame was shown"), std::string::npos) << error;
  EXPECT_EQ(Files(), std::vector<std::string>{"ffmpeg"});
}

TEST_F(VideoRecorderTest, ARecordingAbandonedHalfwayLeavesNoFileBehind) {
  {
    host::VideoRecorder video(Output(), FakeFfmpeg(), messages_);
    std::string error;
    ASSERT_TRUE(video.Open(&error)) << error;
    for (int i = 0; i < 50; ++i) video.OnFrame(Coloured(0, FrameTime(i, kShow)), kShow);
  }  // neither finished nor abandoned: the destructor cleans up
  EXPECT_EQ(Files(), std::vector<std::string>{"ffmpeg"});
}

// 25175000 / 421600 reduces by 200 to 125875/2108, so the rate is passed as an exact fraction and
// a long recording does not drift. Joining the arguments with spaces checks their order as well.
TEST(VideoCommands, RawRgbAtTheExactRetraceRateScaledThreeTimes) {
  std::vector<std::string> argv = host::VideoRecorder::EncodeCommand("/bin/ffmpeg", kShow, "x.mp4");
  std::string line;
  for (const std::string& a : argv) line += a + " ";
  EXPECT_NE(line.find("-f rawvideo -pixel_format rgb24 -video_size 320x240 -framerate 125875/2108 "
                      "-i pipe:0 -vf scale=960:720:flags=neighbor -pix_fmt yuv420p"),
            std::string::npos)
      << line;
  // The pixel format depends on the output's extension: the yuv420p asked for with .mp4 must be
  // absent for .gif.
  std::vector<std::string> gif = host::VideoRecorder::EncodeCommand("/bin/ffmpeg", kShow, "x.gif");
  EXPECT_EQ(std::find(gif.begin(), gif.end(), "yuv420p"), gif.end());
}

// Every file is named as a file: URL: a name such as tcp://host:1/x.mp4 (a folder "tcp:")
// is not a network address to ffmpeg.
TEST(VideoCommands, FilesAreFileUrls) {
  const std::string name = "tcp://127.0.0.1:9/x.mp4";
  std::vector<std::string> encode = host::VideoRecorder::EncodeCommand("/bin/ffmpeg", kShow, name);
  EXPECT_EQ(encode.back(), "file:" + name);
  // Without the prefix, ffmpeg would read pipe:v.mp4 as its pipe protocol, so inputs need the
  // file: form as much as the output does.
  std::vector<std::string> mux =
      host::VideoRecorder::MuxCommand("/bin/ffmpeg", "pipe:v.mp4", "s.wav", name);
  for (const std::string& want :
       std::vector<std::string>{"file:pipe:v.mp4", "file:s.wav", "file:" + name}) {
    EXPECT_NE(std::find(mux.begin(), mux.end(), want), mux.end()) << want;
  }
}

TEST(FindOnPath, TakesTheFirstExecutableFileAndSkipsTheRest) {
  fs::path dir = fs::temp_directory_path() / ("vecballs_find_on_path_" + std::to_string(getpid()));
  fs::remove_all(dir);
  for (const char* d : {"a", "b", "c", "d"}) fs::create_directories(dir / d);
  std::ofstream(dir / "b" / "tool") << "not executable";
  // Folders normally carry execute permission, so a search that tested only the permission would
  // stop at this one.
  fs::create_directories(dir / "c" / "tool");  // a folder of that name
  std::ofstream(dir / "d" / "tool") << "#!/bin/sh\n";
  fs::permissions(dir / "d" / "tool", fs::perms::owner_all);
  std::string path = (dir / "a").string() + ":" + (dir / "b").string() + ":" +
                     (dir / "c").string() + ":" + (dir / "d").string();
  EXPECT_EQ(host::FindOnPath("tool", path.c_str()), (dir / "d" / "tool").string());
  // An empty string means not found, both for a search path without the tool and for a null one,
  // as when PATH is not set.
  EXPECT_EQ(host::FindOnPath("tool", (dir / "a").string().c_str()), "");
  EXPECT_EQ(host::FindOnPath("tool", nullptr), "");
  fs::remove_all(dir);
}

}  // namespace
