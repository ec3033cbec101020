// vecballs-headless: the program on the virtual clock, no window and no sound device.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/program.h"
#include "host/capture/output_file.h"
#include "host/headless/headless.h"
#include "host/launch/data_dir.h"
#include "host/launch/options.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "vecballs/version.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write then fails with a message instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // A helper program (ffmpeg) that stops reading makes the write fail, not the run end.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  host::HeadlessParse parse = host::ParseHeadlessArgs(args);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "vecballs-headless: %s (see vecballs-headless --help)\n",
                 parse.error.c_str());
    return 2;
  }
  const host::HeadlessOptions& options = parse.options;
  if (options.help) {
    std::fputs(host::HeadlessUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("vecballs-headless " VECBALLS_VERSION);
    return 0;
  }

  host::HeadlessRun run;
  run.options = &options;
  std::string error;
  if (!host::ChooseBlaster(options.blaster, std::getenv("BLASTER"), &run.card, &error)) {
    std::fprintf(stderr, "vecballs-headless: %s\n", error.c_str());
    return 2;
  }
  run.program_path =
      options.program_path
          ? *options.program_path
          : host::DefaultProgramPath(host::ExecutablePath(), std::getenv("VECBALLS_DATA_DIR"));
  // Ctrl+C, SIGTERM and SIGHUP end the run at its next poll with complete files only.
  host::CatchInterrupts("vecballs-headless");
  host::TerminalGuard terminal;
  // A capture on standard output has it to itself: the program's text goes to standard error.
  bool capture_on_stdout = options.wav == "-";
  for (const host::ScheduledShot& shot : options.shots) capture_on_stdout |= shot.file == "-";
  host::PipeConsole console(options.answers, capture_on_stdout ? stderr : stdout);
  run.console = &console;
  run.program = [] { driver::ProgramMain(); };
  int status = host::RunHeadless(run);
  terminal.Restore();
  if (!host::StdoutWritten(&error)) {
    std::fprintf(stderr, "vecballs-headless: %s\n", error.c_str());
    if (status == 0) status = 1;
  }
  return status;
}
