#include "tools/compose/score.h"

#include <string>
#include <vector>

#include "tools/compose/arrange.h"
#include "tools/compose/instruments.h"
#include "tools/compose/notation.h"

namespace compose {
namespace {

// Stereo cards put channels 1 and 4 left, 2 and 3 right: drums and lead left, bass and
// chords right.
constexpr int kDrums = 0, kBassCh = 1, kCompCh = 2, kLeadCh = 3;
constexpr int kSpeed = 6;  // 50 ticks per second: 125 beats per minute

// One bar each, sixteen rows.
constexpr const char* kGrooveA = "k.h.s.h.k.khs.hh";
constexpr const char* kCrashA = "C...s.h.k.khs.hh";
constexpr const char* kGrooveB = "k.h.s.h.k.h.s.hk";
constexpr const char* kFillSnare = "k.h.s.h.k.s.rrrr";
constexpr const char* kFillToms = "k.h.s.h.1.1.2.3s";
constexpr const char* kHalfA = "k.x.x.x.s.x.x.x.";
constexpr const char* kHalfB = "k.x.x.x.s.x.k.xk";
constexpr const char* kDiscoA = "k.o.S.o.k.o.S.o.";
constexpr const char* kCrashDisco = "C...S.o.k.o.S.o.";
constexpr const char* kDiscoB = "k.o.S.o.k.o.S.rr";

constexpr const char* kBassLong = "R...............";
constexpr const char* kBassOctave = "R.O.R.O.R.O.R.O.";
constexpr const char* kBassDrive = "R.RO.RO.R.RO.RF.";
constexpr const char* kBassHalf = "R.....R.....O.R.";
constexpr const char* kBassPulse = "R.R.R.R.R.R.R.R.";

constexpr const char* kPad = "P...............";
constexpr const char* kStab = "..S...S...S...S.";
constexpr const char* kPush = "T..T..T...T.T...";

std::string Bars(const char* a, const char* b, const char* c, const char* d) {
  return std::string(a) + std::string(b) + std::string(c) + std::string(d);
}
std::string Bars(const char* a) {
  return Bars(a, a, a, a);
}

struct Section {
  const char* chords;
  std::string drums, bass, comp;
  const char* melody = nullptr;  // lead line, or none
  int melody_volume = 48;
  int arpeggio_volume = 0;  // pluck broken chords instead of a melody when not 0
};

Pattern Build(const Section& s, int transpose) {
  Pattern p;
  const std::vector<ChordSpan> chords = ParseChords(s.chords, transpose);
  WriteDrums(p, kDrums, s.drums);
  WriteBass(p, kBassCh, chords, s.bass);
  WriteComp(p, kCompCh, chords, s.comp);
  if (s.melody != nullptr) {
    WriteMelody(p, kLeadCh, kLead, ParseLine(s.melody, transpose), s.melody_volume);
  }
  if (s.arpeggio_volume != 0) WriteArpeggio(p, kLeadCh, chords, s.arpeggio_volume);
  return p;
}

// Intro: pads and a broken-chord pluck, hats creeping in, then the band.
Section Intro1() {
  return {"C:16 Am:16 F:16 G:16",
          Bars("................", "................", "x.x.x.x.x.x.x.x.", "h.h.h.h.h.h.rrrr"),
          Bars("................", "................", kBassLong, kBassLong),
          Bars(kPad),
          nullptr,
          0,
          34};
}

Section Intro2() {
  return {"C:16 Am:16 F:16 G:16",
          Bars(kCrashA, kGrooveB, kGrooveA, kFillSnare),
          Bars(kBassOctave),
          Bars(kStab),
          nullptr,
          0,
          40};
}

// Theme A: a rising sequence of one motif, answered by a falling bar.
constexpr const char* kThemeA1 =
    "G4:2 C5:2 E5:3 D5:3 C5:2 D5:4 | B4:2 D5:2 G5:3 F5:3 E5:2 D5:4 |"
    "C5:2 E5:2 A5:3 G5:3 E5:2 C5:4 | A5:4 G5:2 F5:2 E5:2 C5:2 A4:4";
constexpr const char* kThemeA2 =
    "G4:2 C5:2 E5:3 D5:3 C5:2 D5:4 | B4:2 D5:2 G5:3 F5:3 E5:2 D5:4 |"
    "C5:2 F5:2 A5:3 G5:3 F5:2 E5:2 C5:2 | D5:6 B4:2 G4:4 r:4";
constexpr const char* kThemeA1b =
    "G4:2 C5:2 E5:3 D5:3 C5:2 D5:4 | B4:2 D5:2 G5:3 F5:3 E5:2 D5:4 |"
    "C5:2 E5:2 A5:3 G5:3 E5:2 C5:4 | A5:4 G5:2 F5:2 E5:2 F5:2 G5:4";
constexpr const char* kThemeA3 =
    "A5:3 G5:3 E5:2 C5:2 E5:2 A5:4 | A5:3 G5:3 F5:2 C5:2 F5:2 A5:4 |"
    "F5:3 E5:3 D5:2 A4:2 D5:2 F5:4 | D5:6 B4:2 G4:4 B4:2 D5:2";

Section Theme(const char* chords, const char* melody, const char* first_bar, const char* last_bar) {
  return {chords, Bars(first_bar, kGrooveB, kGrooveA, last_bar), Bars(kBassDrive), Bars(kStab),
          melody};
}

// B: half-time drums and pads under longer notes.
constexpr const char* kMiddle1 =
    "C5:4 F5:4 A5:6 G5:2 | G5:8 F5:2 E5:2 D5:4 | B4:4 E5:4 G5:6 E5:2 | A5:8 G5:4 E5:4";
constexpr const char* kMiddle2 =
    "F5:4 E5:2 D5:2 A4:4 D5:4 | G5:4 F5:2 E5:2 B4:4 E5:4 |"
    "A5:4 G5:2 F5:2 C5:4 F5:2 G5:2 | A5:2 G5:2 F5:2 E5:2 D5:2 B4:2 D5:2 F5:2";

Section Middle1() {
  return {"F:16 G:16 Em:16 Am:16", Bars("C.......s.x.x.x.", kHalfB, kHalfA, kHalfB),
          Bars(kBassHalf), Bars(kPad), kMiddle1};
}

Section Middle2() {
  return {"Dm:16 Em:16 F:16 G:16", Bars(kHalfA, kHalfB, kHalfA, "s.s.s.s.rrrrrrrr"),
          Bars(kBassHalf, kBassHalf, kBassHalf, kBassPulse), Bars(kPad), kMiddle2};
}

// Chorus: four on the floor, open hats on the off-beats, the hook in long-short steps.
constexpr const char* kChorus1 =
    "G5:6 E5:2 G5:4 A5:2 G5:2 | A5:6 G5:2 F5:4 E5:4 | E5:6 C5:2 E5:4 A5:4 | G5:8 F5:2 E5:2 D5:4";
constexpr const char* kChorus2 =
    "G5:6 E5:2 G5:4 A5:2 G5:2 | A5:6 G5:2 F5:4 A5:4 | F5:6 D5:2 G5:4 F5:2 D5:2 | E5:4 D5:2 C5:10";

Section Chorus1() {
  return {"C:16 F:16 Am:16 G:16", Bars(kCrashDisco, kDiscoA, kDiscoA, kDiscoB), Bars(kBassOctave),
          Bars(kPush), kChorus1};
}

Section Chorus2() {
  return {"C:16 F:16 Dm:8 G:8 C:16", Bars(kDiscoA, kDiscoA, kDiscoA, kFillToms), Bars(kBassOctave),
          Bars(kPush), kChorus2};
}

// Bridge: a breakdown in A minor, then a build that turns to A major, the door to D.
constexpr const char* kBridge1 =
    "A4:4 C5:4 E5:8 | F5:6 E5:2 C5:8 | G5:6 E5:2 C5:4 D5:4 | D5:12 r:4";
constexpr const char* kBridge2 =
    "A4:4 C5:4 E5:6 D5:2 | C5:4 F5:4 A5:6 G5:2 | G5:4 D5:4 B4:4 D5:4 | C#5:4 E5:4 A5:8";

Section Bridge1() {
  return {"Am:16 F:16 C:16 G:16",
          Bars("C.....x...x...x.", "..x...x...x...x.", "..x...x...x...x.", "..x...x...x.g.gg"),
          Bars(kBassLong),
          Bars(kPad),
          kBridge1,
          40};
}

Section Bridge2() {
  return {"Am:16 F:16 G:16 A:16",
          Bars("k.x.k.x.k.x.k.x.", "k.x.k.x.k.x.k.x.", "k.x.k.x.k.s.k.s.", "rrrrrrrrrrrrrrrr"),
          Bars("r.r.r.r.r.r.r.r.", "r.r.r.r.r.r.r.r.", kBassPulse, kBassPulse),
          Bars(kPad, kPad, kPad, "S...S...S...S..."),
          kBridge2,
          44};
}

// Outro: the motif in D, then Bb and C lead back to the intro's C.
constexpr const char* kOutro =
    "A4:2 D5:2 F#5:3 E5:3 D5:2 E5:4 | D5:2 F5:2 A#5:3 G5:3 F5:2 D5:4 |"
    "G4:2 C5:2 E5:3 D5:3 C5:2 D5:4 | C5:8 r:8";

Section Outro() {
  return {"D:16 Bb:16 C:32", Bars(kCrashA, kGrooveB, kGrooveA, kFillToms),
          Bars(kBassDrive, kBassDrive, kBassDrive, "R.......R......."),
          Bars(kPush, kPush, kPush, kPad), kOutro};
}

}  // namespace

Module ComposeModule() {
  Module m;
  m.title = "vecballs: spin cycle";
  AddInstruments(m);
  const int kLift = 2;  // the return sits a whole step higher
  const Section sections[] = {
      Intro1(),
      Intro2(),
      Theme("C:16 G:16 Am:16 F:16", kThemeA1, kCrashA, kGrooveB),
      Theme("C:16 G:16 F:16 G:16", kThemeA2, kGrooveA, kFillToms),
      Theme("C:16 G:16 Am:16 F:16", kThemeA1b, kCrashA, kGrooveB),
      Theme("Am:16 F:16 Dm:16 G:16", kThemeA3, kGrooveA, kFillSnare),
      Middle1(),
      Middle2(),
      Chorus1(),
      Chorus2(),
      Bridge1(),
      Bridge2(),
  };
  for (const Section& s : sections) m.patterns.push_back(Build(s, 0));
  m.patterns.push_back(Build(Theme("C:16 G:16 Am:16 F:16", kThemeA1, kCrashA, kGrooveB), kLift));
  m.patterns.push_back(
      Build(Theme("Am:16 F:16 Dm:16 G:16", kThemeA3, kGrooveA, kFillSnare), kLift));
  m.patterns.push_back(Build(Chorus1(), kLift));
  m.patterns.push_back(Build(Chorus2(), kLift));
  m.patterns.push_back(Build(Outro(), 0));

  SetEffect(m.patterns.front(), 0, kDrums, kSetSpeed, kSpeed);
  // Loop from the last row of the outro back to the intro; on the last channel, so the
  // whole row still plays.
  SetEffect(m.patterns.back(), kRows - 1, kLeadCh, kJump, 0);

  for (size_t i = 0; i < m.patterns.size(); ++i) m.order.push_back(static_cast<uint8_t>(i));
  return m;
}

}  // namespace compose
