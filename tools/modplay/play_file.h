// A file named on modplay's command line, opened to be played: without waiting (the open of
// a FIFO waits for its writer, a read of it for its bytes), refused in one line when it
// cannot be a module file, and held open while it plays, so that the player's loader reads
// the very file judged here.
#pragma once
#include <optional>
#include <string>

#include "tools/modplay/module_file.h"

namespace modplay {

// The exit statuses of a file that is refused: none there or not readable, as the loader's
// "file not found"; there but no module.
constexpr int kNoModuleFile = 1;
constexpr int kNotAModule = 2;

class PlayFile {
 public:
  PlayFile() = default;
  PlayFile(PlayFile&& other) noexcept;
  PlayFile& operator=(PlayFile&& other) noexcept;
  PlayFile(const PlayFile&) = delete;
  PlayFile& operator=(const PlayFile&) = delete;
  ~PlayFile();

  // Where the player's loader opens it: the descriptor held here (/proc/self/fd/N), or the
  // name itself where there is no /proc.
  const std::string& loader_path() const { return loader_path_; }
  const ModuleFile& file() const { return file_; }

 private:
  friend std::optional<PlayFile> OpenPlayFile(const std::string&, bool, std::string*, int*);
  int fd_ = -1;
  std::string loader_path_;
  ModuleFile file_;
};

// Opens `name` to play. "-" is standard input, taken whole, only as the only file
// (`only_input`). Else only a regular file is taken. nullopt with *why (one line after the
// name, such as "is a folder, not a module") and *status; *why empty when a caught signal
// cut the read of standard input short.
std::optional<PlayFile> OpenPlayFile(const std::string& name, bool only_input, std::string* why,
                                     int* status);

}  // namespace modplay
