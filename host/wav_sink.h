// An audio sink that writes what the card plays to an 8-bit unsigned PCM WAV file. The file
// is written under a temporary name and only renamed to its own when closed successfully.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/audio.h"

namespace host {

class WavSink : public pc::AudioSink {
 public:
  // Opens the temporary file at once; check ok() to know whether that worked.
  explicit WavSink(std::string path);
  ~WavSink() override;  // closes if Close was not called
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // The format comes from the first chunk; later chunks only add bytes.
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;

  // Patches the header sizes and renames the file into place. On any failure the partial
  // file is removed. Returns ok(); further calls do nothing.
  bool Close();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }  // one line, empty while ok
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temp_path_; }
  uint64_t data_bytes() const { return data_bytes_; }
  int channels() const { return channels_; }
  uint32_t sample_rate() const { return sample_rate_; }

 private:
  bool WriteHeader();
  void Fail(const std::string& what);

  std::string path_, temp_path_;
  std::FILE* file_ = nullptr;
  bool closed_ = false;
  bool have_format_ = false;
  int channels_ = 1;
  uint32_t sample_rate_ = 8000;  // what an empty recording says
  uint64_t data_bytes_ = 0;
  std::string error_;
};

}  // namespace host
