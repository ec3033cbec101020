// Channel writers: turn the score's notation into pattern cells for one channel each.
#pragma once
#include <string_view>
#include <vector>

#include "tools/compose/instruments.h"
#include "tools/compose/module.h"
#include "tools/compose/notation.h"

namespace compose {

// Effect numbers the player acts on.
enum Effect : uint8_t {
  kSlideUp = 0x1,
  kSlideDown = 0x2,
  kVolumeSlide = 0xA,
  kJump = 0xB,
  kSetVolume = 0xC,
  kBreak = 0xD,
  kSetSpeed = 0xF,
};

// k kick, s snare, g ghost snare, r snare roll (a run of r swells), h hat, x soft hat,
// o open hat, S kick and snare, C kick and crash, 1 2 3 toms high to low, '.' nothing.
void WriteDrums(Pattern& pattern, int channel, std::string_view grid);

// R root, O octave, F fifth; lower case plays the same softer; '-' cuts; '.' holds.
void WriteBass(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords,
               std::string_view grid);

// S short stab, T longer hit, P pad swelling in, H held; '-' cuts; '.' lets the last one
// go on. A chord change on a '.' row strikes the new chord in the same manner.
void WriteComp(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords,
               std::string_view grid);

// A melody line; rests fade the note out quickly, long notes fade a little as they are held.
void WriteMelody(Pattern& pattern, int channel, Instrument instrument,
                 const std::vector<NoteEvent>& line, int volume);

// Eighth-note broken chords on the pluck.
void WriteArpeggio(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords, int volume);

// Sets an effect on a cell, keeping its note.
void SetEffect(Pattern& pattern, int row, int channel, Effect effect, int param);

}  // namespace compose
