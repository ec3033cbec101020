#include "host/window/keymap.h"

#include "host/scan_codes.h"

namespace host {

namespace {

struct Entry {
  SDL_Scancode scancode;
  Set1Key key;
};

// Keys outside the letter and digit blocks, by position on a US 101/102-key keyboard.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_ESCAPE, {0x01, false}},
    {SDL_SCANCODE_MINUS, {0x0C, false}},
    {SDL_SCANCODE_EQUALS, {0x0D, false}},
    {SDL_SCANCODE_BACKSPACE, {0x0E, false}},
    {SDL_SCANCODE_TAB, {0x0F, false}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B, false}},
    {SDL_SCANCODE_RETURN, {0x1C, false}},
    {SDL_SCANCODE_LCTRL, {0x1D, false}},
    {SDL_SCANCODE_SEMICOLON, {0x27, false}},
    {SDL_SCANCODE_APOSTROPHE, {0x28, false}},
    {SDL_SCANCODE_GRAVE, {0x29, false}},
    {SDL_SCANCODE_LSHIFT, {0x2A, false}},
    {SDL_SCANCODE_BACKSLASH, {0x2B, false}},
    {SDL_SCANCODE_COMMA, {0x33, false}},
    {SDL_SCANCODE_PERIOD, {0x34, false}},
    {SDL_SCANCODE_SLASH, {0x35, false}},
    {SDL_SCANCODE_RSHIFT, {0x36, false}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37, false}},
    {SDL_SCANCODE_LALT, {0x38, false}},
    {SDL_SCANCODE_SPACE, {0x39, false}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A, false}},
    {SDL_SCANCODE_F1, {0x3B, false}},
    {SDL_SCANCODE_F2, {0x3C, false}},
    {SDL_SCANCODE_F3, {0x3D, false}},
    {SDL_SCANCODE_F4, {0x3E, false}},
    {SDL_SCANCODE_F5, {0x3F, false}},
    {SDL_SCANCODE_F6, {0x40, false}},
    {SDL_SCANCODE_F7, {0x41, false}},
    {SDL_SCANCODE_F8, {0x42, false}},
    {SDL_SCANCODE_F9, {0x43, false}},
    {SDL_SCANCODE_F10, {0x44, false}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45, false}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46, false}},
    {SDL_SCANCODE_KP_7, {0x47, false}},
    {SDL_SCANCODE_KP_8, {0x48, false}},
    {SDL_SCANCODE_KP_9, {0x49, false}},
    {SDL_SCANCODE_KP_MINUS, {0x4A, false}},
    {SDL_SCANCODE_KP_4, {0x4B, false}},
    {SDL_SCANCODE_KP_5, {0x4C, false}},
    {SDL_SCANCODE_KP_6, {0x4D, false}},
    {SDL_SCANCODE_KP_PLUS, {0x4E, false}},
    {SDL_SCANCODE_KP_1, {0x4F, false}},
    {SDL_SCANCODE_KP_2, {0x50, false}},
    {SDL_SCANCODE_KP_3, {0x51, false}},
    {SDL_SCANCODE_KP_0, {0x52, false}},
    {SDL_SCANCODE_KP_PERIOD, {0x53, false}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},
    // The keys the enhanced keyboard added, announced by E0h.
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_RCTRL, {0x1D, true}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    {SDL_SCANCODE_RALT, {0x38, true}},
    {SDL_SCANCODE_HOME, {0x47, true}},
    {SDL_SCANCODE_UP, {0x48, true}},
    {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_LEFT, {0x4B, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},
    {SDL_SCANCODE_END, {0x4F, true}},
    {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_INSERT, {0x52, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}},
    {SDL_SCANCODE_LGUI, {0x5B, true}},
    {SDL_SCANCODE_RGUI, {0x5C, true}},
    {SDL_SCANCODE_APPLICATION, {0x5D, true}},
};

}  // namespace

std::optional<Set1Key> Set1ForScancode(SDL_Scancode scancode) {
  // SDL numbers the letters A..Z and the digits 1..9, 0 in one run each.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return Set1Key{*Set1ForChar(static_cast<char>('a' + (scancode - SDL_SCANCODE_A))), false};
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    static constexpr char kDigits[] = "1234567890";
    return Set1Key{*Set1ForChar(kDigits[scancode - SDL_SCANCODE_1]), false};
  }
  for (const Entry& e : kTable) {
    if (e.scancode == scancode) return e.key;
  }
  return std::nullopt;
}

ScanBytes MakeBytes(Set1Key key) {
  ScanBytes out;
  if (key.extended) out.bytes[out.count++] = kExtendedPrefix;
  out.bytes[out.count++] = key.code;
  return out;
}

ScanBytes BreakBytes(Set1Key key) {
  ScanBytes out;
  if (key.extended) out.bytes[out.count++] = kExtendedPrefix;
  out.bytes[out.count++] = static_cast<uint8_t>(key.code | kBreakBit);
  return out;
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
  if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12 || (alt && enter)) {
    host_down_[sc] = true;
    // A held host key acts once.
    if (!event.repeat) {
      action.host = sc == SDL_SCANCODE_F12 ? HostKey::kScreenshot : HostKey::kToggleFullscreen;
    }
    return action;
  }
  if (host_down_[sc]) return action;
  if (auto key = Set1ForScancode(sc)) action.scan = MakeBytes(*key);
  return action;
}

}  // namespace host
