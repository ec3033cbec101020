/*
 * Turns a name into a PlayFile: an owned descriptor, a path the loader can open, the full size and
 * the leading bytes. Standard input is first copied into a memory file, while a named file is
 * opened and judged through its descriptor. Either way the loader path may name that descriptor by
 * number, so the PlayFile has to stay alive until the loader has read it. A refusal destroys the
 * half-filled PlayFile, which closes whatever it had opened.
 */
#include "tools/modplay/play_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "host/process/interrupt.h"

namespace modplay {

namespace {

// Far more than the modelled PC's memory holds: the loader says so for anything between.
constexpr size_t kMostFromInput = size_t{64} << 20;

// What a file that is not a regular one is, in the refusal's words.
std::string NotAFile(mode_t mode) {
  // The caller has already let regular files through, so what is left after these tests is called
  // a device.
  if (S_ISDIR(mode)) return "is a folder, not a module";
  if (S_ISFIFO(mode)) return "is a FIFO, not a module file (- plays standard input)";
  if (S_ISSOCK(mode)) return "is a socket, not a module file";
  return "is a device, not a module file";
}

// The name the loader reads the held descriptor by.
std::string HeldPath(int fd, const std::string& name) {
  // Where this path cannot be read, as without /proc, the loader gets the original name and looks
  // it up afresh.
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  return access(held.c_str(), R_OK) == 0 ? held : name;
}

// Standard input's bytes, to its end; false with errno (EINTR: a caught signal).
bool ReadAll(int fd, std::vector<uint8_t>* bytes) {
  uint8_t buffer[65536];
  for (;;) {
    // A pipe may hand over less than the buffer holds, so only a read of 0 bytes means the end.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      // An interrupted read is repeated unless the host has recorded a signal; then errno stays
      // EINTR for the caller to tell apart.
      if (errno == EINTR && host::CaughtSignal() == 0) continue;
      return false;
    }
    bytes->insert(bytes->end(), buffer, buffer + n);
    // Tested after the append: exactly 64 MiB (67108864 bytes) passes, one byte more fails with
    // EFBIG.
    if (bytes->size() > kMostFromInput) {
      errno = EFBIG;
      return false;
    }
  }
}

}  // namespace

// The source is left with -1, so just one object closes the descriptor. Its number does not
// change, so the moved loader path still fits.
PlayFile::PlayFile(PlayFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      loader_path_(std::move(other.loader_path_)),
      file_(std::move(other.file_)) {}

PlayFile& PlayFile::operator=(PlayFile&& other) noexcept {
  // Without this test a self-move would close the very descriptor it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    loader_path_ = std::move(other.loader_path_);
    file_ = std::move(other.file_);
  }
  return *this;
}

PlayFile::~PlayFile() {
  if (fd_ >= 0) close(fd_);
}

std::optional<PlayFile> OpenPlayFile(const std::string& name, bool only_input, std::string* why,
                                     int* status) {
  // Fills both outputs and yields nullopt; a successful open leaves *why and *status untouched.
  auto refuse = [why, status](int code, std::string text) -> std::optional<PlayFile> {
    *status = code;
    *why = std::move(text);
    return std::nullopt;
  };
  PlayFile play;
  if (name == "-") {
    if (!only_input) return refuse(kNotAModule, "standard input plays only as the only file");
    if (isatty(STDIN_FILENO)) return refuse(kNotAModule, "standard input is a terminal");
    std::vector<uint8_t> bytes;
    if (!ReadAll(STDIN_FILENO, &bytes)) {
      // The empty message and status 0 mark an interruption rather than a bad file.
      if (errno == EINTR) return refuse(0, "");
      if (errno == EFBIG) return refuse(kNotAModule, "standard input holds more than a module");
      return refuse(kNoModuleFile, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (bytes.empty()) return refuse(kNotAModule, "standard input is empty, not a module");
    // The loader opens files by name: the bytes become a file of the process's own.
    play.fd_ = memfd_create("modplay-input", MFD_CLOEXEC);
    if (play.fd_ < 0)
      return refuse(kNoModuleFile,
                    std::string("cannot keep standard input: ") + std::strerror(errno));
    size_t done = 0;
    // write may take only part of the bytes, so each turn goes on from `done`.
    while (done < bytes.size()) {
      const ssize_t n = write(play.fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        return refuse(kNoModuleFile,
                      std::string("cannot keep standard input: ") + std::strerror(errno));
      }
      done += static_cast<size_t>(n);
    }
    // The size is noted before the cut to kMostRead: file_ keeps the whole length but only the
    // leading bytes, while the memory file holds everything.
    play.file_.size = bytes.size();
    bytes.resize(std::min(bytes.size(), ModuleFile::kMostRead));
    play.file_.bytes = std::move(bytes);
    play.loader_path_ = "/proc/self/fd/" + std::to_string(play.fd_);
    return play;
  }
  // O_NONBLOCK: a FIFO's open returns at once, to be refused by what it is.
  play.fd_ = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (play.fd_ < 0) {
    if (errno == ENOENT) return refuse(kNoModuleFile, "no such file");
    return refuse(kNoModuleFile, std::string("cannot be read: ") + std::strerror(errno));
  }
  struct stat st {};
  // Asking the descriptor, not the name, means the file judged is the one held, even if the name
  // is replaced meanwhile.
  if (fstat(play.fd_, &st) != 0) {
    return refuse(kNoModuleFile, std::string("cannot be read: ") + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return refuse(kNotAModule, NotAFile(st.st_mode));
  if (st.st_size == 0) return refuse(kNotAModule, "is empty, not a module");
  play.file_.size = static_cast<uint64_t>(st.st_size);
  play.file_.bytes.resize(
      static_cast<size_t>(std::min<uint64_t>(play.file_.size, ModuleFile::kMostRead)));
  size_t got = 0;
  while (got < play.file_.bytes.size()) {
    // pread takes its own offset and leaves the descriptor's position where it was.
    const ssize_t n = pread(play.fd_, play.file_.bytes.data() + got, play.file_.bytes.size() - got,
                            static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(kNoModuleFile, std::string("cannot be read: ") + std::strerror(errno));
    // The file became shorter after fstat; the resize below then drops the unfilled tail.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  play.file_.bytes.resize(got);
  play.loader_path_ = HeldPath(play.fd_, name);
  return play;
}

}  // namespace modplay
