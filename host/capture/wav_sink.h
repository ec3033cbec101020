// An audio sink that writes what the card plays as an 8-bit unsigned PCM WAV file, through
// host::OutputFile: a file appears complete, with its sizes in the header, when closed; a
// device, a FIFO or standard output gets the sound as it comes, under a header that leaves
// the length open.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/capture/output_file.h"
#include "pc/audio.h"

namespace host {

// RIFF sizes are 32-bit: the data chunk, its header and the format must all fit.
inline constexpr uint64_t kWavMaxData = 0xFFFFFFFFull - 36 - 1;

class WavSink : public pc::AudioSink {
 public:
  // Opens the output at once; check ok() to know whether that worked. `max_data` is the
  // format's limit, smaller only in tests.
  explicit WavSink(std::string path, uint64_t max_data = kWavMaxData);
  ~WavSink() override;  // closes if neither Close nor Abandon was called
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // The format comes from the first chunk; later chunks only add bytes. After a failure
  // (a write error, the format's size limit) nothing more is written.
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  bool PlaysPiecesTogether() const override { return true; }

  // Completes the file with what was played so far, in whole sample frames. On any failure
  // the partial file is removed. Returns ok(); further calls do nothing.
  bool Close();
  // Removes the file being written.
  void Abandon();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }  // one line naming the file
  const std::string& path() const { return path_; }
  uint64_t data_bytes() const { return data_bytes_; }
  int channels() const { return channels_; }
  uint32_t sample_rate() const { return sample_rate_; }

 private:
  // Play's way when the piece does not go straight into the buffer.
  [[gnu::noinline]] void Take(const uint8_t* bytes, size_t count, double bytes_per_second,
                              int channels);
  void Reserve(size_t bytes);
  bool WriteHeader();
  bool Flush();
  void Fail(const std::string& what);

  std::string path_;
  uint64_t max_data_;
  OutputFile out_;
  bool closed_ = false;
  bool have_format_ = false;
  bool header_written_ = false;
  int channels_ = 1;
  uint32_t sample_rate_ = 8000;  // what an empty recording says
  uint64_t data_bytes_ = 0;
  // Sound not yet written to a file's temporary: the card hands over a few milliseconds at
  // a time, too little for a system call each. A stream gets every piece at once. Either
  // way, a sample frame's first half waits here for the rest.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t pending_ = 0;  // the bytes of buffer_ that hold sound
  // Where in the file the pending bytes go, and where the piece being gathered ends.
  uint64_t written_;
  uint64_t flush_at_;
  uint64_t piece_;
  size_t room_ = 0;  // what a piece may add to the buffer at once, nothing else to do
  std::string error_;
};

}  // namespace host
