// SDL keys to the PC keyboard's set 1 scan codes.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host/input/pc_keys.h"

namespace host {

// The PC key at this position; nullopt for keys the PC keyboard lacks and for host keys.
std::optional<Set1Key> Set1ForScancode(SDL_Scancode scancode);

// What a key event means: bytes for the PC keyboard, or a key the host keeps for itself
// (F11 or Alt+Enter: fullscreen; F12: screenshot). A host key's release is swallowed too.
enum class HostKey { kNone, kToggleFullscreen, kScreenshot };
struct KeyAction {
  ScanBytes scan;
  HostKey host = HostKey::kNone;
};

class KeyRouter {
 public:
  // For SDL_KEYDOWN (held keys repeat their make code) and SDL_KEYUP events.
  KeyAction Route(const SDL_KeyboardEvent& event);

 private:
  bool host_down_[SDL_NUM_SCANCODES] = {};
};

}  // namespace host
