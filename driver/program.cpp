#include "driver/program.h"

#include "pc/dos.h"

namespace driver {

void ProgramMain() { pc::Halt(0); }

}  // namespace driver
