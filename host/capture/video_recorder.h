// The shown frames and the card's sound to a video file through ffmpeg. Frames go as raw
// RGB at the retrace rate of the VGA's timing (the show's 59.7 Hz), one frame for each
// retrace of that timing; frames of another timing (mode 13h's 70 Hz while the show sets
// up) are mapped onto the same rate by their moment, repeated or dropped. Stretches with no
// picture (text mode) hold the last frame. The sound is kept in a WAV file in step with the
// frames (silence where the card played nothing) and muxed in at the end. All is written
// under temporary names made exclusively beside the file, and the result reaches its path
// through host::OutputFile (renamed into place, or streamed into a device or FIFO) only
// when complete.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/child_process.h"
#include "host/capture/output_file.h"
#include "host/capture/wav_sink.h"
#include "pc/audio.h"
#include "pc/frame.h"

namespace host {

// A retrace rate: dot_hz / frame_dots frames per second.
struct VideoTiming {
  int64_t dot_hz = 0;
  int64_t frame_dots = 0;
  bool operator==(const VideoTiming&) const = default;
};

class VideoRecorder : public pc::AudioSink {
 public:
  static constexpr int kScale = 3;  // 960x720, nearest neighbour
  // Frames of one timing in a row that fix the video's rate.
  static constexpr size_t kSettleFrames = 30;
  static constexpr size_t kMaxBuffered = 120;

  VideoRecorder(std::string path, std::string ffmpeg, std::FILE* messages);
  ~VideoRecorder() override;  // removes whatever Finish did not complete
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Opens the destination and creates the temporaries; false with a message.
  bool Open(std::string* error);
  // Throws HostStop when ffmpeg cannot be started or stops taking frames.
  void OnFrame(const pc::Frame& frame, VideoTiming timing);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  // Ends picture and sound at the same moment, muxes and renames into place. The error is
  // empty when the failure was reported already (by the HostStop that OnFrame threw).
  bool Finish(std::string* error);
  // Stops ffmpeg and removes everything written so far.
  void Abandon();

  uint64_t frames_written() const { return slots_written_; }

  // ffmpeg's first and second command lines, for the temporary names given.
  static std::vector<std::string> EncodeCommand(const std::string& ffmpeg, VideoTiming timing,
                                                const std::string& output);
  static std::vector<std::string> MuxCommand(const std::string& ffmpeg, const std::string& video,
                                             const std::string& audio, const std::string& output);
  // The containers --video writes (".mp4" and the like): each one file with picture and
  // sound. Others (.m3u8, .mpd) would write files beside it that are not the program's.
  static const std::vector<std::string>& Containers();
  // Whether `path` ends with one of them, in any case.
  static bool IsContainer(const std::string& path);
  // Which frame slot a moment falls in, counted from `origin`, at `timing`'s rate.
  static int64_t SlotOf(pc::Time t, pc::Time origin, VideoTiming timing);

 private:
  struct Buffered {
    pc::Time time;
    std::vector<uint8_t> rgb;
  };
  void SetOrigin(pc::Time t);
  void StartEncoder(VideoTiming timing);
  void Place(pc::Time time, std::vector<uint8_t> rgb);
  void WriteSlotsUpTo(int64_t end);
  void PadSoundTo(pc::Time t);
  void Progress(pc::Time t);
  // The finished file into the destination, which then holds it complete.
  bool CopyInto(const std::string& made, std::string* why);
  void RemoveTemporaries();
  // Stops ffmpeg, saying so if it had to be killed.
  void StopEncoder();

  std::string path_, ffmpeg_;
  std::FILE* messages_;
  bool to_terminal_;
  std::string video_temp_, sound_temp_, mux_temp_;
  OutputFile out_;
  std::unique_ptr<WavSink> sound_;
  ChildProcess encoder_;
  bool encoding_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool stop_noted_ = false;

  bool have_origin_ = false;
  pc::Time origin_ = 0;
  VideoTiming timing_;       // the video's rate, once fixed
  VideoTiming last_timing_;  // of the newest frame
  size_t same_timing_ = 0;
  std::vector<Buffered> buffered_;
  std::vector<uint8_t> pending_;  // the newest frame, for slot pending_slot_
  int64_t pending_slot_ = 0;
  uint64_t slots_written_ = 0;
  pc::Time last_frame_ = 0;
  bool have_frame_ = false;

  double sound_rate_ = 0;  // bytes per second
  int sound_channels_ = 0;
  uint64_t sound_bytes_ = 0;
  pc::Time sound_end_ = 0;
  int64_t next_progress_ = 0;  // virtual seconds
};

}  // namespace host
