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

}  // namespace player
