// Running a helper program (ffmpeg) beside the run: found on PATH, fed through a pipe on its
// standard input, its standard output sent to our standard error so ours stays the
// program's own text.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// The full path of an executable file `name` in a folder of PATH; empty when there is none.
std::string FindOnPath(const std::string& name, const char* path_variable);

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // closes the pipe and waits for the program
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `argv` (argv[0] a full path). With `feed`, a pipe goes to its standard input;
  // without, standard input is /dev/null.
  bool Start(const std::vector<std::string>& argv, bool feed, std::string* error);
  // Writes all of `data` to the pipe; false once the program stopped reading.
  bool Write(const void* data, size_t size);
  // Closes the pipe (end of input) and waits; true when the program exited with status 0.
  // A signal the host catches meanwhile stops the program (as Stop) and gives "interrupted".
  bool Finish(std::string* error);
  // Ends the program (SIGTERM) and waits for it, a few seconds at most before SIGKILL: for
  // a run given up.
  void Stop();
  bool running() const { return pid_ > 0; }
  // Empty, or says that Stop had to kill the program.
  const std::string& stop_note() const { return stop_note_; }

 private:
  std::string name_;
  std::string stop_note_;
  pid_t pid_ = -1;
  int pipe_ = -1;
};

// Runs `argv` to its end with no input; true when it exited with status 0.
bool RunToEnd(const std::vector<std::string>& argv, std::string* error);

}  // namespace host
