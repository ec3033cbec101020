// SDL keys to the PC keyboard's set 1 scan codes.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host {

struct Set1Key {
  uint8_t code = 0;       // make code; the break code adds 80h
  bool extended = false;  // sent after an E0h prefix
};

// The PC key at this position; nullopt for keys the PC keyboard lacks and for host keys.
std::optional<Set1Key> Set1ForScancode(SDL_Scancode scancode);

// The bytes the keyboard sends when the key goes down (or repeats) and when it goes up.
struct ScanBytes {
  uint8_t bytes[2] = {};
  int count = 0;
};
ScanBytes MakeBytes(Set1Key key);
ScanBytes BreakBytes(Set1Key key);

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
