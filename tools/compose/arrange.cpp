/*
 * Turns text grids, note events or chords into the cells of one pattern channel. The grid writers
 * take one symbol per row, and the pitched writers pass concert notes through TrackerNote before
 * Strike fills the cell. Volume travels in the cell's only effect slot, so a later SetEffect on a
 * struck cell replaces its volume. An unknown symbol throws and leaves the rows before it written.
 */
#include "tools/compose/arrange.h"

#include <stdexcept>

#include "tools/compose/synth.h"

namespace compose {
namespace {

// Takes a tracker note (0 = C-1), not a concert note; PeriodOf throws if it is out of range.
void Strike(Pattern& pattern, int row, int channel, int note, Instrument instrument, int volume) {
  Cell& c = pattern.at(row, channel);
  c.period = PeriodOf(note);
  c.instrument = instrument;
  c.effect = kSetVolume;
  c.param = static_cast<uint8_t>(volume);
}

// Folds roots 0 to 11 into concert notes 21..32: root 9 gives 12 + 9 = 21, root 8 gives 24 + 8 =
// 32. The octave above still fits the bass sample's range of 12..47.
int BassRoot(const Chord& chord) {
  return 12 * (chord.root >= 9 ? 1 : 2) + chord.root;
}

// Chord samples sound root position; roots stay within G3..F#4.
int CompRoot(const Chord& chord) {
  return 12 * (chord.root >= 7 ? 3 : 4) + chord.root;
}

Instrument ChordSample(const Chord& chord) {
  return chord.minor ? kMinorChord : kMajorChord;
}

// In the slide byte the high nibble raises the volume and the low nibble lowers it, so 0x10 swells
// and 0x04 fades.
struct CompStyle {
  int volume;
  int slide;  // volume slide parameter on the rows after the hit
  int slide_rows;
};

// P starts quietly at 12 and climbs for 6 rows at most; the 64 of S and T lets their fade run
// until the next hit or cut.
CompStyle StyleOf(char c) {
  switch (c) {
    case 'S':
      return {44, 0x04, 64};
    case 'T':
      return {44, 0x02, 64};
    case 'P':
      return {12, 0x10, 6};
    case 'H':
      return {42, 0, 0};
    default:
      throw std::runtime_error(std::string("unknown comp symbol ") + c);
  }
}

}  // namespace

void SetEffect(Pattern& pattern, int row, int channel, Effect effect, int param) {
  Cell& c = pattern.at(row, channel);
  c.effect = effect;
  c.param = static_cast<uint8_t>(param);
}

void WriteDrums(Pattern& pattern, int channel, std::string_view text) {
  const std::vector<char> grid = ParseGrid(text);
  for (int row = 0; row < kRows; ++row) {
    const char c = grid[static_cast<size_t>(row)];
    switch (c) {
      case '.':
        break;
      case 'k':
        Strike(pattern, row, channel, kDrumNote, kKick, 64);
        break;
      case 's':
        Strike(pattern, row, channel, kDrumNote, kSnare, 56);
        break;
      case 'g':
        Strike(pattern, row, channel, kDrumNote, kSnare, 22);
        break;
      case 'S':
        Strike(pattern, row, channel, kDrumNote, kKickSnare, 60);
        break;
      case 'C':
        Strike(pattern, row, channel, kDrumNote, kKickCrash, 62);
        break;
      case 'h':
        Strike(pattern, row, channel, kDrumNote, kClosedHat, 34);
        break;
      case 'x':
        Strike(pattern, row, channel, kDrumNote, kClosedHat, 20);
        break;
      case 'o':
        Strike(pattern, row, channel, kDrumNote, kOpenHat, 30);
        break;
      case '1':
      case '2':
      case '3': {
        const int notes[] = {15, 11, 7};  // D#-2, B-1, G-1
        Strike(pattern, row, channel, notes[c - '1'], kTom, 54);
        break;
      }
      case 'r': {
        // Each row of a roll finds the ends of its run again and takes its place on a line from 18
        // to 60: a run of four gives 18, 32, 46, 60. A lone r gets 40, which also avoids dividing
        // by zero.
        int first = row, last = row;
        while (first > 0 && grid[static_cast<size_t>(first - 1)] == 'r') --first;
        while (last + 1 < kRows && grid[static_cast<size_t>(last + 1)] == 'r') ++last;
        const int volume = last == first ? 40 : 18 + (60 - 18) * (row - first) / (last - first);
        Strike(pattern, row, channel, kDrumNote, kSnare, volume);
        break;
      }
      default:
        throw std::runtime_error(std::string("unknown drum symbol ") + c);
    }
  }
}

void WriteBass(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords,
               std::string_view text) {
  const std::vector<char> grid = ParseGrid(text);
  for (int row = 0; row < kRows; ++row) {
    const char c = grid[static_cast<size_t>(row)];
    if (c == '.') continue;
    if (c == '-') {
      SetEffect(pattern, row, channel, kSetVolume, 0);
      continue;
    }
    const int root = BassRoot(ChordAt(chords, row));
    int note = root;
    switch (c) {
      case 'R':
      case 'r':
        break;
      case 'O':
      case 'o':
        note = root + 12;
        break;
      case 'F':
      case 'f':
        note = root + 7;
        break;
      default:
        throw std::runtime_error(std::string("unknown bass symbol ") + c);
    }
    // Case changes only the volume. An f over root 9 is 21 + 7 = 28, tracker note 16, at volume
    // 34.
    const bool soft = c >= 'a' && c <= 'z';
    Strike(pattern, row, channel, TrackerNote(kBass, note), kBass, soft ? 34 : 50);
  }
}

void WriteComp(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords,
               std::string_view text) {
  const std::vector<char> grid = ParseGrid(text);
  CompStyle style{0, 0, 0};
  char last = 0;  // last hit symbol, 0 when nothing sounds
  int since = 0;  // rows since the last hit
  for (int row = 0; row < kRows; ++row) {
    char c = grid[static_cast<size_t>(row)];
    // Compares root and minor rather than spans, so neighbouring spans with the same chord don't
    // strike again. Row 0 has no earlier row to compare with.
    const bool change = row > 0 && (ChordAt(chords, row).root != ChordAt(chords, row - 1).root ||
                                    ChordAt(chords, row).minor != ChordAt(chords, row - 1).minor);
    // A pad that meets a new chord is struck as H, at 42 from the start, so the swell doesn't
    // begin again from 12. After a cut, or before the first hit, last is 0 and the change stays
    // silent.
    if (c == '.' && change && last != 0) c = last == 'P' ? 'H' : last;
    if (c == '-') {
      SetEffect(pattern, row, channel, kSetVolume, 0);
      last = 0;
      continue;
    }
    if (c == '.') {
      ++since;
      // The row after a hit has since = 1, so P slides on the six rows that follow it. The test on
      // last stops a style from sliding on after a cut.
      if (last != 0 && style.slide != 0 && since <= style.slide_rows) {
        SetEffect(pattern, row, channel, kVolumeSlide, style.slide);
      }
      continue;
    }
    style = StyleOf(c);
    const Chord& chord = ChordAt(chords, row);
    const Instrument sample = ChordSample(chord);
    Strike(pattern, row, channel, TrackerNote(sample, CompRoot(chord)), sample, style.volume);
    last = c;
    since = 0;
  }
}

void WriteMelody(Pattern& pattern, int channel, Instrument instrument,
                 const std::vector<NoteEvent>& line, int volume) {
  for (const NoteEvent& e : line) {
    if (e.note < 0) {
      // A fast fade over the row's ticks clicks less than cutting to silence at once.
      SetEffect(pattern, e.row, channel, kVolumeSlide, 0x0F);
      continue;
    }
    Strike(pattern, e.row, channel, TrackerNote(instrument, e.note), instrument, volume);
    // The fade starts four rows in and falls on every second row: a note of length 8 at row 0 gets
    // slides on rows 4 and 6. Notes shorter than 6 rows get none.
    if (e.length >= 6) {
      for (int r = e.row + 4; r < e.row + e.length; r += 2) {
        SetEffect(pattern, r, channel, kVolumeSlide, 0x01);
      }
    }
  }
}

void WriteArpeggio(Pattern& pattern, int channel, const std::vector<ChordSpan>& chords,
                   int volume) {
  // Indexes into tones; the figure repeats every 16 rows. Over C major at 48 it plays 48, 55, 60,
  // 55, 64, 55, 60, 55. The highest root, 54, reaches 70 at most, one below the pluck's top note.
  static const int kOrder[] = {0, 2, 3, 2, 4, 2, 3, 2};
  for (int row = 0; row < kRows; row += 2) {
    const Chord& chord = ChordAt(chords, row);
    const int third = chord.minor ? 3 : 4;
    const int tones[] = {0, third, 7, 12, 12 + third};
    const int note = CompRoot(chord) + tones[kOrder[(row / 2) % 8]];
    // Every other note is 8 quieter, so volume must be at least 8 or the byte stored by Strike
    // wraps to a large value.
    const int accent = row % 4 == 0 ? 0 : 8;
    Strike(pattern, row, channel, TrackerNote(kPluck, note), kPluck, volume - accent);
  }
}

}  // namespace compose
