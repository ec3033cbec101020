// modplay's keys as a terminal sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/modplay/terminal_keys.h"

namespace {

using modplay::Key;

struct KeysCase {
  std::string bytes;
  bool complete;  // nothing more came after them
  std::vector<Key> keys;
  std::string left;  // kept for the next read
};

TEST(ModplayKeys, DecodesWhatATerminalSends) {
  const std::vector<KeysCase> cases = {
      {" qQ", true, {Key::kPause, Key::kQuit, Key::kQuit}, ""},
      {"lnp", true, {Key::kToggleLoop, Key::kNextFile, Key::kPrevFile}, ""},
      {"+=-_", true, {Key::kVolumeUp, Key::kVolumeUp, Key::kVolumeDown, Key::kVolumeDown}, ""},
      // Arrows in both of the terminal's cursor modes, and with a modifier.
      {"\033[A\033[B\033[C\033[D",
       true,
       {Key::kVolumeUp, Key::kVolumeDown, Key::kNextOrder, Key::kPrevOrder},
       ""},
      {"\033OC\033OD", true, {Key::kNextOrder, Key::kPrevOrder}, ""},
      {"\033[1;5C", true, {Key::kNextOrder}, ""},
      // Esc alone is Esc only when no sequence follows.
      {"\033", true, {Key::kQuit}, ""},
      {"\033", false, {}, "\033"},
      {"q\033[", false, {Key::kQuit}, "\033["},
      {"\033x", true, {Key::kQuit}, ""},
      // Other keys, other sequences and a broken one are nothing.
      {"xyz\r\n", true, {}, ""},
      {"\033[5~\033[15~", true, {}, ""},
      {"\033[12", true, {}, ""},
  };
  for (const KeysCase& c : cases) {
    std::string pending = c.bytes;
    EXPECT_EQ(modplay::DecodeKeys(&pending, c.complete), c.keys) << c.bytes;
    EXPECT_EQ(pending, c.left) << c.bytes;
  }
}

// A sequence split across two reads is one key.
TEST(ModplayKeys, ASequenceSplitAcrossReads) {
  std::string pending = "\033[";
  EXPECT_TRUE(modplay::DecodeKeys(&pending, false).empty());
  pending += "D ";
  EXPECT_EQ(modplay::DecodeKeys(&pending, false), (std::vector<Key>{Key::kPrevOrder, Key::kPause}));
  EXPECT_EQ(pending, "");
}

}  // namespace
