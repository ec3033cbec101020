/*
 * Turns the score's text strings into chord spans, note events and character grids that cover
 * exactly kRows rows. Chords and note lines share one path: Split cuts the text into words,
 * SplitDuration takes the row count off each, and PitchClass reads the letter and accidental. A
 * running row counter gives each item its start and is checked against kRows at the end, so a
 * miscounted line throws with its text quoted.
 */
#include "tools/compose/notation.h"

#include <stdexcept>
#include <string>

#include "tools/compose/module.h"

namespace compose {
namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view text) {
  throw std::runtime_error(what + " in \"" + std::string(text) + "\"");
}

// Words separated by spaces; '|' is always a word of its own.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    // A bar mark may touch its neighbours: adjacent string literals in the score join as "|C5:2",
    // which must give "|" and "C5:2".
    if (text[i] != '|') {
      while (j < text.size() && text[j] != ' ' && text[j] != '|') ++j;
    }
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Parses "<name>:<rows>".
std::pair<std::string_view, int> SplitDuration(std::string_view word) {
  const size_t colon = word.find(':');
  if (colon == std::string_view::npos) Fail("missing duration", word);
  const std::string rows(word.substr(colon + 1));
  const int length = std::stoi(rows);
  if (length <= 0) Fail("bad duration", word);
  return {word.substr(0, colon), length};
}

// Sets used to the characters consumed, so the caller can read the octave or chord quality after
// them. The final wrap turns Cb (-1) into 11 and B# (12) into 0.
int PitchClass(std::string_view name, size_t& used) {
  static const int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') Fail("bad note name", name);
  int pc = kLetters[name[0] - 'A'];
  used = 1;
  if (name.size() > 1 && name[1] == '#') {
    ++pc;
    used = 2;
  } else if (name.size() > 1 && name[1] == 'b') {
    --pc;
    used = 2;
  }
  return (pc + 12) % 12;
}

}  // namespace

int ParseNote(std::string_view name) {
  size_t used = 0;
  const int pc = PitchClass(name, used);
  if (used + 1 != name.size() || name[used] < '0' || name[used] > '9') {
    Fail("bad octave", name);
  }
  // B#/Cb are not used, so the octave number always belongs to the letter.
  return 12 * (name[used] - '0') + pc;
}

std::vector<ChordSpan> ParseChords(std::string_view text, int transpose) {
  std::vector<ChordSpan> spans;
  int row = 0;
  for (std::string_view word : Split(text)) {
    auto [name, length] = SplitDuration(word);
    size_t used = 0;
    ChordSpan span;
    // Adding 24 keeps the left side of % non-negative for transpositions down to -24; Bb raised by
    // 2 gives 36 % 12 = 0.
    span.chord.root = (PitchClass(name, used) + transpose + 24) % 12;
    const std::string_view quality = name.substr(used);
    if (quality == "m") {
      span.chord.minor = true;
    } else if (!quality.empty()) {
      Fail("unknown chord quality", word);
    }
    span.start = row;
    span.length = length;
    row += length;
    spans.push_back(span);
  }
  if (row != kRows) Fail("chords do not fill the pattern", text);
  return spans;
}

// The result refers into chords, so that vector must outlive it. Spans are half-open: 16 rows from
// row 0 end at row 15.
const Chord& ChordAt(const std::vector<ChordSpan>& chords, int row) {
  for (const ChordSpan& span : chords) {
    if (row >= span.start && row < span.start + span.length) return span.chord;
  }
  throw std::runtime_error("row outside the chord spans");
}

std::vector<NoteEvent> ParseLine(std::string_view text, int transpose) {
  std::vector<NoteEvent> events;
  int row = 0;
  int bar_start = 0;
  auto end_bar = [&] {
    if (row - bar_start != kRowsPerBar) Fail("bar of " + std::to_string(row - bar_start), text);
    bar_start = row;
  };
  for (std::string_view word : Split(text)) {
    if (word == "|") {
      end_bar();
      continue;
    }
    auto [name, length] = SplitDuration(word);
    NoteEvent e;
    e.row = row;
    e.length = length;
    // Rests keep -1 whatever the transposition.
    e.note = name == "r" ? -1 : ParseNote(name) + transpose;
    events.push_back(e);
    row += length;
  }
  // The last bar has no closing '|', so it is checked here; a trailing '|' would leave an empty
  // bar and throw.
  end_bar();
  if (row != kRows) Fail("line does not fill the pattern", text);
  return events;
}

std::vector<char> ParseGrid(std::string_view text) {
  std::vector<char> grid;
  for (char c : text) {
    if (c != ' ' && c != '|') grid.push_back(c);
  }
  if (grid.size() != kRows) Fail("grid of " + std::to_string(grid.size()) + " rows", text);
  return grid;
}

}  // namespace compose
