/*
 * Turns a Recording into text and back, and fingerprints the music file a run uses. The writer
 * merges the time-ordered inputs and checks into one sequence, with the stop and the end placed
 * among them. The reader takes the settings lines before the first timed line, refuses a moment
 * earlier than the one before it, and hands out its result only when the whole text has passed.
 * Both sides share the text escape and the poll names, so a change to the format has to be made in
 * both.
 */
#include "host/run/recording.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "driver/dialogue.h"

namespace host {

namespace {

constexpr const char* kMagic = "vecballs-recording";

std::string Hex64(uint64_t v) {
  // Sixteen digits and the closing zero. The padding matters, as Hash refuses a word of any other
  // length: 0x1f is written 000000000000001f.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string PrintText(const RunPrint& p) {
  return std::to_string(p.frames) + " " + Hex64(p.frame_hash) + " " +
         std::to_string(p.sound_bytes) + " " + Hex64(p.sound_hash);
}

// Two spaces in a row give an empty word, which then fails as a field; one space at the end of the
// line adds nothing, and an empty line gives no words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    const size_t end = std::min(line.find(' ', i), line.size());
    words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

template <typename T>
bool Number(std::string_view word, T* value, int base = 10) {
  // The whole word has to be the number: "12x" stops short of the word's end, and a value too
  // large for T comes back as an error, so neither is taken.
  if (word.empty() || word[0] == '+' || (word[0] == '-' && !std::is_signed_v<T>)) return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, base);
  return ec == std::errc() && end == word.data() + word.size();
}

bool Moment(std::string_view word, pc::Time* at) {
  return Number(word, at) && *at >= 0;
}

bool Hash(std::string_view word, uint64_t* value) {
  return word.size() == 16 && Number(word, value, 16);
}

bool Print(const std::vector<std::string_view>& w, size_t first, RunPrint* p) {
  // The exact count refuses extra words: a check line (first = 2) has 6 words, an end line (first
  // = 3) has 7.
  return w.size() == first + 4 && Number(w[first], &p->frames) &&
         Hash(w[first + 1], &p->frame_hash) && Number(w[first + 2], &p->sound_bytes) &&
         Hash(w[first + 3], &p->sound_hash);
}

bool Point(std::string_view word, PollPoint* point) {
  // Matching against PollPointName keeps reading and writing in step, but a new kind must also be
  // added to this list to be readable.
  for (PollPoint p : {PollPoint::kConsole, PollPoint::kTimer, PollPoint::kFrame, PollPoint::kSound,
                      PollPoint::kEvent}) {
    if (word == PollPointName(p)) {
      *point = p;
      return true;
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The rest of the line after `words` words, as one field.
std::string_view Rest(std::string_view line, size_t words) {
  // For "card A220 I7" and one word, the space is found at 4, so the field starts at 5: "A220 I7".
  size_t at = 0;
  for (size_t i = 0; i < words; ++i) {
    at = line.find(' ', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return line.substr(at);
}

}  // namespace

const char* PollPointName(PollPoint point) {
  switch (point) {
    case PollPoint::kConsole:
      return "console";
    case PollPoint::kTimer:
      return "timer";
    case PollPoint::kFrame:
      return "frame";
    case PollPoint::kSound:
      return "sound";
    case PollPoint::kEvent:
      return "event";
  }
  return "?";
}

MusicId IdentifyMusic(const std::string& program_path) {
  MusicId id;
  const std::string path = driver::MusicFileNameFor(program_path);
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // A directory may open as a stream too, so the kind of file is checked as well. The id returned
  // here has an empty name, which means no music.
  if (!in || !std::filesystem::is_regular_file(path, ec)) return id;
  id.name = std::filesystem::path(path).filename().string();
  Fnv64 hash;
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read is usually short and ends the loop, but its bytes still count: 70000 bytes
    // come as 65536 and then 4464.
    const auto n = static_cast<size_t>(in.gcount());
    hash.Add(buffer, n);
    id.size += n;
  }
  id.hash = hash.value();
  return id;
}

// "a b" becomes "a%20b" and "%" becomes "%25", so a lone % cannot come from any text but the empty
// one. The result has no spaces and is never empty, so it stays one word of its line.
std::string EscapeText(std::string_view text) {
  if (text.empty()) return "%";
  std::string out;
  for (char c : text) {
    // A plain char may be signed; a byte from 0x80 up would then be negative and print as more
    // than two digits.
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b < 0x7F && c != '%') {
      out += c;
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", b);
      out += code;
    }
  }
  return out;
}

std::optional<std::string> UnescapeText(std::string_view text) {
  if (text == "%") return std::string();
  if (text.empty()) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (text[i] == '%') {
      // Both digits must lie inside the text: in "a%41" the % is at 1 and the last digit at 3,
      // below the size of 4, while "%4" is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (b > ' ' && b < 0x7F) {
      out += text[i];
    } else {
      // EscapeText writes such a byte as %XX, so a raw one means damage.
      return std::nullopt;
    }
  }
  return out;
}

std::string WriteRecording(const Recording& r) {
  std::string text = std::string(kMagic) + " " + std::to_string(kRecordingVersion) + "\n";
  text += "seed " + std::to_string(r.seed) + "\n";
  text += "machine " + EscapeText(r.machine) + "\n";
  // The card goes out unescaped with its spaces; the reader takes the rest of the line as one
  // field.
  text += "card " + (r.card ? *r.card : std::string("none")) + "\n";
  text += "program " + EscapeText(r.program_path) + "\n";
  for (const std::string& arg : r.args) text += "arg " + EscapeText(arg) + "\n";
  if (r.music.name.empty()) {
    text += "music none\n";
  } else {
    text += "music " + EscapeText(r.music.name) + " " + std::to_string(r.music.size) + " " +
            Hex64(r.music.hash) + "\n";
  }
  // Inputs and checks in time order, an input before a check of the same moment.
  size_t c = 0;
  // Writes the checks due before a moment. The index c lives outside, so each call goes on where
  // the last one stopped and no check is written twice. Nothing is sorted here: inputs and checks
  // must already be in time order, or ReadRecording refuses the text.
  auto checks_before = [&](pc::Time at, bool same_too) {
    while (c < r.checks.size() && (r.checks[c].at < at || (same_too && r.checks[c].at == at))) {
      text += "check " + std::to_string(r.checks[c].at) + " " + PrintText(r.checks[c].print) + "\n";
      ++c;
    }
  };
  for (const RecordedInput& in : r.inputs) {
    checks_before(in.at, false);
    const std::string at = std::to_string(in.at);
    switch (in.kind) {
      case RecordedInput::Kind::kAnswer:
        text += "answer " + at + " " + EscapeText(in.text) + "\n";
        break;
      case RecordedInput::Kind::kEndOfInput:
        text += "eof " + at + "\n";
        break;
      case RecordedInput::Kind::kKey: {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", in.byte);
        text += "key " + at + " " + PollPointName(in.point) + " " + byte + "\n";
        break;
      }
    }
  }
  // The stop follows all the inputs, since ReadRecording refuses an input after it.
  if (r.stop) {
    checks_before(r.stop->at, false);
    text += "stop " + std::to_string(r.stop->at) + " " + PollPointName(r.stop->point) + " " +
            std::to_string(r.stop->index) + " " + std::to_string(r.stop->status) + "\n";
  }
  // Checks at the end's own moment still go before it, as no line may follow the end line.
  checks_before(r.end ? r.end->at : pc::kNever, true);
  if (r.end) {
    const RunPrint& p = r.end->print;
    text +=
        "end " + std::to_string(r.end->at) + " " + std::to_string(r.end->status) + " " +
        (r.end->hashed ? PrintText(p)
                       : std::to_string(p.frames) + " - " + std::to_string(p.sound_bytes) + " -") +
        "\n";
  }
  return text;
}

// Everything is gathered in a local Recording and moved to *out last, so a failure leaves *out as
// it was and sets only *error.
bool ReadRecording(std::string_view text, Recording* out, std::string* error) {
  Recording r;
  size_t line_no = 0;
  auto fail = [&](const std::string& why) {
    *error = line_no ? "line " + std::to_string(line_no) + ": " + why : why;
    return false;
  };
  bool have_seed = false, have_machine = false, have_card = false, have_program = false,
       have_music = false, in_events = false;
  pc::Time last = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    // Each line is written with its line end, so a last line without one was cut off, even if its
    // words would still parse.
    if (end == text.size()) {
      ++line_no;
      return fail("the last line has no line end: the recording is cut short");
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    const std::vector<std::string_view> w = Words(line);
    if (line_no == 1) {
      if (w.size() != 2 || w[0] != kMagic) return fail("not a vecballs recording");
      int version = 0;
      if (!Number(w[1], &version)) return fail("not a vecballs recording");
      // With version 1 read here, a 2 gets the message about a newer program, while 0 or -1 is no
      // recording at all.
      if (version > kRecordingVersion) {
        return fail("a recording of version " + std::to_string(version) +
                    ", newer than this program reads (" + std::to_string(kRecordingVersion) + ")");
      }
      if (version != kRecordingVersion) return fail("not a vecballs recording");
      continue;
    }
    if (w.empty() || r.end) return fail(r.end ? "a line after the end" : "an empty line");
    const std::string_view kind = w[0];
    // For settings lines that may come only once, in any order among themselves but before the
    // first timed line.
    auto once = [&](bool* have) {
      if (*have) return false;
      *have = true;
      return !in_events;
    };
    // The moment in word 1 of a timed line. Inputs, checks, the stop and the end share `last`, so
    // time may stand still from line to line but not go back. The first moment taken also closes
    // the settings part.
    auto moment = [&](pc::Time* at) {
      if (w.size() < 2 || !Moment(w[1], at)) return false;
      if (*at < last) return false;
      last = *at;
      in_events = true;
      return true;
    };
    const std::string bad = "a damaged " + std::string(kind.substr(0, 16)) + " line";
    if (kind == "seed") {
      if (!once(&have_seed) || w.size() != 2 || !Number(w[1], &r.seed)) return fail(bad);
    } else if (kind == "machine") {
      auto name = w.size() == 2 ? UnescapeText(w[1]) : std::nullopt;
      if (!once(&have_machine) || !name) return fail(bad);
      r.machine = *name;
    } else if (kind == "card") {
      if (!once(&have_card) || w.size() < 2) return fail(bad);
      const std::string_view card = Rest(line, 1);
      if (card != "none") r.card = std::string(card);
    } else if (kind == "program") {
      auto path = w.size() == 2 ? UnescapeText(w[1]) : std::nullopt;
      if (!once(&have_program) || !path || path->empty()) return fail(bad);
      r.program_path = *path;
    } else if (kind == "arg") {
      auto arg = w.size() == 2 ? UnescapeText(w[1]) : std::nullopt;
      // Several arg lines are normal, so only their place before the timed lines is checked, not a
      // repeat.
      if (in_events || !arg) return fail(bad);
      r.args.push_back(*arg);
    } else if (kind == "music") {
      if (!once(&have_music)) return fail(bad);
      if (!(w.size() == 2 && w[1] == "none")) {
        auto name = w.size() == 4 ? UnescapeText(w[1]) : std::nullopt;
        if (!name || name->empty() || !Number(w[2], &r.music.size) || !Hash(w[3], &r.music.hash)) {
          return fail(bad);
        }
        r.music.name = *name;
      }
    } else if (kind == "answer" || kind == "eof" || kind == "key") {
      RecordedInput in;
      if (!moment(&in.at)) return fail(bad);
      if (kind == "answer") {
        auto answer = w.size() == 3 ? UnescapeText(w[2]) : std::nullopt;
        if (!answer) return fail(bad);
        in.kind = RecordedInput::Kind::kAnswer;
        in.text = *answer;
      } else if (kind == "eof") {
        if (w.size() != 2) return fail(bad);
        in.kind = RecordedInput::Kind::kEndOfInput;
      } else {
        // Keys enter only at the timer's or a frame's poll or as an event, so the other two points
        // are refused. The byte must be two hex digits: "39" is 0x39, and "9" is damage.
        if (w.size() != 4 || !Point(w[2], &in.point) || in.point == PollPoint::kConsole ||
            in.point == PollPoint::kSound || w[3].size() != 2 || !Number(w[3], &in.byte, 16)) {
          return fail(bad);
        }
        in.kind = RecordedInput::Kind::kKey;
      }
      // Only inputs are barred after the stop; checks and the end may still follow it.
      if (r.stop) return fail("an input after the stop");
      r.inputs.push_back(in);
    } else if (kind == "stop") {
      RecordedStop stop;
      // The index counts from 0, and the status must fit the 0 to 255 of a process exit status.
      if (r.stop || !moment(&stop.at) || w.size() != 5 || !Point(w[2], &stop.point) ||
          !Number(w[3], &stop.index) || stop.index < 0 || !Number(w[4], &stop.status) ||
          stop.status < 0 || stop.status > 255) {
        return fail(bad);
      }
      r.stop = stop;
    } else if (kind == "check") {
      Checkpoint check;
      if (!moment(&check.at) || !Print(w, 2, &check.print)) return fail(bad);
      r.checks.push_back(check);
    } else if (kind == "end") {
      RecordingEnd e;
      if (!moment(&e.at) || w.size() != 7 || !Number(w[2], &e.status) || e.status < 0 ||
          e.status > 255) {
        return fail(bad);
      }
      // Words 4 and 6 are the two hashes. A dash in only one of them falls through to Print, where
      // Hash refuses it.
      if (w[4] == "-" && w[6] == "-") {
        e.hashed = false;
        if (!Number(w[3], &e.print.frames) || !Number(w[5], &e.print.sound_bytes)) return fail(bad);
      } else if (!Print(w, 3, &e.print)) {
        return fail(bad);
      }
      r.end = e;
    } else {
      // The unknown word is cut to 16 characters and escaped, so that a binary file cannot put
      // control bytes into the message.
      return fail("not a line of a recording (" + EscapeText(kind.substr(0, 16)) + ")");
    }
  }
  if (line_no == 0) return fail("an empty file, not a vecballs recording");
  // From here a failure concerns the whole text, and 0 makes fail leave out the line number.
  line_no = 0;
  if (!have_seed || !have_machine || !have_card || !have_program || !have_music) {
    return fail("the recording lacks its seed, machine, card, program or music line");
  }
  // A text cut exactly between two lines passes the line-end check above; only the absent end line
  // shows it.
  if (!r.end) return fail("the recording has no end line: it is cut short");
  *out = std::move(r);
  return true;
}

}  // namespace host
