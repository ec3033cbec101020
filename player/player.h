// What the demo driver uses of the module player.
#pragma once
#include <cstdint>
#include <string>

#include "player/blaster.h"
#include "player/output.h"
#include "player/state.h"
