// The modplay tool: its command line, and whole runs of the player on a modelled PC.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "pc/console.h"
#include "pc/processor.h"
#include "player_fixture.h"
#include "tools/modplay/module_file.h"
#include "tools/modplay/options.h"
#include "tools/modplay/session.h"
#include "tools/modplay/song_map.h"
#include "tools/modplay/status_line.h"

namespace {

using player_test::CaptureSink;
using player_test::ModuleFile;
using player_test::TwoPatternSong;
using player_test::WriteModule;

struct ArgsCase {
  std::vector<std::string> args;
  std::string error;  // empty: parses
};

class ModplayArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ModplayArgs, Parses) {
  const modplay::Parse parse = modplay::ParseArgs(GetParam().args);
  EXPECT_EQ(parse.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Player, ModplayArgs,
    ::testing::Values(
        ArgsCase{{"a.mod"}, ""},
        ArgsCase{{"a.mod", "--out", "x.wav", "--seconds", "2.5", "--trace", "--blaster",
                  "A220 I5 D1 T3"},
                 ""},
        ArgsCase{{}, "no module given"}, ArgsCase{{"--help"}, ""},
        ArgsCase{{"a.mod", "b.mod", "--loop", "--shuffle"}, ""},
        ArgsCase{{"--seconds=0.5", "-oa.wav", "-lr", "-t", "3", "-m", "386sx-16", "a.mod"}, ""},
        ArgsCase{{"--", "-odd.mod"}, ""}, ArgsCase{{"a.mod", "--loud"}, "unknown option --loud"},
        ArgsCase{{"a.mod", "--seconds"}, "--seconds needs a value"},
        ArgsCase{{"a.mod", "-w"}, "-w needs a value"},
        ArgsCase{{"a.mod", "--seconds", "0"},
                 "--seconds wants a positive decimal number of seconds, not 0"},
        ArgsCase{{"a.mod", "--seconds", "1x"},
                 "--seconds wants a positive decimal number of seconds, not 1x"},
        // Decimal only, as the headless front end's times.
        ArgsCase{{"a.mod", "--seconds", "1e3"},
                 "--seconds wants a positive decimal number of seconds, not 1e3"},
        ArgsCase{{"a.mod", "--seconds", "0x10"},
                 "--seconds wants a positive decimal number of seconds, not 0x10"},
        ArgsCase{{"a.mod", "--machine", "pentium"},
                 "unknown machine \"pentium\"; the machines are " + pc::MachineClassNames()},
        ArgsCase{{"a.mod", "--out", ""}, "--out needs a file name"},
        // The trace would go into the WAV bytes.
        ArgsCase{{"a.mod", "--out", "-", "--trace"},
                 "--out - and --trace are one stream: standard output"}),
    [](const ::testing::TestParamInfo<ArgsCase>& p) {
      std::string words;
      for (const std::string& arg : p.param.args) words += arg + " ";
      return test_names::Numbered(p.index, words);
    });

// Files, times and switches land where the player takes them, in the order given.
TEST(ModplayArgs, FilesAndValues) {
  const modplay::Parse parse = modplay::ParseArgs(
      {"one.mod", "--seconds=0.25", "-o", "x.wav", "two.mod", "-l", "--", "-three.mod"});
  ASSERT_EQ(parse.error, "");
  EXPECT_EQ(parse.options.modules, (std::vector<std::string>{"one.mod", "two.mod", "-three.mod"}));
  EXPECT_EQ(parse.options.seconds, std::optional<double>(0.25));
  EXPECT_EQ(parse.options.out, "x.wav");
  EXPECT_TRUE(parse.options.loop);
  EXPECT_FALSE(parse.options.shuffle);
}

// The WAV file by any of its names: -w as the other programs have it, -o as module players.
TEST(ModplayArgs, OutByEveryName) {
  const std::vector<std::vector<std::string>> lines = {{"a.mod", "--out", "x.wav"},
                                                       {"a.mod", "-o", "x.wav"},
                                                       {"a.mod", "-w", "x.wav"},
                                                       {"-wx.wav", "a.mod"},
                                                       {"-lw", "x.wav", "a.mod"}};
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const modplay::Parse parse = modplay::ParseArgs(args);
    ASSERT_EQ(parse.error, "");
    EXPECT_EQ(parse.options.out, "x.wav");
  }
  EXPECT_NE(modplay::Usage().find("\n  -o, -w, --out FILE.wav"), std::string::npos)
      << modplay::Usage();
}

// Runs a session with the trace in a temporary file; returns the trace lines.
std::vector<std::string> RunTraced(modplay::Session& session, modplay::Outcome* outcome) {
  std::FILE* trace = std::tmpfile();
  session.trace = trace;
  *outcome = modplay::Run(session);
  std::rewind(trace);
  std::vector<std::string> lines;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, trace)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  std::fclose(trace);
  return lines;
}

TEST(ModplaySession, PlaysToTheRestartAndTracesEveryRow) {
  CaptureSink sink;
  modplay::Session session;
  session.module = WriteModule(TwoPatternSong());
  session.card = pc::BlasterSettings{};  // a Pro: stereo
  session.open_sink = [&sink](std::string*) { return &sink; };
  modplay::Outcome outcome;
  const std::vector<std::string> rows = RunTraced(session, &outcome);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(outcome.restarted);
  ASSERT_EQ(rows.size(), 128u);
  EXPECT_EQ(rows[0], "801 0 0");
  EXPECT_EQ(rows[1], "1761 0 1");
  EXPECT_EQ(rows[64], "62241 1 0");
  EXPECT_EQ(rows[127], "122721 1 63");
  // The card played the whole song: 123681 pairs, less a byte for each half sent.
  EXPECT_EQ(sink.channels, 2);
  EXPECT_GE(sink.played.size(), 2u * 123681 - 8);
  EXPECT_LT(sink.played.size(), 2u * 123681 + 2 * 400);
  EXPECT_EQ(outcome.bytes_played, sink.played.size());
}

TEST(ModplaySession, ASongThatLoopsByAJumpEndsAtTheLoop) {
  CaptureSink sink;
  modplay::Session session;
  ModuleFile mod = TwoPatternSong();
  mod.songLength = 3;  // never passed: the last row jumps back to position 1
  mod.order = {0, 1, 0};
  mod.SetCell(1, 63, 1, 0, 0, 0xB, 1);
  session.module = WriteModule(mod);
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};  // mono
  session.open_sink = [&sink](std::string*) { return &sink; };
  modplay::Outcome outcome;
  const std::vector<std::string> rows = RunTraced(session, &outcome);
  EXPECT_TRUE(outcome.restarted);
  ASSERT_EQ(rows.size(), 128u);
  EXPECT_EQ(rows.back(), "122721 1 63");
  // Position 1 again would start at 123681 samples: the play ends there.
  EXPECT_GE(sink.played.size(), 123681u);
  EXPECT_LT(sink.played.size(), 123681u + 400);
}

// Looping, the song plays on past its end, and ends at the end of the round in which the
// looping was turned off.
TEST(ModplaySession, LoopingPlaysOnUntilTurnedOff) {
  CaptureSink sink;
  modplay::Session session;
  session.module = WriteModule(TwoPatternSong());  // 15.5 s a round
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};
  session.open_sink = [&sink](std::string*) { return &sink; };
  std::optional<modplay::ModuleFile> file = modplay::ReadModuleFile(session.module);
  ASSERT_TRUE(file);
  const modplay::SongMap map = modplay::MapSong(*file);
  session.map = &map;
  bool looping = true;
  session.looping = [&looping] { return looping; };
  // Off once the time into the song starts again: in the second round.
  double last = 0;
  session.on_progress = [&looping, &last](const modplay::Progress& p) {
    if (p.seconds + 5 < last) looping = false;
    last = p.seconds;
  };
  modplay::Outcome outcome = modplay::Run(session);
  EXPECT_TRUE(outcome.restarted);
  EXPECT_EQ(outcome.song_end, std::optional<uint64_t>(123681));
  EXPECT_GT(outcome.seconds_played, 2 * 15.0);
  EXPECT_LT(outcome.seconds_played, 3 * 15.5 + 1);
}

// A seek ends the run at once with the position to start at; started there, the position's
// first row is decoded on the next sample.
TEST(ModplaySession, SeeksStartAtThePositionAtOnce) {
  ModuleFile mod = TwoPatternSong();
  mod.SetCell(0, 0, 4, 0, 0, 0xF, 3);  // speed 3 from the start
  const std::string path = WriteModule(mod);
  std::optional<modplay::ModuleFile> file = modplay::ReadModuleFile(path);
  ASSERT_TRUE(file);
  const modplay::SongMap map = modplay::MapSong(*file);
  CaptureSink sink;
  modplay::Session session;
  session.module = path;
  session.map = &map;
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};
  session.open_sink = [&sink](std::string*) { return &sink; };
  int frames = 0;
  session.seek = [&frames] { return ++frames == 30 ? 1 : 0; };
  modplay::Outcome outcome = modplay::Run(session);
  EXPECT_EQ(outcome.seek_to, std::optional<int>(1));
  EXPECT_NEAR(outcome.seconds_played, 30 * 0.016667, 0.02);

  session.seek = nullptr;
  session.start_order = *outcome.seek_to;
  std::vector<std::string> shown;
  session.on_progress = [&shown](const modplay::Progress& p) {
    shown.push_back(modplay::StatusText(p));
  };
  const std::vector<std::string> rows = RunTraced(session, &outcome);
  ASSERT_GE(rows.size(), 64u);
  EXPECT_EQ(rows[0], "1 1 0");
  EXPECT_EQ(rows[63], "30241 1 63");
  EXPECT_EQ(rows[1], "481 1 1");  // at the speed the song has there
  // The time is the song's: its second position starts 64 rows of 3 ticks in, 3.9 s; the
  // song lasts 7.8 s.
  ASSERT_GT(shown.size(), 60u);
  EXPECT_EQ(shown[60].substr(0, 10), "0:04/0:07 ");
}

TEST(ModplaySession, SecondsLimitThePlayAndTheTrace) {
  CaptureSink sink;
  modplay::Session session;
  session.module = WriteModule(TwoPatternSong());
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};  // mono
  session.seconds = 20;
  session.open_sink = [&sink](std::string*) { return &sink; };
  modplay::Outcome outcome;
  const std::vector<std::string> rows = RunTraced(session, &outcome);
  EXPECT_FALSE(outcome.restarted);
  EXPECT_NEAR(outcome.seconds_played, 20, 0.02);
  EXPECT_NEAR(static_cast<double>(sink.played.size()), 160000, 200);
  // The song restarts after two patterns and goes on, rows up to 160000 samples.
  ASSERT_EQ(rows.size(), 166u);
  EXPECT_EQ(rows[128], "123681 -1 63");  // the restart's one-cell row
  EXPECT_EQ(rows[129], "124641 0 0");
  EXPECT_EQ(rows.back(), "159201 0 36");
}

TEST(ModplaySession, LoadErrorsEndWithTheirCodeAndMessage) {
  struct Case {
    std::optional<pc::BlasterSettings> card;
    std::string module;
    int code;
    std::string message;
  };
  const std::string good = WriteModule(TwoPatternSong());
  const std::vector<Case> cases = {
      {pc::BlasterSettings{}, good + ".none", 1, "An error occured : file not found!\n"},
      {std::nullopt, good, 3,
       "An error occured : there seems to be no SOUNDBLASTER CARD installed in your system!\n"}};
  for (const Case& c : cases) {
    pc::StringConsole console;
    bool opened = false;
    modplay::Session session;
    session.module = c.module;
    session.card = c.card;
    session.console = &console;
    session.open_sink = [&opened](std::string*) -> pc::AudioSink* {
      opened = true;
      return nullptr;
    };
    EXPECT_EQ(modplay::Run(session).exit_code, c.code);
    EXPECT_EQ(console.output(), c.message);
    EXPECT_FALSE(opened);  // no output file for a module that did not load
  }
}

// Row starts of real modules as a reference player traced them (libxmp, every Fxx a speed),
// moved by this player's 801 samples before the first row. The modules use only B, D00 and
// F among the effects that change timing.
struct Reference {
  const char* file;
  bool ends;    // within the 90 seconds: played until the restart
  size_t rows;  // in the first 90 seconds, or up to the end
  std::vector<std::pair<uint32_t, int>> patternStarts;
};

TEST(ModplayRowTiming, MatchesReferenceTracer) {
  const std::vector<Reference> references = {
      {"cinderella_clown.mod", false, 1000, {{801, 0},     {12321, 1},   {23841, 2},   {35361, 3},
                                             {46881, 4},   {92961, 5},   {139041, 6},  {185121, 7},
                                             {231201, 8},  {277281, 9},  {323361, 10}, {369441, 11},
                                             {415521, 12}, {461601, 13}, {507681, 14}, {553761, 15},
                                             {599841, 16}, {645921, 17}, {692001, 18}, {703521, 19},
                                             {715041, 20}}},
      {"circuslinux-finally.mod",
       false,
       876,
       {{801, 0},
        {62241, 1},
        {122721, 2},
        {173921, 3},
        {225121, 4},
        {276321, 5},
        {327521, 6},
        {378721, 7},
        {429921, 8},
        {481121, 9},
        {532321, 10},
        {557921, 11},
        {609121, 12},
        {660321, 13},
        {711521, 14}}},
      {"open-invaders-titlesong.mod",
       false,
       750,
       {{801, 0},
        {62241, 1},
        {123681, 2},
        {185121, 3},
        {246561, 4},
        {308001, 5},
        {369441, 6},
        {430881, 7},
        {492321, 8},
        {553761, 9},
        {615201, 10},
        {676641, 11}}},
      {"circuslinux-hiscore.mod",
       true,
       320,
       {{801, 0}, {46881, 1}, {92961, 2}, {154401, 3}, {215841, 4}, {261921, 5}}},
  };
  const std::string dir = player_test::SharedMods();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no shared modules";
  for (const Reference& ref : references) {
    modplay::Session session;
    session.module = dir + "/" + ref.file;
    session.card = pc::BlasterSettings{0x220, 7, 1, 3};
    if (!ref.ends) session.seconds = 91;
    modplay::Outcome outcome;
    std::vector<std::string> lines = RunTraced(session, &outcome);
    ASSERT_EQ(outcome.exit_code, 0) << ref.file;
    EXPECT_EQ(outcome.restarted, ref.ends) << ref.file;
    std::vector<std::pair<uint32_t, int>> starts;
    size_t rows = 0;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      uint32_t sample;
      int order, row;
      in >> sample >> order >> row;
      if (sample >= 90 * 8000 + 801) break;
      ++rows;
      if (row == 0) starts.emplace_back(sample, order);
    }
    EXPECT_EQ(starts, ref.patternStarts) << ref.file;
    EXPECT_EQ(rows, ref.rows) << ref.file;
  }
}

}  // namespace

TEST(ModplayStatus, TitleInstrumentsAndALineThatFollowsThePlayer) {
  ModuleFile mod = TwoPatternSong();
  mod.instruments[0].name = "square\x01lead";  // unprintable bytes show as blanks
  mod.instruments[4].name = "bass";
  mod.SetSample(5, 400, 40, 32, 0, 400);  // looped: it sounds on
  mod.SetCell(0, 0, 3, 428, 5);
  std::vector<uint8_t> bytes = mod.Bytes();
  const std::string title = "two patterns  ";
  std::copy(title.begin(), title.end(), bytes.begin());
  CaptureSink sink;
  modplay::Session session;
  session.module = player_test::WriteTemp(bytes, "titled.mod");
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};
  session.seconds = 3;
  session.open_sink = [&sink](std::string*) { return &sink; };
  std::string summary;
  std::vector<std::string> lines;
  session.on_loaded = [&summary] { summary = modplay::ModuleSummary(); };
  session.on_progress = [&lines](const modplay::Progress& p) {
    lines.push_back(modplay::StatusText(p));
  };
  modplay::Outcome outcome;
  RunTraced(session, &outcome);
  EXPECT_EQ(summary, "Module: two patterns\n   1 square lead\n   5 bass\n");
  ASSERT_FALSE(lines.empty());
  // Time, position, pattern, row, speed, tempo and a meter for each of the four channels, as
  // heard: at 3 s the card plays row 24 of the first position (rows of 6 ticks at 50 Hz,
  // 0.12 s, after the first 801 samples), although the sequencer, which mixes ahead, has
  // reached the second, where channel 2 plays. Channel 1 plays bytes of 60 at full volume
  // (15 of 32), channel 3 bytes of 40 at half volume (5 of 32).
  EXPECT_EQ(
      lines.back(),
      "0:03  ord   1/2   pat   0  row 24  speed  6  tempo 125  [###   |      |#     |      ]");
}

// At the song's restart the line shows the last position heard, not the one-cell row of
// the restart (position 0 to the sequencer, heard never): here the second pattern's last row.
TEST(ModplayStatus, TheLastLineAtTheRestartIsTheLastPositionHeard) {
  ModuleFile mod = TwoPatternSong();
  mod.order = {1, 0};
  mod.SetCell(1, 0, 1, 428, 1);
  CaptureSink sink;
  modplay::Session session;
  session.module = WriteModule(mod);
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};
  session.open_sink = [&sink](std::string*) { return &sink; };
  std::optional<modplay::ModuleFile> file = modplay::ReadModuleFile(session.module);
  ASSERT_TRUE(file);
  const modplay::SongMap map = modplay::MapSong(*file);
  session.map = &map;
  std::vector<std::string> lines;
  session.on_progress = [&lines](const modplay::Progress& p) {
    lines.push_back(modplay::StatusText(p));
  };
  modplay::Outcome outcome;
  RunTraced(session, &outcome);
  EXPECT_TRUE(outcome.restarted);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(0, 40), "0:15/0:15  ord   2/2   pat   0  row 63  ");
}
