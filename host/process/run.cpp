/*
 * Runs a program and turns the way it ends into an exit status: 0 for a plain return, the code of
 * a ProgramExit, the status of a HostStop, or 70 for another std::exception. A stop calls on_stop
 * first, then prints its message, then may run the exit chain.
 */
#include "host/process/run.h"

#include <exception>
#include <filesystem>

#include "pc/dos.h"
#include "pc/visible_controls.h"

namespace host {

int RunProgram(const std::function<void()>& program, const RunOptions& options,
               std::FILE* messages) {
  try {
    program();
    return 0;
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const HostStop& stop) {
    if (options.on_stop) options.on_stop();
    // One line, whatever names it echoes.
    if (!stop.message.empty()) {
      std::fprintf(messages, "%s\n", pc::VisibleControls(stop.message).c_str());
    }
    if (options.exit_chain_on_stop) {
      try {
        pc::RunExitChain();
      } catch (const pc::ProgramExit&) {
        // An exit procedure that halts again ends the chain; the stop's status stands.
      } catch (const HostStop&) {
      }
    }
    return stop.status;
  } catch (const std::exception& e) {
    std::fprintf(messages, "internal error: %s\n", e.what());
    return 70;
  }
}

std::string ExecutablePath() {
  std::error_code ec;
  // With an error code this does not throw; an unreadable link gives the empty string.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace host
