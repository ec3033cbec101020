// The piece: an original upbeat tune in C major that lifts to D for its return.
#pragma once
#include "tools/compose/module.h"

namespace compose {

// Builds the complete module: instruments, patterns and order table. Deterministic.
Module ComposeModule();

}  // namespace compose
