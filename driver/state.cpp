/*
 * Holds the settings shared across the program.
 */
#include "driver/state.h"

namespace driver {

bool FastMachine = false;
bool MusicEnabled = false;
uint8_t SoundIrq = 7;
uint16_t SampleRate = 8000;
std::string MusicFileName;
double FramesPerSecond = 0.0;

// Repeats the initialisers above; a changed default must change in both.
void ResetProgramState() {
  FastMachine = false;
  MusicEnabled = false;
  SoundIrq = 7;
  SampleRate = 8000;
  MusicFileName.clear();
  FramesPerSecond = 0.0;
}

}  // namespace driver
