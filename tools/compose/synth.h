// Instrument synthesis. Every waveform is band-limited for a mixer that steps through the
// sample bytes at 3576000 / period bytes per second and outputs 8000 samples per second
// without interpolation: partials stay below 4000 Hz at the highest note each one plays.
#pragma once
#include "tools/compose/module.h"

namespace compose {

// Drums are designed for playback at note B-1 (period 453), almost one byte per output sample.
constexpr int kDrumNote = 11;
constexpr double kDrumRate = 3576000.0 / 453.0;

Sample MakeKick();
Sample MakeSnare();
Sample MakeClosedHat();
Sample MakeOpenHat();
Sample MakeKickSnare();  // both at once: the drums share one channel
Sample MakeKickCrash();  // marks the start of a section
Sample MakeTom();

// Melodic instruments: bytes per cycle of the fundamental, so at C-2 (period 428, 8355 bytes
// per second) a 128-byte bass sounds C2, a 64-byte chord root C3 and a 32-byte lead C4.
Sample MakeBass();             // 128 bytes per cycle: a plucked saw that darkens as it sustains
Sample MakeLead();             // 32: two detuned soft saws, slow chorus
Sample MakePluck();            // 32: a decaying bell-like pluck for arpeggios
Sample MakeChord(bool minor);  // 64 per root cycle: a detuned triad with the octave on top

}  // namespace compose
