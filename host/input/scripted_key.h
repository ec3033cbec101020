// A key pressed by a script at a virtual moment (--key, the page's keys=).
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace host {

struct ScriptedKey {
  pc::Time at = 0;
  uint8_t make_code = 0;
};

// How long a scripted key stays down.
inline constexpr pc::Time kKeyHold = pc::Milliseconds(50);

}  // namespace host
