// The timeline of the run so far: its marks as the show's state changes, the past a new key
// takes over, and the X-ray view's strip that draws it and turns a click into a moment.
#include <gtest/gtest.h>

#include <vector>

#include "driver/program.h"
#include "host/run/run_core.h"
#include "host/run/timeline.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"
#include "host/xray/timeline.h"
#include "pc/console.h"

namespace {

using host::TimelineMark;
using host::TimelineState;
using Kind = host::TimelineMark::Kind;

pc::Time S(double seconds) {
  return static_cast<pc::Time>(seconds * 1e9);
}

TEST(Timeline, MarksWhereTheFormationOrThePositionChangesAndForgetsAPastTakenOver) {
  host::RunTimeline timeline;
  struct Step {
    double at;
    TimelineState state;
  };
  const Step steps[] = {{1, {0, 0}}, {2, {1, 1}}, {3, {1, 1}}, {4, {1, 2}},
                        {5, {2, 2}}, {6, {2, 3}}, {7, {3, 3}}};
  for (const Step& step : steps) timeline.AtFrame(S(step.at), false, [&] { return step.state; });
  const std::vector<TimelineMark> all = {{S(2), Kind::kFormation, 1}, {S(2), Kind::kPosition, 1},
                                         {S(4), Kind::kPosition, 2},  {S(5), Kind::kFormation, 2},
                                         {S(6), Kind::kPosition, 3},  {S(7), Kind::kFormation, 3}};
  EXPECT_EQ(timeline.marks(), all);
  EXPECT_EQ(timeline.end(), S(7));

  // Moments already taken are not read again (a seek back passes them).
  int reads = 0;
  timeline.AtFrame(S(4.5), false, [&] {
    ++reads;
    return TimelineState{9, 9};
  });
  EXPECT_EQ(reads, 0);

  // A key at 4.5 s after a seek back: what came after is another run's, taken anew.
  timeline.DropAfter(S(4.5));
  EXPECT_EQ(timeline.marks(), std::vector<TimelineMark>(all.begin(), all.begin() + 3));
  timeline.AtFrame(S(5.5), false, [] { return TimelineState{1, 3}; });
  EXPECT_EQ(timeline.marks().back(), (TimelineMark{S(5.5), Kind::kPosition, 3}));
  EXPECT_EQ(timeline.marks().size(), 4u);

  // Of the frames passed by on the way to a moment, every kPassedEvery-th is read.
  reads = 0;
  for (int i = 1; i <= 4 * host::RunTimeline::kPassedEvery; ++i) {
    timeline.AtFrame(S(6 + i * 0.01), true, [&] {
      ++reads;
      return TimelineState{1, 3};
    });
  }
  EXPECT_EQ(reads, 4);
}

TEST(Timeline, TheShowsFormationsComeInTurnAndItsPositionsCountFromOne) {
  host::Settings settings;
  settings.seed = 2;
  pc::StringConsole console("n\ny\n7\n");
  host::RunSetup setup;
  setup.settings = &settings;
  setup.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  setup.card = pc::BlasterSettings{};
  setup.console = &console;
  host::RunCore core(setup);
  core.TrackTimeline(host::ShowTimelineState);
  core.OnFrame([](const pc::Frame&) {});
  core.SetLimit(S(70), "");
  core.Run([] { driver::ProgramMain(); });
  std::vector<int> formations, positions;
  for (const TimelineMark& m : core.timeline().marks()) {
    (m.kind == Kind::kFormation ? formations : positions).push_back(m.value);
  }
  ASSERT_GE(formations.size(), 2u);
  ASSERT_GE(positions.size(), 3u);
  for (size_t i = 0; i < formations.size(); ++i) EXPECT_EQ(formations[i], 1 + i % 3);
  for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], 1 + static_cast<int>(i));
}

TEST(Timeline, TheViewsStripDrawsTheRunSoFarAndAClickAsksForTheMomentUnderIt) {
  const host::xray::ViewLayout layout = host::xray::PlanView({});
  host::xray::Snapshot s;
  // Without a run so far (the headless pictures) the strip stays empty.
  const host::xray::Picture empty = host::xray::Render(s);
  const host::xray::Rect bar = host::xray::TimelineBar(layout);
  for (int x = bar.x; x < bar.x + bar.w; x += 7) {
    ASSERT_EQ(empty.At(x, bar.y + bar.h / 2), host::xray::kBackground) << x;
  }

  s.timeline.end = S(100);
  s.timeline.now = S(40);
  s.timeline.marks = {{S(10), Kind::kFormation, 1},
                      {S(10), Kind::kPosition, 1},
                      {S(70), Kind::kPosition, 2},
                      {S(80), Kind::kFormation, 2}};
  const host::xray::Picture p = host::xray::Render(s);
  const int mid = bar.y + bar.h / 2;
  EXPECT_EQ(p.At(host::xray::TimelineX(layout, s.timeline, S(40)), mid), host::xray::kCursor);
  const uint32_t one = p.At(host::xray::TimelineX(layout, s.timeline, S(10)), bar.y + 1);
  const uint32_t two = p.At(host::xray::TimelineX(layout, s.timeline, S(80)), bar.y + 1);
  EXPECT_NE(one, host::xray::kBackground);
  EXPECT_NE(two, host::xray::kBackground);
  EXPECT_NE(one, two);
  // A position's tick, on the bar's line.
  EXPECT_NE(p.At(host::xray::TimelineX(layout, s.timeline, S(70)), mid - 3),
            host::xray::kBackground);

  // A click at the picture's mark, at either end and beyond them.
  const pc::Time pixel = S(100) / (bar.w - 1);
  const struct {
    int x;
    pc::Time at;
  } clicks[] = {{host::xray::TimelineX(layout, s.timeline, S(40)), S(40)},
                {bar.x, 0},
                {bar.x + bar.w - 1, S(100)},
                {bar.x - 50, 0},
                {bar.x + bar.w + 50, S(100)}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(static_cast<double>(host::xray::TimelineMoment(layout, s.timeline, c.x)),
                static_cast<double>(c.at), static_cast<double>(pixel));
  }
}

}  // namespace
