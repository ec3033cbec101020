// A recording: everything a run depends on, so that it can be run again exactly. The model's
// clock moves only by what the program does, so a run is given by its settings and by the
// moments its inputs entered the machine. As text, one item a line after a version line:
//
//   vecballs-recording 1
//   seed 3141592653                     the seed the run used
//   machine 486dx2-66                   the machine class
//   card A220 I7 D1 T4                  the card, or "card none"
//   program /usr/share/vecballs/vecballs.EXE   argument 0
//   arg bps                             each word of the program's command line, in order
//   music vecballs.MOD 73516 0123456789abcdef  the music file's name, size and FNV-1a hash
//                                       ("music none" when there was none)
//   answer 1203000000 n                 a line of the dialogue, at its virtual moment (ns)
//   eof 1203000000                      the dialogue's input ended there
//   key 12000000000 timer 39            a scan byte (hex) entering the keyboard at a moment,
//                                       at the poll timer's turn, at a frame's, or as an event
//                                       of its own (a scripted key)
//   stop 40000000000 frame 0 0          the host ended the run at a poll (its kind and its
//                                       number among the polls of that kind at that moment)
//                                       with this status, or as an event of its own ("event",
//                                       the time limit)
//   check 1000000000 59 HASH 8000 HASH  the fingerprint so far, every virtual second
//   end 40533000000 0 2420 HASH 324000 HASH   the end: moment, status, fingerprint (its
//                                       two hashes "-" where the run did not hash its frames)
//
// A fingerprint is the frames shown so far and a hash of them, then the sound bytes so far and
// the hash of --hash's sound line. Text (answers, argument 0, words) is written with every
// byte outside "!" to "~", and "%", as %XX; an empty text as a lone %.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/capture/run_hash.h"
#include "pc/clock.h"

namespace host {

inline constexpr int kRecordingVersion = 1;
inline constexpr const char* kRecordingExtension = ".vbr";

// Where in the run a poll comes: the host looks at its world there (and may end the run),
// and keys enter the machine at the timer's and the frames' polls. kEvent is no poll: a key
// that entered as an event of its own at its moment (a scripted key).
enum class PollPoint { kConsole, kTimer, kFrame, kSound, kEvent };
const char* PollPointName(PollPoint point);

struct MusicId {
  std::string name;  // empty: no music file
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const MusicId&) const = default;
};
// The music file the program finds from argument 0 (its last three letters made MOD).
MusicId IdentifyMusic(const std::string& program_path);

struct RecordedInput {
  enum class Kind { kAnswer, kEndOfInput, kKey };
  Kind kind = Kind::kKey;
  pc::Time at = 0;
  std::string text;                     // kAnswer
  PollPoint point = PollPoint::kTimer;  // kKey
  uint8_t byte = 0;                     // kKey
  bool operator==(const RecordedInput&) const = default;
};

struct RecordedStop {
  pc::Time at = 0;
  PollPoint point = PollPoint::kFrame;
  int index = 0;  // among the polls of that kind at that moment
  int status = 0;
  bool operator==(const RecordedStop&) const = default;
};

struct Checkpoint {
  pc::Time at = 0;
  RunPrint print;
  bool operator==(const Checkpoint&) const = default;
};

struct RecordingEnd {
  pc::Time at = 0;
  int status = 0;
  RunPrint print;
  // False when the run passed frames by that it had not hashed (a seek ahead to where it had
  // not been, with no check to vouch for it): the print's counts stand, its hashes are "-".
  bool hashed = true;
  bool operator==(const RecordingEnd&) const = default;
};

struct Recording {
  uint32_t seed = 0;
  std::string machine;
  std::optional<std::string> card;  // as BLASTER reads it; nullopt: no card
  std::string program_path;
  std::vector<std::string> args;
  MusicId music;
  std::vector<RecordedInput> inputs;  // in the order they came
  std::optional<RecordedStop> stop;
  std::vector<Checkpoint> checks;
  std::optional<RecordingEnd> end;
  bool operator==(const Recording&) const = default;
};

std::string WriteRecording(const Recording& recording);
// False with one line ("line 7: ...") for anything but a whole recording of this version.
bool ReadRecording(std::string_view text, Recording* recording, std::string* error);

// The text escape of the format, for the page's links too.
std::string EscapeText(std::string_view text);
std::optional<std::string> UnescapeText(std::string_view text);

}  // namespace host
