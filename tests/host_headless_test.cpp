// The headless run around stand-in programs that use the modelled PC as the real one does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/process/host_console.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/runtime.h"

namespace {

namespace fs = std::filesystem;

// The process id and the running test's name go into the path, so that tests running at the same
// time do not share a folder. Call it only from inside a test: current_test_info() is null
// elsewhere.
fs::path TempDir() {
  auto dir = fs::temp_directory_path() /
             (std::string("vecballs_headless_") + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what an earlier run may have left under the same name. The tests count the files they
  // find here, and a leftover would upset the count.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Returns the whole file wherever its position stands. The rewind is also needed because C allows
// no read straight after a write on the same stream. The file stays open; closing it is the
// caller's part.
std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// Runs `program` headless with these options; the console's text and the host's messages
// come back in the strings.
struct Outcome {
  int status = -1;
  std::string console;
  std::string messages;
};
// Runs to completion before it returns, so the pointers to `options` and to the local console stay
// valid for the whole run. Both texts are read before fclose, since a tmpfile is deleted when it
// is closed.
Outcome RunStandIn(const host::HeadlessOptions& options, std::function<void()> program,
                   std::optional<pc::BlasterSettings> card = std::nullopt) {
  std::FILE* out = std::tmpfile();
  std::FILE* messages = std::tmpfile();
  host::PipeConsole console(options.answers, out);
  host::HeadlessRun run;
  run.options = &options;
  run.card = card;
  // This is what the program sees as ParamStr(0); CommandLineAndSeedReachTheProgram checks it.
  run.program_path = "C:\\VB\\VECBALLS.EXE";
  run.console = &console;
  run.program = std::move(program);
  run.messages = messages;
  Outcome o;
  o.status = host::RunHeadless(run);
  o.console = ReadAll(out);
  o.messages = ReadAll(messages);
  std::fclose(out);
  std::fclose(messages);
  return o;
}

// The mode number fits in AL and leaves AH at 0, which is the BIOS's "set video mode" function:
// 13h gives AX = 0013h. The tests use 13h for graphics and 03h for text.
void SetMode(uint8_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::Intr(0x10, r);
}

TEST(HeadlessRun, ConsoleEchoesAnswersAndTheExitCodeIsTheProgramsOwn) {
  host::HeadlessOptions options;
  // Two answers for three questions. The second keeps its leading space and has no newline, yet
  // the console shows one after it; the third ReadLn gets an empty string instead of waiting.
  options.answers = "yes\n 9";
  Outcome o = RunStandIn(options, [] {
    pc::Write("First [Y/N] ? ");
    std::string a = pc::ReadLn();
    pc::Write("Second ? ");
    std::string b = pc::ReadLn();
    pc::Write("Third ? ");
    std::string c = pc::ReadLn();  // the answers have run out
    pc::WriteLn(a + "|" + b + "|" + c + "|");
    pc::Halt(3);
  });
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.console, "First [Y/N] ? yes\nSecond ?  9\nThird ? \nyes| 9||\n");
  EXPECT_EQ(o.messages, "");
}

TEST(HeadlessRun, CommandLineAndSeedReachTheProgram) {
  host::HeadlessOptions options;
  options.args = {"bps", "x"};
  options.seed = 1234;
  // Randomize would normally give each run its own sequence. With options.seed set, two separate
  // runs must draw the same eight numbers.
  auto draws = [] {
    std::vector<uint32_t> d;
    pc::Randomize();
    for (int i = 0; i < 8; ++i) d.push_back(pc::Random(1000));
    return d;
  };
  std::vector<uint32_t> first, second;
  std::vector<std::string> params;
  RunStandIn(options, [&] {
    // Up to and including ParamCount(), because index 0 is the program's path: two arguments give
    // three strings.
    for (int i = 0; i <= pc::ParamCount(); ++i) params.push_back(pc::ParamStr(i));
    first = draws();
    pc::Halt(0);
  });
  RunStandIn(options, [&] {
    second = draws();
    pc::Halt(0);
  });
  EXPECT_EQ(params, (std::vector<std::string>{"C:\\VB\\VECBALLS.EXE", "bps", "x"}));
  EXPECT_EQ(first, second);
}

// What the stand-in's keyboard handler saw: virtual time and the byte on port 60h.
struct Seen {
  pc::Time at;
  uint8_t code;
};
// The interrupt handler takes no arguments and returns nothing, so it leaves its record in this
// global. A test that installs RecordKey clears it first, or it would count another test's keys.
std::vector<Seen> g_seen;
void RecordKey() {
  g_seen.push_back({pc::M().Now(), pc::inp(0x60)});
  // Writes the end-of-interrupt command to the interrupt controller. On a PC, the controller holds
  // back the next keyboard interrupt until it gets this.
  pc::outp(0x20, 0x20);
}

TEST(HeadlessRun, ScriptedKeysArriveAtTheirMomentAndReleaseFiftyMillisecondsLater) {
  host::HeadlessOptions options;
  // Each scripted key makes two events: the make code at its moment, and the same code with bit 7
  // set 50 ms later. So 39h at 1 s is followed by B9h at 1.05 s. The program spins for 4 s, well
  // past the last release at 2.55 s.
  options.keys = {{pc::Seconds(1), 0x39}, {pc::Milliseconds(2500), 0x01}};
  g_seen.clear();
  Outcome o = RunStandIn(options, [] {
    pc::SetIntVec(0x09, RecordKey);
    pc::Spin(pc::Seconds(4));
    pc::Halt(0);
  });
  EXPECT_EQ(o.status, 0);
  const Seen expected[] = {{pc::Seconds(1), 0x39},
                           {pc::Milliseconds(1050), 0xB9},
                           {pc::Milliseconds(2500), 0x01},
                           {pc::Milliseconds(2550), 0x81}};
  // Must stop the test on a mismatch: the loop runs over g_seen but also indexes `expected`.
  ASSERT_EQ(g_seen.size(), std::size(expected));
  for (size_t i = 0; i < g_seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_seen[i].code, expected[i].code);
    // Delivered at the next delivery point after the event: within a few bus accesses.
    EXPECT_GE(g_seen[i].at, expected[i].at);
    EXPECT_LT(g_seen[i].at, expected[i].at + pc::Milliseconds(1));
  }
}

TEST(HeadlessRun, AKeyThatFallsWhereTheProgramCannotSeeItIsNamedOnce) {
  // The program's handler is in place from second 1 to second 2 only; before and after,
  // the keys reach the BIOS's handler, whose buffer the program never reads.
  struct Case {
    pc::Time at;
    uint8_t code;
    const char* warning;  // nullptr: none
  };
  // One key for each second of the program: before its handler is set, while it is in place, and
  // after it is removed.
  const Case cases[] = {
      {pc::Milliseconds(500), 0x39,
       "vecballs-headless: warning: the scripted key space at virtual second 0.5 comes before "
       "the program's keyboard handler is in place; the program never sees it\n"},
      {pc::Milliseconds(1500), 0x01, nullptr},
      {pc::Milliseconds(2500), 0x1E,
       "vecballs-headless: warning: the scripted key a at virtual second 2.5 comes after the "
       "program removed its keyboard handler; the program never sees it\n"},
  };
  host::HeadlessOptions options;
  std::string expected;
  for (const Case& c : cases) {
    options.keys.push_back({c.at, c.code});
    // The warnings are joined in key order and compared with the whole message text, so a second
    // warning for the same key, say for its release, would fail the test.
    if (c.warning) expected += c.warning;
  }
  g_seen.clear();
  Outcome o = RunStandIn(options, [] {
    pc::Spin(pc::Seconds(1));
    // Kept so that the program can put the BIOS's handler back at second 2, as a real program does
    // before it exits.
    const pc::Isr bios = pc::GetIntVec(0x09);
    pc::SetIntVec(0x09, RecordKey);
    pc::Spin(pc::Seconds(1));
    pc::SetIntVec(0x09, bios);
    pc::Spin(pc::Seconds(1));
    pc::Halt(0);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.messages, expected);
  // The key the handler saw, pressed and released, and none of the others.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].code, 0x01);
  EXPECT_EQ(g_seen[1].code, 0x81);
}

TEST(HeadlessRun, LimitEndsARunawayProgramAndClosesTheSoundFile) {
  fs::path dir = TempDir();
  host::HeadlessOptions options;
  options.limit = pc::Seconds(3);
  options.wav = (dir / "out.wav").string();
  // The program is cut off inside its loop and can return nothing, so it leaves its last moment of
  // control here.
  pc::Time stopped_at = 0;
  Outcome o = RunStandIn(options, [&] {
    for (;;) {
      stopped_at = pc::M().Now();
      pc::Spin(pc::Milliseconds(10));
    }
  });
  EXPECT_EQ(o.status, host::kLimitStatus);
  EXPECT_NE(o.messages.find("virtual second 3"), std::string::npos) << o.messages;
  // stopped_at is set before each 10 ms spin. The last spin to begin before the limit therefore
  // starts between 2.99 s and 3 s; a later value would mean that the program got control again
  // after the limit.
  EXPECT_GE(stopped_at, pc::Seconds(3) - pc::Milliseconds(10));
  EXPECT_LT(stopped_at, pc::Seconds(3));
  // A complete RIFF file under its own name, with no temporary left beside it.
  std::ifstream wav(options.wav, std::ios::binary);
  // Zeroed, so that a missing or short file fails the comparison instead of leaving the bytes
  // undefined.
  char riff[4] = {};
  wav.read(riff, 4);
  EXPECT_EQ(std::string(riff, 4), "RIFF");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  fs::remove_all(dir);
}

TEST(HeadlessRun, ShotsAndTheFrameSeriesFollowTheRetraces) {
  fs::path dir = TempDir();
  host::HeadlessOptions options;
  // The shots are not in time order, and moment 0 falls in text mode, where there are no frames;
  // first.png must still be written once graphics start. The program ends long before second 5, so
  // never.png is only named in a message, and the status stays 0.
  options.shots = {{pc::Milliseconds(500), (dir / "half.png").string()},
                   {0, (dir / "first.png").string()},
                   {pc::Seconds(5), (dir / "never.png").string()}};
  options.shots_dir = (dir / "series").string();
  pc::Time graphics_time = 0;
  Outcome o = RunStandIn(options, [&] {
    pc::Spin(pc::Milliseconds(200));  // text mode: no frames
    SetMode(0x13);
    pc::Time start = pc::M().Now();
    pc::Spin(pc::Seconds(1));
    SetMode(0x03);
    graphics_time = pc::M().Now() - start;
    pc::Spin(pc::Milliseconds(200));
    pc::Halt(0);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(fs::exists(dir / "half.png"));
  EXPECT_TRUE(fs::exists(dir / "first.png"));
  EXPECT_FALSE(fs::exists(dir / "never.png"));
  EXPECT_NE(o.messages.find("never.png not written"), std::string::npos) << o.messages;
  // Mode 13h runs at about 70 frames a second; the series is numbered from 1 without gaps.
  size_t frames = 0;
  for (const auto& entry : fs::directory_iterator(dir / "series")) {
    (void)entry;
    ++frames;
  }
  double expected = pc::ToSeconds(graphics_time) * 70.086;
  // About one second of graphics gives about 70 frames. The margin of 1.5 allows for the partial
  // frames at either end, where the mode changes.
  EXPECT_NEAR(static_cast<double>(frames), expected, 1.5);
  // Together with the count above, finding every name from 1 to `frames` proves that there is no
  // gap and no stray file.
  for (size_t n = 1; n <= frames; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%06zu.png", n);
    EXPECT_TRUE(fs::exists(dir / "series" / name)) << name;
  }
  fs::remove_all(dir);
}

TEST(HeadlessRun, AnUnwritableShotEndsTheRunWithAMessage) {
  fs::path dir = TempDir();
  host::HeadlessOptions options;
  // The folder "missing" is never made, so the file cannot be created. The program itself would
  // end with 0, so the status 1 can only come from the host.
  options.shots = {{0, (dir / "missing" / "x.png").string()}};
  Outcome o = RunStandIn(options, [] {
    SetMode(0x13);
    pc::Spin(pc::Seconds(1));
    pc::Halt(0);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.messages.find("x.png"), std::string::npos) << o.messages;
  fs::remove_all(dir);
}

// The series' last frames are written after the program ends: one that cannot be written
// still fails the run, with its message instead of the program's status.
TEST(HeadlessRun, AFrameThatCannotBeWrittenFailsTheRunThatEndsBeforeItIsWritten) {
  fs::path dir = TempDir();
  host::HeadlessOptions options;
  options.shots_dir = (dir / "series").string();
  // A folder holding the second frame's name blocks that file. This also creates "series"
  // beforehand, so the run has to accept a folder that already exists.
  fs::create_directories(dir / "series" / "000002.png");
  Outcome o = RunStandIn(options, [] {
    SetMode(0x13);
    // At about 70 frames a second, 50 ms gives roughly three. That is enough to reach the blocked
    // second file, and for 000003.png to show whether the series went on after the failure.
    pc::Spin(pc::Milliseconds(50));  // a few frames
    pc::Halt(0);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.messages.find("cannot write " + (dir / "series" / "000002.png").string() +
                            ": it is a folder"),
            std::string::npos)
      << o.messages;
  EXPECT_TRUE(fs::exists(dir / "series" / "000001.png"));
  EXPECT_FALSE(fs::exists(dir / "series" / "000003.png"));
  fs::remove_all(dir);
}

}  // namespace
