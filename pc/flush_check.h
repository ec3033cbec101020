// The batches a scope gathers (pc::StoreRun, pc::MoveRun, gfx::PixelRun) are flushed by an
// explicit call where the scope ends normally, never by their destructors: a flush is bus
// accesses or time, at which the machine's events run, and an event may throw to end the
// run; an exception leaving a destructor ends the process. A destructor only drops what an
// exception left unflushed (the run is ending). In debug builds FlushCheck notes a scope
// left normally with its batch unflushed.
#pragma once
#include <cassert>
#include <exception>

namespace pc {

class FlushCheck {
 public:
  // In the batch's destructor: nothing unflushed unless an exception is leaving the scope.
  void AtEnd([[maybe_unused]] bool unflushed) const {
#ifndef NDEBUG
    assert(!unflushed || std::uncaught_exceptions() > exceptions_);
#endif
  }

 private:
#ifndef NDEBUG
  int exceptions_ = std::uncaught_exceptions();
#endif
};

}  // namespace pc
