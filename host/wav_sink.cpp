/*
 * Sound is streamed into a temporary WAV file that gets its final name only once complete. The
 * constructor writes a header with provisional sizes, Play appends bytes and counts them, and
 * Close pads the data, rewrites the header and renames the file. The first failure is kept in
 * error_; from then on Play drops its input and Close does not rename.
 */
#include "host/wav_sink.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace host {

namespace {
// The RIFF size leaves out the file's first 8 bytes, so 36 header bytes count towards it; kMaxData
// keeps back one more for the pad byte.
constexpr size_t kHeaderSize = 44;
// RIFF sizes are 32-bit: the data chunk, its header and the format must all fit.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - (kHeaderSize - 8) - 1;

// WAV fields are little-endian, whatever the host's order: 0x1F40 is stored as 40 1F.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

std::string Reason() {
  return errno ? std::strerror(errno) : "unknown error";
}
}  // namespace

WavSink::WavSink(std::string path) : path_(std::move(path)), temp_path_(path_ + ".part") {
  errno = 0;
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (!file_) {
    Fail("cannot create " + temp_path_ + ": " + Reason());
    return;
  }
  // Room for the header; its sizes are known only at the end.
  WriteHeader();
}

WavSink::~WavSink() {
  Close();
}

void WavSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

// Runs twice: at the start with no data counted, and from Close with the final size and format.
// With 5 data bytes the RIFF size is 36 + 5 + 1 = 42, while the data size stays 5, without the
// pad.
bool WavSink::WriteHeader() {
  std::array<uint8_t, kHeaderSize> h{};
  uint32_t data = static_cast<uint32_t>(data_bytes_);
  uint32_t pad = data & 1;
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, static_cast<uint32_t>(kHeaderSize - 8) + data + pad);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, static_cast<uint32_t>(channels_));
  Put32(h.data() + 24, sample_rate_);
  Put32(h.data() + 28, sample_rate_ * static_cast<uint32_t>(channels_));
  Put16(h.data() + 32, static_cast<uint32_t>(channels_));  // one byte per sample
  Put16(h.data() + 34, 8);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, data);
  errno = 0;
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    Fail("cannot write " + temp_path_ + ": " + Reason());
    return false;
  }
  return true;
}

void WavSink::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                   pc::Time) {
  if (!file_ || !ok() || count == 0) return;
  if (!have_format_) {
    have_format_ = true;
    channels_ = channels == 2 ? 2 : 1;
    // The byte rate covers both channels: 44100 bytes a second in stereo is a sample rate of
    // 22050.
    sample_rate_ = static_cast<uint32_t>(std::lround(bytes_per_second / channels_));
  }
  if (data_bytes_ + count > kMaxData) {
    Fail(temp_path_ + ": too much sound for a WAV file");
    return;
  }
  errno = 0;
  if (std::fwrite(bytes, 1, count, file_) != count) {
    Fail("cannot write " + temp_path_ + ": " + Reason());
    return;
  }
  data_bytes_ += count;
}

bool WavSink::Close() {
  if (closed_) return ok();
  // Set before any work, so the destructor's call after an explicit Close does nothing.
  closed_ = true;
  if (!file_) return false;
  if (ok()) {
    // RIFF chunks are padded to an even size.
    if ((data_bytes_ & 1) && std::fputc(0, file_) == EOF) {
      Fail("cannot write " + temp_path_ + ": " + Reason());
    }
  }
  if (ok()) {
    errno = 0;
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
      Fail("cannot write " + temp_path_ + ": " + Reason());
    } else if (WriteHeader() && std::fflush(file_) != 0) {
      Fail("cannot write " + temp_path_ + ": " + Reason());
    }
  }
  errno = 0;
  // Closing may write out the last buffered bytes, so its failure counts as well. It comes before
  // the rename and the removal because some platforms refuse both on an open file.
  if (std::fclose(file_) != 0) Fail("cannot write " + temp_path_ + ": " + Reason());
  file_ = nullptr;
  if (ok()) {
    errno = 0;
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
      Fail("cannot rename " + temp_path_ + " to " + path_ + ": " + Reason());
    }
  }
  if (!ok()) std::remove(temp_path_.c_str());
  return ok();
}

}  // namespace host
