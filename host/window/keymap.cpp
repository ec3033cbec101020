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
  const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
  bool seek = false;
  if (view_keys_ && (sc == SDL_SCANCODE_LEFT || sc == SDL_SCANCODE_RIGHT)) {
    const bool back = sc == SDL_SCANCODE_LEFT;
    host = shift ? (back ? HostKey::kSeekBack : HostKey::kSeekForward)
                 : (back ? HostKey::kFrameBack : HostKey::kFrameForward);
    seek = true;
  }
  if (view_keys_ && sc == SDL_SCANCODE_HOME) host = HostKey::kSeekStart;
  // Shift, for the 5 s seeks, is the view's too: a key the program saw would be a new input
  // and take over the run's future after a seek back.
  if (view_keys_ && (sc == SDL_SCANCODE_LSHIFT || sc == SDL_SCANCODE_RSHIFT)) {
    host_down_[sc] = true;
    return action;
  }
  if (host != HostKey::kNone) {
    host_down_[sc] = true;
    // A held host key acts once; a held arrow goes on seeking.
    if (!event.repeat || seek) action.host = host;
    return action;
  }
  if (host_down_[sc]) return action;
  if (auto key = Set1ForScancode(sc)) action.scan = MakeBytes(*key);
  return action;
}

}  // namespace host
