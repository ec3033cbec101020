#include "host/capture/wav_sink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace host {

namespace {
constexpr size_t kHeaderSize = 44;
// What a stream's header says of its sizes: not known when it is sent.
constexpr uint32_t kOpenLength = 0xFFFFFFFFu;
// A file is written in pieces that each end on a multiple of their size in the file (the
// kernel then takes whole pages, and a large piece in large ones): 64 KB at first, so that
// a failed write (a full disk, a size limit) still ends the run within seconds of sound,
// then twice as much each time up to 1 MB, few system calls for a long recording.
constexpr uint64_t kFirstPiece = 65536;
constexpr uint64_t kLargestPiece = uint64_t{1} << 20;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
}  // namespace

WavSink::WavSink(std::string path, uint64_t max_data)
    : path_(std::move(path)),
      max_data_(max_data),
      written_(kHeaderSize),
      flush_at_(kFirstPiece),
      piece_(kFirstPiece) {
  if (!out_.Open(path_)) Fail(out_.error());
}

WavSink::~WavSink() {
  Close();
}

void WavSink::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

bool WavSink::WriteHeader() {
  std::array<uint8_t, kHeaderSize> h{};
  const bool stream = !out_.seekable();
  uint32_t data = static_cast<uint32_t>(data_bytes_);
  uint32_t pad = data & 1;
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, stream ? kOpenLength : static_cast<uint32_t>(kHeaderSize - 8) + data + pad);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, static_cast<uint32_t>(channels_));
  Put32(h.data() + 24, sample_rate_);
  Put32(h.data() + 28, sample_rate_ * static_cast<uint32_t>(channels_));
  Put16(h.data() + 32, static_cast<uint32_t>(channels_));  // one byte per sample
  Put16(h.data() + 34, 8);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, stream ? kOpenLength : data);
  bool written =
      header_written_ ? out_.WriteAt(0, h.data(), h.size()) : out_.Write(h.data(), h.size());
  header_written_ = true;
  if (!written) Fail(out_.error());
  return written;
}

void WavSink::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                   pc::Time) {
  if (count <= room_) {
    // Nearly every piece: into the buffer, with nothing to check.
    std::memcpy(buffer_.get() + pending_, bytes, count);
    pending_ += count;
    data_bytes_ += count;
    room_ -= count;
    return;
  }
  Take(bytes, count, bytes_per_second, channels);
}

void WavSink::Take(const uint8_t* bytes, size_t count, double bytes_per_second, int channels) {
  room_ = 0;
  if (closed_ || !ok() || count == 0) return;
  if (!have_format_) {
    have_format_ = true;
    channels_ = channels == 2 ? 2 : 1;
    sample_rate_ = static_cast<uint32_t>(std::lround(bytes_per_second / channels_));
    // A stream's reader needs the format first; a file's header is rewritten at the end.
    if (!WriteHeader()) return;
  }
  if (data_bytes_ + count > max_data_) {
    Fail("cannot write " + path_ + ": a WAV file holds at most " + std::to_string(max_data_) +
         " bytes of sound");
    return;
  }
  Reserve(pending_ + count);
  std::memcpy(buffer_.get() + pending_, bytes, count);
  pending_ += count;
  data_bytes_ += count;
  if (!out_.seekable() || written_ + pending_ >= flush_at_) Flush();
  // What later pieces may add before the piece's end, the format's limit or the buffer's.
  if (out_.seekable() && ok() && written_ + pending_ < flush_at_) {
    Reserve(flush_at_ - written_);
    room_ = std::min<uint64_t>(
        {flush_at_ - written_ - pending_ - 1, max_data_ - data_bytes_, capacity_ - pending_});
  }
}

void WavSink::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  // Room for the largest piece at once, not filled in: its pages come as the sound does.
  const size_t capacity = std::max<size_t>(bytes, kLargestPiece + kFirstPiece);
  std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
  if (pending_ > 0) std::memcpy(bigger.get(), buffer_.get(), pending_);  // none at first
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

bool WavSink::Flush() {
  // Whole sample frames only: a left sample waits for its right one. A file's up to the
  // next piece's end until it closes.
  size_t take = pending_ - pending_ % static_cast<size_t>(channels_);
  if (out_.seekable() && !closed_) take = std::min<uint64_t>(take, flush_at_ - written_);
  if (take == 0) return ok();
  const bool written = out_.Write(buffer_.get(), take);
  written_ += take;
  pending_ -= take;
  std::memmove(buffer_.get(), buffer_.get() + take, pending_);
  if (written_ >= flush_at_) {
    piece_ = std::min(2 * piece_, kLargestPiece);
    flush_at_ = (written_ / piece_ + 1) * piece_;
  }
  if (!written) Fail(out_.error());
  return written;
}

bool WavSink::Close() {
  if (closed_) return ok();
  closed_ = true;
  room_ = 0;
  if (!out_.is_open()) return false;
  // A play cut short (by an interrupt) may end inside a frame: the file ends before it.
  data_bytes_ -= pending_ % static_cast<size_t>(channels_);
  if (ok()) Flush();
  if (ok()) {
    // RIFF chunks are padded to an even size.
    static const uint8_t kPad = 0;
    if ((data_bytes_ & 1) && !out_.Write(&kPad, 1)) Fail(out_.error());
  }
  if (ok() && (!header_written_ || out_.seekable())) WriteHeader();
  if (ok() && !out_.Commit()) Fail(out_.error());
  if (!ok()) out_.Abandon();
  return ok();
}

void WavSink::Abandon() {
  closed_ = true;
  room_ = 0;
  pending_ = 0;
  out_.Abandon();
}

}  // namespace host
