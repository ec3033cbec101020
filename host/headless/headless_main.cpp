// vecballs-headless: the program on the virtual clock, no window and no sound device.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "driver/program.h"
#include "host/capture/output_checks.h"
#include "host/capture/output_file.h"
#include "host/headless/headless.h"
#include "host/headless/headless_options.h"
#include "host/launch/data_dir.h"
#include "host/launch/values.h"
#include "host/process/host_console.h"
#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "host/process/standard_descriptors.h"
#include "host/process/standard_output.h"
#include "host/run/recording_file.h"

namespace {

constexpr const char* kName = "vecballs-headless";

int Refuse(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", kName, host::VisibleControls(error).c_str());
  return 2;
}

// Past a file-size limit a write then fails with a message instead of killing the run; a
// helper program (ffmpeg) that stops reading makes the write fail, not the run end. Standard
// output's reader gone (--hash | head) still ends the run at once, as SIGPIPE.
void IgnoreWriteSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  host::TakeBrokenStandardOutputAsSignal();
  std::signal(SIGPIPE, SIG_IGN);
}

std::string DefaultProgramPath(const host::Environment& environment) {
  return host::DefaultProgramPath(host::ExecutablePath(),
                                  environment.data_dir ? environment.data_dir->c_str() : nullptr);
}

// A capture on standard output has it to itself: the program's text goes to standard error.
std::FILE* ProgramTextStream(const host::HeadlessOptions& options) {
  bool capture_on_stdout = !options.wav.empty() && host::IsStandardOutput(options.wav);
  for (const host::ScheduledShot& shot : options.shots) {
    capture_on_stdout |= host::IsStandardOutput(shot.file);
  }
  return capture_on_stdout ? stderr : stdout;
}

// A run that wrote all it meant to but could not flush standard output failed.
int CheckStandardOutput(int status) {
  std::string error;
  if (!host::StdoutWritten(&error)) {
    std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenStandardDescriptors();
  IgnoreWriteSignals();
  host::HeadlessOptions options;
  if (std::optional<int> status =
          host::ReadCommandLine(host::HeadlessCommandLine(&options), argc, argv, options)) {
    return *status;
  }

  const host::Environment environment = host::ReadEnvironment();
  host::HeadlessRun run;
  std::string error;
  if (options.open_at) return Refuse("--open-at is the web page's, not vecballs-headless's");
  host::Recording recording;
  if (!options.replay.empty()) {
    if (!options.keys.empty())
      return Refuse("--replay takes its keys from the recording; --key cannot be given with it");
    if (!host::LoadRecording(options.replay, &recording, &error) ||
        !host::ApplyRecording(recording, &options, &error)) {
      return Refuse(error);
    }
    // The recording's answers, echoed as --answers are.
    options.answers = "";
    run.replay = &recording;
  }
  if (!host::CompleteSettings(environment, DefaultProgramPath(environment), &options, &run.card,
                              &error)) {
    return Refuse(error);
  }
  if (run.replay) {
    if (std::string why = host::MusicMismatch(recording, *options.program_path); !why.empty()) {
      return Refuse(options.replay + ": " + why);
    }
  }
  run.options = &options;
  run.program_path = *options.program_path;
  run.program = [] { driver::ProgramMain(); };

  // Ctrl+C, SIGTERM and SIGHUP end the run at its next poll with complete files only.
  host::CatchInterrupts(kName);
  host::TerminalGuard terminal;
  host::PipeConsole console(options.answers, ProgramTextStream(options));
  run.console = &console;
  const int status = host::RunHeadless(run);
  terminal.Restore();
  return CheckStandardOutput(status);
}
