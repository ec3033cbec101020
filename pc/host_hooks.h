// The modelled PC's door to its host: everything the model tells the world, and the one
// thing it asks of it. A front end fills in what it needs; every hook may be left empty.
//
// The hooks run inside the program's call stack, at the bus access that caused them (a
// retrace event, a BIOS call, a DMA block, a DOS line input), with the clock standing at
// that moment. They may read the machine, schedule events and throw to end the run.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/audio.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/frame.h"

namespace pc {

struct HostHooks {
  // The DOS console: the program's text out, its line input in. nullptr: a console of the
  // machine's own with no input that keeps the text (a StringConsole).
  Console* console = nullptr;
  // A picture shown: called at the start of each vertical retrace while a graphics mode
  // shows a picture (not in text mode, not with the screen off).
  std::function<void(const Frame&)> frame_shown{};
  // A host running ahead to a moment: while set, each retrace that would show a picture asks
  // it first, with the frame's moment and number; false passes the frame by uncomposed (the
  // scan-out's work skipped, frame_shown not called), and its number is counted all the same.
  std::function<bool(Time at, uint64_t number)> frame_due{};
  // After each BIOS video mode set, with the mode number.
  std::function<void(uint8_t mode)> video_mode_changed{};
  // What the sound card plays, block by block, as it plays it.
  AudioSink* sound = nullptr;
  // The one place the model blocks the host thread. With the real clock, when the next
  // thing the program can see lies ahead of the host's steady clock, the machine calls
  // sleep(duration) to let about that much host time pass (never with a duration <= 0).
  // Empty: the thread sleeps. A browser front end yields to its event loop here. Returning
  // early is harmless: the program then sees that moment early, and the lag check of the
  // next wait corrects the pace. Never called with the virtual clock.
  std::function<void(Time duration)> sleep{};
};

}  // namespace pc
