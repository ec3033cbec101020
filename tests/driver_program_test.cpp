/*
 * Runs the whole program once on a simulated machine, with its console answers and key presses
 * fixed beforehand, then checks the exit code, the printed text and the virtual time taken. The
 * keys go onto the machine's schedule before ProgramMain starts, and the results are read once it
 * has returned or thrown.
 */
#include <gtest/gtest.h>

#include "driver/program.h"
#include "pc/machine.h"

namespace {

struct ProgramRun {
  // Stays -1 if ProgramMain returns without throwing ProgramExit, so expecting 0 also proves that
  // the exception came.
  int code = -1;
  std::string output;
  double seconds = 0;
};

// The whole program on the virtual clock with scripted answers and keys.
ProgramRun RunProgram(const std::string& answers,
                      const std::vector<std::pair<double, uint8_t>>& keys,
                      std::vector<std::string> args = {}, bool card = false) {
  pc::StringConsole console(answers);
  pc::MachineConfig config;
  config.seed = 1;
  config.args = std::move(args);
  if (!card) config.card.reset();
  pc::Machine m(config, {.console = &console});
  for (const auto& key : keys) {
    auto t = static_cast<pc::Time>(key.first * 1e9);
    uint8_t code = key.second;
    m.Schedule(t, [&m, code] { m.keyboard().Press(code); });
    m.Schedule(t + pc::Milliseconds(50), [&m, code] { m.keyboard().Release(code); });
  }
  ProgramRun run;
  try {
    driver::ProgramMain();
  } catch (const pc::ProgramExit& e) {
    run.code = e.code;
  }
  run.output = console.output();
  run.seconds = pc::ToSeconds(m.Now());
  return run;
}

TEST(Program, AsksEndsOnEscAndReportsTheFrameRate) {
  ProgramRun run = RunProgram("n\n", {{20.0, 0x01}}, {"bps"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.output.find("Do you have an IBM PC 386 with more than 20MHz [Y/N] ? n\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(std::string(79, '-')), std::string::npos);
  auto at = run.output.find(" frames per second on this system <<<");
  ASSERT_NE(at, std::string::npos) << run.output;
  double fps = std::stod(run.output.substr(at - 4, 4));
  EXPECT_NEAR(fps, 59.7, 1.0);
  EXPECT_GT(run.seconds, 20.0);
  // 84 frames at about 59.7 a second last 1.4 s, so Esc at 20 s ends the run near 21.4 s.
  EXPECT_LT(run.seconds, 23.0) << "at most 84 frames of ending";
}

}  // namespace
