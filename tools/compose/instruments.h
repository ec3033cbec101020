// The module's instrument slots and how concert pitch maps to each one's tracker notes.
#pragma once
#include <cstdint>

#include "tools/compose/module.h"

namespace compose {

enum Instrument : uint8_t {
  kKick = 1,
  kSnare,
  kClosedHat,
  kOpenHat,
  kKickSnare,
  kTom,
  kBass,
  kLead,
  kMajorChord,
  kMinorChord,
  kPluck,
  kKickCrash,
};

// Concert notes count semitones from C0 (C4 = 48). Returns the tracker note (0 = C-1) that
// sounds that pitch on the instrument; throws if it falls outside C-1..B-3.
int TrackerNote(Instrument instrument, int concert_note);

// Fills the instrument slots; the rest stay empty.
void AddInstruments(Module& module);

}  // namespace compose
