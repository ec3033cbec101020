// The driver's variables that other folders read.
#pragma once
#include <cstdint>
#include <string>

namespace driver {

extern bool FastMachine;     // the first answer was yes
extern bool MusicEnabled;    // music was chosen and the player was started
extern uint8_t SoundIrq;     // interrupt line typed by the user
extern uint16_t SampleRate;  // output rate handed to the player
extern std::string MusicFileName;
extern double FramesPerSecond;  // measured when the ending starts

void ResetProgramState();

}  // namespace driver
