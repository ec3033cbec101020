// Compact text notation for the score: note names, chord progressions and note lines.
#pragma once
#include <string_view>
#include <vector>

namespace compose {

constexpr int kRowsPerBar = 16;  // sixteenth notes

// "C4", "F#5", "Bb3" -> semitones from C0 (C4 = 48).
int ParseNote(std::string_view name);

struct Chord {
  int root = 0;  // pitch class 0..11, C = 0
  bool minor = false;
};

struct ChordSpan {
  Chord chord;
  int start = 0;  // row
  int length = 0;
};

// "C:16 G:16 Am:8 G:8 ..." transposed by `transpose` semitones; the spans must fill 64 rows.
std::vector<ChordSpan> ParseChords(std::string_view text, int transpose);
const Chord& ChordAt(const std::vector<ChordSpan>& chords, int row);

struct NoteEvent {
  int row = 0;
  int length = 0;
  int note = -1;  // concert note, -1 for a rest
};

// "C5:2 E5:2 G5:4 ... | ..." with durations in rows and "r" for a rest; '|' separates bars,
// each of which must last exactly 16 rows, four bars in all.
std::vector<NoteEvent> ParseLine(std::string_view text, int transpose);

// Patterns drawn one character per row; spaces and '|' are only for reading. Must be 64 rows.
std::vector<char> ParseGrid(std::string_view text);

}  // namespace compose
