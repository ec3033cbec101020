/*
 * Turns frame and tick counts into a rate and prints the farewell on the DOS console.
 * WriteClosingText does not measure: it formats FramesPerSecond from the shared driver state,
 * which must have been set before the show ended.
 */
#include "driver/closing.h"

#include <cstdio>

#include "driver/state.h"
#include "pc/dos.h"

namespace driver {

namespace {

const std::string kRule(79, '-');

// Five lines of the program's own, with the rule as the fourth of six.
const char* const kClosingLines[6] = {
    "Thank you for watching VECBALLS: balls, mirrors and music, all in real time.",
    "Every frame was drawn on an unchained VGA and every note mixed at 8000 Hz.",
    "Copy it freely and show it to your friends: the more screens, the merrier.",
    nullptr,  // the rule
    "Comments and greetings are welcome in the project's issue tracker.",
    "Until the next show: keep your palette cycling!",
};

}  // namespace

double MeasureFrameRate(uint32_t frames, uint32_t ticks) {
  if (ticks == 0) return 0.0;
  // The timer ticks 18.2064 times a second: 352 frames in 182 ticks, about 10 seconds, give 35.2.
  return static_cast<double>(frames) / (static_cast<double>(ticks) / 18.2064);
}

std::string FrameRateLine(double frames_per_second) {
  char number[32];
  std::snprintf(number, sizeof number, "%4.1f", frames_per_second);
  return std::string("               >>> ") + number + " frames per second on this system <<<";
}

void WriteClosingText() {
  pc::WriteLn();
  for (const char* line : kClosingLines) {
    // The null entry selects kRule, a string built at run time.
    pc::WriteLn(line ? line : kRule);
    pc::WriteLn();
  }
  if (pc::ParamCount() >= 1 && pc::ParamStr(1) == "bps") {
    pc::WriteLn(kRule);
    pc::WriteLn();
    pc::WriteLn(FrameRateLine(FramesPerSecond));
  }
}

}  // namespace driver
