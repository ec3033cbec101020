// Files the programs write their results into, without ever replacing what is not theirs
// and without leaving anything half-written under a finished name.
//
// The path decides how it is written:
//  - "-" is standard output, written as a stream;
//  - a name that stands for one of the process's open descriptors (/dev/stdout, /dev/fd/3)
//    is that descriptor, written in place as a stream (a file the shell opened for
//    appending is appended to);
//  - a character device or a FIFO (also reached through symbolic links) is opened and
//    written as a stream, in place;
//  - a symbolic link (also a folder's on the way) is followed to its final target, which is
//    then treated as below, in the target's own folder; in a sticky folder anyone may write
//    to (as /tmp), only a link of the user's own or of the folder's owner is followed;
//  - a regular file, or nothing, is written to a new temporary beside it (created
//    exclusively, never through a link) and renamed over it when complete, with the old
//    file's permissions; a read-only file, or another user's, is refused;
//  - anything else (a folder, a socket, a block device) is refused.
// The path is walked one name at a time from a folder held open, each name opened without
// following a link and judged by what was opened, never looked up again by name: a name
// swapped for a link meanwhile is never followed. The temporary is made and renamed in the
// same held folder.
// Temporaries not committed are removed by the destructor, and by SIGINT, SIGTERM or SIGHUP
// caught a second time (see host/process/interrupt.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/process/standard_output.h"

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons what was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the destination; false with a one-line message naming the path. `suffix` ends
  // the temporary's name (a helper program may pick the format by it).
  bool Open(const std::string& path, const std::string& suffix = "");
  // Writes all bytes, retrying short writes; false with the message on the first error.
  bool Write(const void* data, size_t size);
  // Overwrites earlier bytes: only for a temporary (seekable()).
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Completes the file: a temporary is renamed into place, a stream is flushed (and closed,
  // unless it is standard output). False with the message; the temporary is removed then.
  bool Commit();
  // Removes the temporary. What went into a stream stays there.
  void Abandon();
  // Another new temporary beside the target, ".NAME.XXXXXX" followed by `suffix`, in the
  // same folder (the current one for a stream of standard output or a descriptor), for a
  // helper program's files; removed by RemoveTemporary or an interrupt. Returns its open
  // descriptor (-1 with *error).
  int CreateBeside(const std::string& suffix, std::string* path, std::string* error) const;

  bool is_open() const { return fd_ >= 0; }
  // Written through a temporary that can be rewritten anywhere before the commit.
  bool seekable() const { return !temp_.empty(); }
  // The path as given.
  const std::string& path() const { return path_; }
  // The path for messages ("standard output" for "-").
  std::string name() const;
  // Where the complete file appears: the final target of any links.
  const std::string& target() const { return target_; }
  const std::string& temporary_path() const { return temp_; }
  const std::string& error() const { return error_; }  // one line; empty while all is well
  bool ok() const { return error_.empty(); }
  int fd() const { return fd_; }

  struct Place;  // where a walk of the path led (defined with the walk)

 private:
  bool Fail(const std::string& what, int err);
  void Close();
  void KeepFolder(Place& place);
  void CloseFolder();
  void RemoveOwnTemporary();
  enum class Step { kOpened, kFailed, kChanged };
  Step OpenFound(Place& place, const std::string& suffix);
  Step OpenStream(Place& place);

  std::string path_, target_, temp_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool standard_output_ = false;  // the stream is standard output's file or pipe
  int folder_ = -1;               // the target's folder, held from the walk to the commit
  std::string folder_path_;       // as walked
  std::string leaf_, temp_leaf_;  // the target's and the temporary's names in it
  std::string error_;
};

// Removes a temporary made by an OutputFile (in the folder it was made in) and takes it off
// the registry.
void RemoveTemporary(const std::string& path);

// Makes the folder `path` and those on the way to it that are missing, walking it as Open
// does (another user's link in a shared folder is not followed); false with a one-line
// message "cannot create PATH: ...".
bool MakeFolders(const std::string& path, std::string* error);

// Removes every registered temporary; safe to call from a signal handler.
void RemoveAllTemporariesNow();
// The paths (as given) of outputs opened and not yet committed, for "not written" messages.
std::vector<std::string> UnfinishedOutputs();

}  // namespace host
