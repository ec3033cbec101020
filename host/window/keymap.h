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
// (F11 or Alt+Enter: fullscreen; F12: screenshot; F9: the run's recording; F2: the X-ray
// view; while the view is open, P: pause or resume, N: one frame while paused, V: the
// planes, E: Explain, Left and Right: a frame back or forth while paused, with Shift 5 s,
// Home: the start; Shift itself is then the view's too). A host key's release is swallowed
// too; the seek keys repeat while held.
enum class HostKey {
  kNone,
  kToggleFullscreen,
  kScreenshot,
  kXray,
  kPause,
  kStep,
  kSaveRecording,
  kPlanes,
  kExplain,
  kFrameBack,
  kFrameForward,
  kSeekBack,
  kSeekForward,
  kSeekStart
};
struct KeyAction {
  ScanBytes scan;
  HostKey host = HostKey::kNone;
};

class KeyRouter {
 public:
  // For SDL_KEYDOWN (held keys repeat their make code) and SDL_KEYUP events.
  KeyAction Route(const SDL_KeyboardEvent& event);
  // P, N, V, E, the arrows and Home are the view's while it is open, the program's
  // otherwise.
  void set_view_keys(bool on) { view_keys_ = on; }

 private:
  bool view_keys_ = false;
  bool host_down_[SDL_NUM_SCANCODES] = {};
};

}  // namespace host
