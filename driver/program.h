// The program's entry: module initialisation, the console dialogue, set-up, the show and
// the shut-down.
#pragma once

namespace driver {

// Runs the program on the current modelled PC. Ends through pc::Halt.
[[noreturn]] void ProgramMain();

}  // namespace driver
