#include "tools/compose/instruments.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "tools/compose/synth.h"

namespace compose {

int TrackerNote(Instrument instrument, int concert_note) {
  int c2 = 0;  // concert note sounded by tracker note C-2
  switch (instrument) {
    case kBass:
      c2 = 24;
      break;
    case kMajorChord:
    case kMinorChord:
      c2 = 36;
      break;
    case kLead:
    case kPluck:
      c2 = 48;
      break;
    default:
      throw std::runtime_error("drums have no pitch mapping");
  }
  // C-2 is tracker note 12, hence the + 12: bass note 28 becomes 28 - 24 + 12 = 16. The concert
  // ranges are 12..47 for bass, 24..59 for chords and 36..71 for lead and pluck.
  const int note = concert_note - c2 + 12;
  if (note < 0 || note >= kNotes) {
    throw std::runtime_error("note " + std::to_string(concert_note) + " out of range for " +
                             std::to_string(instrument));
  }
  return note;
}

void AddInstruments(Module& module) {
  auto set = [&](Instrument slot, Sample sample) {
    module.samples.at(slot - 1) = std::move(sample);
  };
  set(kKick, MakeKick());
  set(kSnare, MakeSnare());
  set(kClosedHat, MakeClosedHat());
  set(kOpenHat, MakeOpenHat());
  set(kKickSnare, MakeKickSnare());
  set(kTom, MakeTom());
  set(kBass, MakeBass());
  set(kLead, MakeLead());
  set(kMajorChord, MakeChord(false));
  set(kMinorChord, MakeChord(true));
  set(kPluck, MakePluck());
  set(kKickCrash, MakeKickCrash());
  // Unused slots carry the credits, as tracker modules do.
  const char* credits[] = {"", "composed by a program", "for vecballs", "8000 Hz, 4 channels"};
  for (size_t i = 0; i < 4; ++i) module.samples.at(27 + i).name = credits[i];
}

}  // namespace compose
