// Seeks in a run: which stretch of a run that seeks shows a moment, and the recording a run
// keeps when it seeks back, with and without a key pressed after the seek.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "host/capture/run_hash.h"
#include "host/run/run_core.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace {

using host::Recording;
using host::Seek;

pc::Time S(double seconds) {
  return static_cast<pc::Time>(seconds * 1e9);
}

TEST(Seek, TheLastStretchThatShowsAMomentTakesItsPicture) {
  struct Case {
    std::vector<Seek> seeks;
    double at;
    int pass;
  };
  const Case cases[] = {
      {{}, 5, 1},
      {{{S(30), S(20)}}, 10, 1},
      {{{S(30), S(20)}}, 25, 2},  // shown twice: after the seek back
      {{{S(30), S(20)}}, 35, 2},
      {{{S(10), S(20)}}, 5, 1},
      {{{S(10), S(20)}}, 15, 2},  // skipped: the first frame after it, once it has passed
      {{{S(10), S(20)}}, 25, 2},
      {{{S(30), S(20)}, {S(25), S(40)}}, 22, 2},
      {{{S(30), S(20)}, {S(25), S(40)}}, 27, 1},
      {{{S(30), S(20)}, {S(25), S(40)}}, 35, 3},
      {{{S(30), S(20)}, {S(25), S(40)}}, 45, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seeks.size() << " seeks, at " << c.at);
    EXPECT_EQ(host::PassShowing(S(c.at), c.seeks), c.pass);
  }
}

// What the front end did, at the first poll at or after `at` in pass `pass` of the run:
// queue a key, or seek to `to`.
struct Act {
  int pass;
  double at;
  int key = -1;  // a scan byte
  double to = -1;
  bool link = false;  // take the recording so far, as the page's link does
};

struct Outcome {
  int status = -1;
  host::Recording recording;
  std::string difference;
  std::vector<std::string> frames;  // each frame the front end was shown, as --hash has it
  std::vector<uint64_t> numbers;    // their numbers
  host::Recording link;             // the recording so far, taken by an act
};

std::string FrameLine(const pc::Frame& frame) {
  char line[80];
  std::snprintf(line, sizeof line, "%" PRIu64 " %" PRId64 " %016" PRIx64, frame.number, frame.time,
                host::FrameFingerprint(frame));
  return line;
}

// The show on the virtual clock, with the acts done as a front end's poll does them, or the
// replay of a recording (opened at `open_at` as the page opens a link, when given).
Outcome RunShow(const std::vector<Act>& acts, const host::Recording* replay = nullptr,
                double open_at = -1) {
  host::Settings settings;
  if (replay) {
    settings = host::SettingsOf(*replay);
  } else {
    settings.seed = 3;
  }
  pc::StringConsole console("n\ny\n7\n");
  host::RunSetup setup;
  setup.settings = &settings;
  setup.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  setup.card = pc::BlasterSettings{};
  setup.console = &console;
  setup.keep_recording = true;
  setup.replay = replay;
  host::RunCore core(setup);
  Outcome run;
  core.OnFrame([&run](const pc::Frame& frame) {
    run.frames.push_back(FrameLine(frame));
    run.numbers.push_back(frame.number);
  });
  std::vector<bool> done(acts.size(), false);
  core.SetPoll([&] {
    const pc::Time now = core.machine().Now();
    for (size_t i = 0; i < acts.size(); ++i) {
      if (done[i] || acts[i].pass != core.passes() || now < S(acts[i].at)) continue;
      done[i] = true;
      if (acts[i].link) {
        run.link = core.RecordingNow();
      } else if (acts[i].key >= 0) {
        core.QueueKey(static_cast<uint8_t>(acts[i].key));
      } else {
        core.SeekTo(S(acts[i].to));
      }
    }
  });
  core.ArmPollTimer();
  core.SetLimit(pc::Seconds(60), "");
  if (open_at >= 0) core.SkipTo(S(open_at), [] {});
  run.status = core.Run([] { driver::ProgramMain(); });
  run.recording = core.recording();
  run.difference = core.difference();
  return run;
}

struct Key {
  double at;
  uint8_t byte;
};

// The recording's keys are these, each entering within a poll's period after its moment.
void ExpectKeys(const host::Recording& r, const std::vector<Key>& keys) {
  std::vector<Key> got;
  for (const host::RecordedInput& in : r.inputs) {
    if (in.kind == host::RecordedInput::Kind::kKey) got.push_back({pc::ToSeconds(in.at), in.byte});
  }
  ASSERT_EQ(got.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].byte, keys[i].byte);
    EXPECT_GE(got[i].at, keys[i].at);
    EXPECT_LE(got[i].at, keys[i].at + pc::ToSeconds(host::kPollPeriod));
  }
}

TEST(Seek, AfterASeekBackTheRecordingKeepsItsPastAndTheNewKeyAndReplaysAsTheRunWent) {
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::vector<Key> keys;  // the recording's
  };
  // Space at 16 s, then back from 20 s to 12 s: the recording's future holds that Space.
  const std::vector<Act> before = {{1, 16, 0x39}, {1, 16.05, 0xB9}, {1, 20, -1, 12}};
  auto with = [&before](std::vector<Act> after) {
    std::vector<Act> acts = before;
    acts.insert(acts.end(), after.begin(), after.end());
    return acts;
  };
  const Case cases[] = {
      // A key after the seek takes over: the Space at 16 s never comes.
      {"a new key",
       with({{2, 14, 0x39}, {2, 14.05, 0xB9}, {2, 25, 0x01}, {2, 25.05, 0x81}}),
       {{14, 0x39}, {14.05, 0xB9}, {25, 0x01}, {25.05, 0x81}}},
      // Without one, the run goes on through its own future: the Space comes again.
      {"no new key",
       with({{2, 25, 0x01}, {2, 25.05, 0x81}}),
       {{16, 0x39}, {16.05, 0xB9}, {25, 0x01}, {25.05, 0x81}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome live = RunShow(c.acts);
    ASSERT_EQ(live.status, 0);
    ExpectKeys(live.recording, c.keys);
    // The frames the run showed after it went back, from the first one before its last.
    size_t back = 1;
    while (back < live.numbers.size() && live.numbers[back] > live.numbers[back - 1]) ++back;
    ASSERT_LT(back, live.frames.size());
    const std::vector<std::string> after(live.frames.begin() + static_cast<long>(back),
                                         live.frames.end());

    const Outcome replay = RunShow({}, &live.recording);
    EXPECT_EQ(replay.difference, "");
    EXPECT_EQ(replay.status, live.status);
    ASSERT_TRUE(replay.recording.end && live.recording.end);
    EXPECT_EQ(replay.recording.end->print, live.recording.end->print);
    EXPECT_EQ(replay.recording.checks, live.recording.checks);
    ASSERT_GE(replay.frames.size(), after.size());
    EXPECT_EQ(std::vector<std::string>(replay.frames.end() - static_cast<long>(after.size()),
                                       replay.frames.end()),
              after);
  }
}

// Frames passed by on the way to a moment are neither composed nor hashed: the fingerprint is
// carried where the run's own prints or the recording followed vouch for it, and is otherwise
// unknown (the recording says so) until something does.
TEST(Seek, FramesPassedByCostNothingAndTheFingerprintIsCarriedWhereSomethingVouchesForIt) {
  const std::vector<Act> keys = {{1, 6, 0x39}, {1, 6.05, 0xB9}};
  const Outcome straight = RunShow(keys);
  ASSERT_TRUE(straight.recording.end && straight.recording.end->hashed);
  const host::Recording& whole = straight.recording;

  // Ahead to where the run has not been, with nothing to vouch: no check from there on, and an
  // end with its counts only, which a replay proves as far as they go.
  std::vector<Act> ahead = keys;
  ahead.push_back({1, 7, -1, 40.5});
  const Outcome live = RunShow(ahead);
  ASSERT_TRUE(live.recording.end);
  EXPECT_FALSE(live.recording.end->hashed);
  EXPECT_EQ(live.recording.end->print.frames, whole.end->print.frames);
  EXPECT_EQ(live.recording.end->print.sound_bytes, whole.end->print.sound_bytes);
  ASSERT_FALSE(live.recording.checks.empty());
  EXPECT_EQ(live.recording.checks.back().at, pc::Seconds(7));
  Recording written;
  std::string error;
  ASSERT_TRUE(host::ReadRecording(host::WriteRecording(live.recording), &written, &error)) << error;
  EXPECT_EQ(written, live.recording);
  const Outcome proved = RunShow({}, &live.recording);
  EXPECT_EQ(proved.difference, "");
  ASSERT_TRUE(proved.recording.end);
  EXPECT_TRUE(proved.recording.end->hashed);
  EXPECT_EQ(proved.recording.end->print, whole.end->print);

  // Ahead in a replay: the recording's checks vouch on the way, and from the first after the
  // moment the replay proves itself again.
  const Outcome replay = RunShow({{1, 2, -1, 30.5}}, &whole);
  EXPECT_EQ(replay.difference, "");
  EXPECT_EQ(replay.recording.checks, whole.checks);
  EXPECT_EQ(replay.recording.end, whole.end);

  // A link: the recording so far at 20 s without its checks and stop, opened at its end. Its
  // end vouches there, and the run's fingerprint is known from then on.
  std::vector<Act> link = keys;
  link.push_back({1, 20, -1, -1, true});
  host::Recording address = RunShow(link).link;
  ASSERT_TRUE(address.end && address.end->hashed);
  address.checks.clear();
  address.stop.reset();
  const Outcome opened = RunShow({}, &address, pc::ToSeconds(address.end->at));
  ASSERT_TRUE(opened.recording.end);
  EXPECT_TRUE(opened.recording.end->hashed);
  EXPECT_EQ(opened.recording.end->print, whole.end->print);
  std::vector<host::Checkpoint> after;
  for (const host::Checkpoint& check : whole.checks) {
    if (check.at >= address.end->at) after.push_back(check);
  }
  EXPECT_EQ(opened.recording.checks, after);
}

}  // namespace
