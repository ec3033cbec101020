// SDL keys to PC set 1 scan codes, and which keys the window keeps for itself.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <vector>

#include "host/window/keymap.h"

namespace {

// Copies the first count entries, so a comparison covers length as well as content. A count of
// zero gives an empty vector, which is how the router tests below state that the PC gets nothing.
std::vector<int> Bytes(const host::ScanBytes& s) {
  return std::vector<int>(s.bytes, s.bytes + s.count);
}

// A break code is the make code with bit 7 set: Escape is 01h down and 81h up. For an enhanced key
// the E0h stays as it is and the second byte alone changes, so Up is E0h 48h, then E0h C8h.
TEST(SdlKeymap, MakeAndBreakCodes) {
  struct Case {
    SDL_Scancode scancode;
    std::vector<int> make, brk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_Q, {0x10}, {0x90}},
      {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
      {SDL_SCANCODE_P, {0x19}, {0x99}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_9, {0x0A}, {0x8A}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_MINUS, {0x0C}, {0x8C}},
      {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
      {SDL_SCANCODE_TAB, {0x0F}, {0x8F}},
      {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
      {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
      {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      // Enhanced keys come after E0h, in make and break alike.
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}, {0xE0, 0xD1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    auto key = host::Set1ForScancode(c.scancode);
    // Fatal, because the next lines dereference the optional; a missing key ends the test here and
    // the cases after it are not tried.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(Bytes(host::MakeBytes(*key)), c.make);
    EXPECT_EQ(Bytes(host::BreakBytes(*key)), c.brk);
  }
}

// These keys give an empty optional instead of a made-up code. F11 and F12 are among them, and the
// router test below has them act on the host with no bytes sent.
TEST(SdlKeymap, KeysWithoutAPcCode) {
  for (SDL_Scancode sc : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
                          SDL_SCANCODE_F13, SDL_SCANCODE_AUDIOPLAY}) {
    SCOPED_TRACE(sc);
    EXPECT_FALSE(host::Set1ForScancode(sc).has_value());
  }
}

// Walks SDL's whole range of scancodes, so a new entry in the map is checked here without being
// listed. Two keys sharing a code could not be told apart by the program.
TEST(SdlKeymap, EveryMappedCodeIsAMakeCodeAndNoneIsTakenTwice) {
  // Indexed by the E0h flag, then by the code, since the same code may stand once in each row: 1Ch
  // is Return without the prefix and keypad Enter with it.
  bool taken[2][128] = {};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    auto key = host::Set1ForScancode(static_cast<SDL_Scancode>(sc));
    if (!key) continue;
    SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)));
    ASSERT_GT(key->code, 0);
    // Keeps the index below within its 128 entries, and leaves bit 7 free to mark the release.
    // Fatal, as the next lines would otherwise read and write outside the array.
    ASSERT_LT(key->code, 0x80);
    EXPECT_FALSE(taken[key->extended][key->code]);
    taken[key->extended][key->code] = true;
  }
}

// Builds the event by hand, with the remaining fields zero. The modifiers are just what the caller
// passes: an earlier Shift or Alt event does not set them, so a step that needs one held must say
// so.
SDL_KeyboardEvent Key(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_KeyboardEvent e{};
  e.type = type;
  e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.repeat = repeat ? 1 : 0;
  e.keysym.scancode = sc;
  e.keysym.mod = mod;
  return e;
}

// The steps are one sequence through one router, so their order matters. Enter pressed with Alt
// goes to the host, and its later repeat and release stay there although Alt is up by then and
// their modifiers are empty. If that release went to the PC, the program would see 9Ch with no 1Ch
// before it.
TEST(SdlKeyRouter, PcKeysHostKeysAndRepeats) {
  using host::HostKey;
  struct Step {
    SDL_KeyboardEvent event;
    std::vector<int> bytes;
    HostKey host;
  };
  // A held Space repeats its make code, as a PC keyboard does, while a held F12 asks for one
  // screenshot and its repeats are swallowed. No bytes together with kNone means that the event
  // reaches neither side.
  const Step steps[] = {
      {Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), {0x39}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_NONE, true), {0x39}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_SPACE), {0xB9}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_F12), {}, HostKey::kScreenshot},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_F12, KMOD_NONE, true), {}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_F12), {}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_F11), {}, HostKey::kToggleFullscreen},
      {Key(SDL_KEYUP, SDL_SCANCODE_F11), {}, HostKey::kNone},
      // Alt reaches the PC; Enter with it held is the host's, down, repeat and up.
      {Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT), {0x38}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), {}, HostKey::kToggleFullscreen},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, true), {}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_LALT), {0xB8}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true), {}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_RETURN), {}, HostKey::kNone},
      // Once released, Enter is the PC's again.
      {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), {0x1C}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_RETURN), {0x9C}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), {0x01}, HostKey::kNone},
      {Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE), {0x81}, HostKey::kNone},
      {Key(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY), {}, HostKey::kNone},
  };
  // Made once, outside the loop, since who owns a held key has to last from its press to its
  // release.
  host::KeyRouter router;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    // Called once for each step and its result kept, because routing an event can change how the
    // next one is routed.
    host::KeyAction a = router.Route(steps[i].event);
    EXPECT_EQ(Bytes(a.scan), steps[i].bytes);
    EXPECT_EQ(a.host, steps[i].host);
  }
}

// F2 is always the host's; P and N are the X-ray view's only while it is open, so the
// program still gets them (a dialogue's answer N) with the view closed.
TEST(SdlKeyRouter, TheViewsKeys) {
  using host::HostKey;
  struct Step {
    // Whether the view is open when the event arrives. The test sets it by hand: F2 merely reports
    // kXray, and the step after it carries the new state.
    bool view;
    SDL_KeyboardEvent event;
    std::vector<int> bytes;
    HostKey host;
  };
  // A fresh press settles the owner anew: V and E go to the program with the view closed, then,
  // with no release between, to the view once it is open. Shift is read from the event's own
  // modifiers, so Right with KMOD_RSHIFT seeks although no right Shift press came before it.
  const Step steps[] = {
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_P), {0x19}, HostKey::kNone},
      {false, Key(SDL_KEYUP, SDL_SCANCODE_P), {0x99}, HostKey::kNone},
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_F2), {}, HostKey::kXray},
      {true, Key(SDL_KEYUP, SDL_SCANCODE_F2), {}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_P), {}, HostKey::kPause},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_P, KMOD_NONE, true), {}, HostKey::kNone},
      {true, Key(SDL_KEYUP, SDL_SCANCODE_P), {}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_N), {}, HostKey::kStep},
      // Closed while N is held: its release is still the host's.
      {false, Key(SDL_KEYUP, SDL_SCANCODE_N), {}, HostKey::kNone},
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_N), {0x31}, HostKey::kNone},
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_V), {0x2F}, HostKey::kNone},
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_E), {0x12}, HostKey::kNone},
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_F2), {}, HostKey::kXray},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_V), {}, HostKey::kPlanes},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_E), {}, HostKey::kExplain},
      // The seeks: an arrow held goes on, with Shift 5 s at a time.
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT), {}, HostKey::kFrameBack},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_NONE, true), {}, HostKey::kFrameBack},
      {true, Key(SDL_KEYUP, SDL_SCANCODE_LEFT), {}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), {}, HostKey::kFrameForward},
      // Shift itself is the view's, not a key the program sees.
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), {}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_LSHIFT), {}, HostKey::kSeekBack},
      {true, Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT), {}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, KMOD_RSHIFT), {}, HostKey::kSeekForward},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_HOME), {}, HostKey::kSeekStart},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_HOME, KMOD_NONE, true), {}, HostKey::kNone},
      {true, Key(SDL_KEYUP, SDL_SCANCODE_LEFT), {}, HostKey::kNone},
      // Without the view they are the program's.
      {false, Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT), {0xE0, 0x4B}, HostKey::kNone},
      // The show's own keys stay the show's while the view is open.
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), {0x01}, HostKey::kNone},
      {true, Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), {0x39}, HostKey::kNone},
  };
  host::KeyRouter router;
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Counted from 0, to find the failing step in the table above.
    SCOPED_TRACE(i);
    // Must come before Route, which would otherwise judge the event by the previous step's view.
    router.set_view_keys(steps[i].view);
    host::KeyAction a = router.Route(steps[i].event);
    EXPECT_EQ(Bytes(a.scan), steps[i].bytes);
    EXPECT_EQ(a.host, steps[i].host);
  }
}

}  // namespace
#else
// Stands in when the window is not built, so that the report shows a skipped test instead of
// nothing. The gtest include is outside the condition for its sake.
TEST(SdlKeymap, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
