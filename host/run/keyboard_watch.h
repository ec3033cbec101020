// Whether the program's own keyboard handler is in place: the keyboard's interrupt vector is
// no longer the one the machine started with (the BIOS's, which only fills a buffer the
// program never reads).
#pragma once
#include <string>

#include "pc/machine.h"

namespace host {

class KeyboardWatch {
 public:
  explicit KeyboardWatch(pc::Machine& machine);
  // Look() from the run's polls too, so that a key after the handler is removed is told from
  // one before it was installed.
  bool Look();
  // Why a key now goes unseen ("before the program's keyboard handler is in place", ...);
  // empty while the handler is in place.
  std::string Unseen();

 private:
  pc::Machine& machine_;
  pc::Isr bios_;
  bool was_in_place_ = false;
};

}  // namespace host
