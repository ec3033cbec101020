// A device's own event, armed again each time it runs (a timer's tick, the retrace, the
// card's next chunk). The machine keeps these apart from its queue, so that arming one takes
// no allocation and finding the next event no search; each runs in the same order among the
// others as an event scheduled at the same moment would.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace pc {

struct DeviceEvent {
  void (*run)(void* device) = nullptr;
  void* device = nullptr;
  Time at = kNever;  // kNever: not armed
  uint64_t seq = 0;  // the order of arming, shared with the queue's events
  // Whether another device's event that goes on at once with its next runs (see
  // Machine::RunThrough) may take them past this one's moment, this one running after
  // them: its run now would neither see nor change anything the other's do, nor would the
  // handler of an interrupt it raises (which then runs after them too). nullptr: never.
  bool (*passable)(const void* device) = nullptr;
  bool armed() const { return at != kNever; }
};

}  // namespace pc
