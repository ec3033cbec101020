#include "host/window/keymap.h"

namespace host {

// SDL numbers its scancodes by the USB HID usages the shared table is keyed by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_0 == 39 && SDL_SCANCODE_ESCAPE == 41 &&
              SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_APPLICATION == 101 &&
              SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231);

std::optional<Set1Key> Set1ForScancode(SDL_Scancode scancode) {
  return Set1ForUsage(static_cast<int>(scancode));
}

KeyAction KeyRouter::Route(const SDL_KeyboardEvent& event) {
  KeyAction action;
  SDL_Scancode sc = event.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return action;
  if (event.type == SDL_KEYUP) {
    if (host_down_[sc]) {
      host_down_[sc] = false;
    } else if (auto key = Set1ForScancode(sc)) {
      action.scan = BreakBytes(*key);
    }
    return action;
  }
  bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
  HostKey host = HostKey::kNone;
  if (sc == SDL_SCANCODE_F11 || (alt && enter)) host = HostKey::kToggleFullscreen;
  if (sc == SDL_SCANCODE_F12) host = HostKey::kScreenshot;
  if (sc == SDL_SCANCODE_F2) host = HostKey::kXray;
  if (sc == SDL_SCANCODE_F9) host = HostKey::kSaveRecording;
  if (view_keys_ && sc == SDL_SCANCODE_P) host = HostKey::kPause;
  if (view_keys_ && sc == SDL_SCANCODE_N) host = HostKey::kStep;
  if (view_keys_ && sc == SDL_SCANCODE_V) host = HostKey::kPlanes;
  if (view_keys_ && sc == SDL_SCANCODE_E) host = HostKey::kExplain;
  if (host != HostKey::kNone) {
    host_down_[sc] = true;
    // A held host key acts once.
    if (!event.repeat) action.host = host;
    return action;
  }
  if (host_down_[sc]) return action;
  if (auto key = Set1ForScancode(sc)) action.scan = MakeBytes(*key);
  return action;
}

}  // namespace host
