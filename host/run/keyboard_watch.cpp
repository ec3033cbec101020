/*
 * Compares the machine's present keyboard vector with the one kept at construction, so the watch
 * must be built before the program installs its handler.
 */
#include "host/run/keyboard_watch.h"

namespace host {

namespace {
// The keyboard controller's interrupt (IRQ 1).
constexpr uint8_t kKeyboardVector = 0x09;
}  // namespace

KeyboardWatch::KeyboardWatch(pc::Machine& machine)
    : machine_(machine), bios_(machine.vector(kKeyboardVector)) {}

bool KeyboardWatch::Look() {
  const bool in_place = machine_.vector(kKeyboardVector) != bios_;
  // Once set it stays set, which is how Unseen tells the two cases apart.
  was_in_place_ |= in_place;
  return in_place;
}

std::string KeyboardWatch::Unseen() {
  if (Look()) return {};
  return was_in_place_ ? "after the program removed its keyboard handler"
                       : "before the program's keyboard handler is in place";
}

}  // namespace host
