// The headless run: the program on the virtual clock with scripted input and captured output.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "host/headless/headless_options.h"
#include "host/run/run_core.h"
#include "pc/blaster_settings.h"
#include "pc/console.h"

namespace host {

struct HeadlessRun {
  const HeadlessOptions* options = nullptr;
  std::optional<pc::BlasterSettings> card;
  std::string program_path;
  pc::Console* console = nullptr;
  std::function<void()> program;      // driver::ProgramMain, or a test's stand-in
  const Recording* replay = nullptr;  // its inputs, and its fingerprint checked
  std::FILE* messages = stderr;
};

// The status of a replay that differs from its recording.
inline constexpr int kReplayDiffersStatus = 3;

// Builds the machine, wires the captures and scripted keys, runs the program and closes
// every output. Returns the exit status.
int RunHeadless(const HeadlessRun& run);

}  // namespace host
