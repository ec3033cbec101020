// Recordings as text: what is written reads back the same, and every kind of damage is
// refused with one line that says where.
#include <gtest/gtest.h>

#include <string>

#include "host/run/recording.h"

namespace {

// The one whole recording both tests start from, with each kind of line in it. The refusals below
// name lines by number (seed is 2, the first answer 9, the end 17), so a line added or moved here
// shifts those numbers. The edits find their place by the text's first occurrence, so a changed
// value must be changed there too.
const char* const kWhole =
    "vecballs-recording 1\n"
    "seed 5\n"
    "machine 486dx2-66\n"
    "card A220 I7 D1 T4\n"
    "program /x/vecballs.EXE\n"
    "arg bps\n"
    "arg two%20words\n"
    "music vecballs.MOD 73036 44dd7f180e9e9679\n"
    "answer 4000 n\n"
    "answer 244000 %\n"
    "eof 245000\n"
    "check 1000000000 59 6bed36f5b708db24 0 cbf29ce484222325\n"
    "key 12000000000 event 39\n"
    "key 12016000000 frame b9\n"
    "key 12020000000 timer e0\n"
    "stop 13000000000 console 2 130\n"
    "end 13000000000 130 780 9dde71c8e19ae715 249032 3bb22bfc3b374af7\n";

// Goes from text to struct and back twice, with exact text compared, then from struct to text and
// back with bytes that would break a line if written raw.
TEST(Recording, WhatIsWrittenReadsBackTheSame) {
  host::Recording r;
  std::string error;
  ASSERT_TRUE(host::ReadRecording(kWhole, &r, &error)) << error;
  EXPECT_EQ(r.seed, 5u);
  EXPECT_EQ(r.args, (std::vector<std::string>{"bps", "two words"}));
  ASSERT_EQ(r.inputs.size(), 6u);
  // A lone % in the text stands for an empty answer: "answer 244000 %" reads as "".
  EXPECT_EQ(r.inputs[1].text, "");
  EXPECT_EQ(r.inputs[2].kind, host::RecordedInput::Kind::kEndOfInput);
  EXPECT_EQ(r.inputs[4].point, host::PollPoint::kFrame);
  EXPECT_EQ(r.inputs[4].byte, 0xB9);
  ASSERT_TRUE(r.stop);
  EXPECT_EQ(r.stop->index, 2);
  // Equality to the byte: the order of lines, the lower-case hex and the escapes must all come out
  // as they went in.
  EXPECT_EQ(host::WriteRecording(r), kWhole);
  // A stop as an event of its own (the time limit), and an end without the frames' hashes.
  std::string other = kWhole;
  // Edits `other` in place, so the two calls add up. A text not found makes std::string::replace
  // throw, and the test fails.
  auto replace = [&other](const std::string& from, const std::string& to) {
    other.replace(other.find(from), from.size(), to);
  };
  replace("console 2 130", "event 0 124");
  // The stop and the end both take status 124 here; the two hashes become "-" while their counts,
  // 780 and 249032, stay.
  replace("130 780 9dde71c8e19ae715 249032 3bb22bfc3b374af7", "124 780 - 249032 -");
  host::Recording limited;
  ASSERT_TRUE(host::ReadRecording(other, &limited, &error)) << error;
  EXPECT_EQ(limited.stop->point, host::PollPoint::kEvent);
  ASSERT_TRUE(limited.end);
  EXPECT_FALSE(limited.end->hashed);
  EXPECT_EQ(limited.end->print.frames, 780u);
  EXPECT_EQ(limited.end->print.sound_bytes, 249032u);
  EXPECT_EQ(host::WriteRecording(limited), other);
  // Text of every byte survives.
  std::string all;
  // An int counter, as a byte would wrap before 256 and never end the loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The empty text and a real percent sign must stay apart, though the empty one is written as %.
  r.args = {all, "", "%"};
  r.inputs[0].text = "a\rb\n";
  host::Recording back;
  ASSERT_TRUE(host::ReadRecording(host::WriteRecording(r), &back, &error)) << error;
  EXPECT_EQ(back, r);
}

// Each kind of recording that cannot be replayed, and the start of what is said about it.
TEST(Recording, BadRecordingsAreRefusedWithOneLine) {
  const std::string whole = kWhole;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = whole;
    // Works on a copy, so each case carries its own damage only.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "an empty file"},
      {"hello\n", "line 1: not a vecballs recording"},
      {replaced("recording 1", "recording 2"), "line 1: a recording of version 2, newer"},
      {replaced("recording 1", "recording 0"), "line 1: not a vecballs recording"},
      {whole.substr(0, whole.size() - 1), "line 17: the last line has no line end"},
      {whole.substr(0, whole.find("end ")), "the recording has no end line"},
      {replaced("seed 5\n", ""), "the recording lacks its seed"},
      {replaced("seed 5", "seed 5 6"), "line 2: a damaged seed line"},
      {replaced("seed 5", "seed -5"), "line 2: a damaged seed line"},
      {replaced("seed 5", "seed 4294967296"), "line 2: a damaged seed line"},
      {replaced("machine 486dx2-66\n", "machine 486dx2-66\nmachine 386sx-16\n"),
       "line 4: a damaged machine line"},
      {replaced("program /x/vecballs.EXE", "program %"), "line 5: a damaged program line"},
      {replaced("arg bps", "arg b%2"), "line 6: a damaged arg line"},
      {replaced("44dd7f180e9e9679", "44dd7f180e9e967"), "line 8: a damaged music line"},
      {replaced("answer 4000 n", "answer 4000 n m"), "line 9: a damaged answer line"},
      {replaced("answer 4000", "answer 4x00"), "line 9: a damaged answer line"},
      {replaced("answer 244000", "answer 1000"), "line 10: a damaged answer line"},
      {replaced("event 39", "keyboard 39"), "line 13: a damaged key line"},
      {replaced("event 39", "console 39"), "line 13: a damaged key line"},
      {replaced("event 39", "event 139"), "line 13: a damaged key line"},
      {replaced("timer e0\n", "timer e0\nanswer 12030000000 x\nstop 12040000000 frame 0 0\n"),
       "line 18: a damaged stop line"},
      {replaced("console 2 130", "console 2 256"), "line 16: a damaged stop line"},
      {replaced("check 1000000000 59", "check 1000000000 fifty"), "line 12: a damaged check"},
      {replaced("130 780", "x 780"), "line 17: a damaged end line"},
      {replaced("9dde71c8e19ae715", "-"), "line 17: a damaged end line"},
      {replaced("780 9dde71c8e19ae715 249032 3bb22bfc3b374af7", "- - - -"),
       "line 17: a damaged end line"},
      {whole + "answer 14000000000 y\n", "line 18: a line after the end"},
      {replaced("arg bps\n", "\n"), "line 6: an empty line"},
      {replaced("arg bps", "tune bps"), "line 6: not a line of a recording (tune)"},
      {replaced("arg bps", std::string("t\x01ne bps")),
       "line 6: not a line of a recording (t%01ne)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host::Recording r;
    std::string error;
    EXPECT_FALSE(host::ReadRecording(c.text, &r, &error));
    // Compares only the start, so a case may leave out the rest of the message; a message shorter
    // than the case still fails.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
