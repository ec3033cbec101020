/*
 * Checks the text printed when the program ends and the frame rate line that may follow it. The
 * formatting and the rate are tested by direct calls; the text itself is written to a
 * StringConsole by ClosingFor and cut up by Lines, so positions can be checked by index.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "driver/closing.h"
#include "driver/state.h"
#include "pc/machine.h"

namespace {

// The number has one decimal and is padded to four characters; 123.45 is simply wider.
TEST(FrameRate, LineFormat) {
  struct Case {
    double fps;
    const char* field;
  };
  const Case cases[] = {
      {35.24, "35.2"}, {8.04, " 8.0"}, {0.0, " 0.0"}, {59.7, "59.7"}, {123.45, "123.5"}};
  for (const Case& c : cases) {
    EXPECT_EQ(driver::FrameRateLine(c.fps), std::string("               >>> ") + c.field +
                                                " frames per second on this system <<<");
  }
}

TEST(FrameRate, MeasuredAgainstTheStandardTimerRate) {
  // 10000 ticks at 18.2064 per second are about 549.3 seconds, so the rate is about 331.5.
  EXPECT_DOUBLE_EQ(driver::MeasureFrameRate(182064, 10000), 182064 / (10000 / 18.2064));
  EXPECT_EQ(driver::MeasureFrameRate(100, 0), 0.0) << "no tick counted yet";
}

// A line end at the very end of the text adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ClosingFor(std::vector<std::string> args) {
  pc::StringConsole console;
  pc::MachineConfig config;
  config.args = std::move(args);
  pc::Machine machine(config, {.console = &console});
  driver::ResetProgramState();
  // Assigned after the reset so that this is the value printed.
  driver::FramesPerSecond = 35.24;
  driver::WriteClosingText();
  return console.output();
}

// One empty line plus six pairs make 13; the fourth text is at index 1 + 2 * 3 = 7.
TEST(ClosingText, SixLinesEachFollowedByAnEmptyLineWithTheRuleFourth) {
  auto lines = Lines(ClosingFor({}));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "");
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(lines[1 + 2 * i].empty());
    EXPECT_EQ(lines[2 + 2 * i], "");
  }
  EXPECT_EQ(lines[7], std::string(79, '-'));
}

TEST(ClosingText, FrameRateOnlyForBpsInLowerCase) {
  auto lines = Lines(ClosingFor({"bps"}));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[13], std::string(79, '-'));
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], driver::FrameRateLine(35.24));
  EXPECT_EQ(Lines(ClosingFor({"BPS"})).size(), 13u);
  EXPECT_EQ(Lines(ClosingFor({"bps2"})).size(), 13u);
}

}  // namespace
