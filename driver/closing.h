// What the program prints after the show: the closing text and the frame-rate line.
#pragma once
#include <cstdint>
#include <string>

namespace driver {

// Frames per second from the frames shown and the timer ticks counted meanwhile; 0 when no
// tick has been counted yet.
double MeasureFrameRate(uint32_t frames, uint32_t ticks);

// "               >>> 35.2 frames per second on this system <<<"
std::string FrameRateLine(double frames_per_second);

// The closing text, and the frame-rate line when the first argument is "bps".
void WriteClosingText();

}  // namespace driver
