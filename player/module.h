// Loading a 15- or 31-instrument four-channel module into heap blocks, and freeing it.
#pragma once
#include <cstdint>
#include <string>

namespace player {

enum LoadError : uint8_t {
  kLoadOk = 0,
  kFileNotFound = 1,
  kNotEnoughMemory = 2,
  kNoSoundCard = 3,
};

// Loads the module, sets the sequencer's start state and the output buffer. Returns 0 or
// one of the error codes above.
uint8_t LoadModule(const std::string& name, uint16_t rate);
// Releases the module's blocks once; a second call does nothing.
void FreeModule();
// The same releases, whatever ModuleLoaded says.
void ReleaseModule();

// For the developer's tools, from the loaded module's header: its title, its instrument
// count (31 or 15) and instrument k's name, as the file has them up to the first NUL, with
// anything unprintable shown as a blank.
std::string ModuleTitle();
int InstrumentCount();
std::string InstrumentName(int k);

}  // namespace player
