// Running the program to its end, or to the moment the host ends it.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Thrown by a host hook (a scheduled event, a frame callback, a console poll) to end the
// run at once with this exit status. The message goes to standard error.
struct HostStop {
  int status = 1;
  std::string message;
};

struct RunOptions {
  // Run the program's exit procedures after a host stop, as DOS would at program end.
  bool exit_chain_on_stop = false;
  // Called after a host stop, before the exit procedures: hooks must stop throwing.
  std::function<void()> on_stop;
};

// Runs `program` (driver::ProgramMain, or a test's stand-in) on the current modelled PC and
// returns the process exit status: the program's exit code, or the status of a host stop.
int RunProgram(const std::function<void()>& program, const RunOptions& options = {},
               std::FILE* messages = stderr);

// The running executable's full path; empty if unknown.
std::string ExecutablePath();

}  // namespace host
