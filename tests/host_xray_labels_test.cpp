// The X-ray view's labels stay legible: each line of text lies inside its panel (or the
// timeline's strip), apart from every other, and on a plain ground that nothing draws over,
// at moments of a real run and in states made to crowd them, with every view of the planes,
// Explain and the pause.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/program.h"
#include "gfx/modex.h"
#include "host/text/bitmap_font.h"
#include "host/xray/capture.h"
#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"
#include "pc/blaster_settings.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

using host::xray::Picture;
using host::xray::Rect;
using host::xray::Snapshot;
using host::xray::TextBox;
using host::xray::ViewLayout;
using host::xray::ViewOptions;

// The height comes from the label font, not from the letters, so two texts on neighbouring lines
// count as overlapping as soon as their full cells meet, even where no ink does.
Rect BoxOf(const TextBox& t) {
  return {t.x, t.y, t.width, host::text::kLabelFont.height};
}

// Shared edges count as inside: a box with x 10 and w 20 fits an area that ends at 30, but not one
// that ends at 29.
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Every fault of the labels in one picture, each as a line naming the text.
std::vector<std::string> LabelFaults(const Picture& p, const ViewLayout& l) {
  // Each text goes through three checks in turn: it must fit whole in one panel or the timeline,
  // share no area with a later text, and have its pixels in the finished picture match what the
  // font alone would draw. An empty result means the picture passed.
  std::vector<std::string> faults;
  const std::vector<TextBox>& texts = p.texts();
  std::vector<Rect> areas(l.panels.begin(), l.panels.end());
  areas.push_back(l.timeline);
  for (size_t a = 0; a < texts.size(); ++a) {
    const TextBox& t = texts[a];
    const Rect box = BoxOf(t);
    const std::string name =
        "\"" + t.text + "\" at " + std::to_string(t.x) + "," + std::to_string(t.y) + ": ";
    bool placed = false;
    // One area has to hold the whole box, so a text that straddles two adjoining panels is a fault
    // although each half lies in some panel.
    for (const Rect& area : areas) placed = placed || Inside(box, area);
    if (!placed) {
      faults.push_back(name + "outside its panel");
      // A misplaced text gets this one fault only. Its overlaps with later texts and its pixels
      // are not looked at, so the list may grow once it is back in place.
      continue;
    }
    // Starting at a + 1 names each overlapping pair once, under the earlier text.
    for (size_t b = a + 1; b < texts.size(); ++b) {
      if (box.Overlaps(BoxOf(texts[b])))
        faults.push_back(name + "overlaps \"" + texts[b].text + "\"");
    }
    // Its ink as the font draws it, and around it one colour: the ground it stands on.
    Picture alone(box.w, box.h, 0);
    // White on a ground of 0 makes this a mask: any nonzero pixel is ink, whatever colour the
    // label has in the real picture.
    alone.Text(0, 0, t.text, 0xFFFFFF);
    bool ground_seen = false;
    uint32_t ground = 0;
    bool covered = false, crossed = false;
    for (int y = 0; y < box.h; ++y) {
      for (int x = 0; x < box.w; ++x) {
        const uint32_t c = p.At(box.x + x, box.y + y);
        if (alone.At(x, y) != 0) {
          // Ink must have exactly the label's colour, so a label blended or tinted after it was
          // drawn fails as one drawn over.
          covered = covered || c != t.colour;
        } else if (!ground_seen) {
          // The first pixel without ink, going row by row from the top left, sets the ground that
          // the others are held to. If a line crosses just that corner, the rest of the box
          // differs from it, so the fault is still found.
          ground = c;
          ground_seen = true;
        } else {
          crossed = crossed || c != ground;
        }
      }
    }
    if (covered) faults.push_back(name + "drawn over");
    if (crossed) faults.push_back(name + "crossed by a line or shape");
    // Without this check an invisible label would pass: its ink has the right colour and its
    // ground is uniform.
    if (ground_seen && ground == t.colour) faults.push_back(name + "in its ground's colour");
  }
  return faults;
}

// Every view of the planes, Explain on and off, paused and not.
const ViewOptions kViews[] = {{.plane = -1},
                              {.plane = 0, .explain = true, .paused = true},
                              {.plane = 1, .explain = true},
                              {.plane = 2, .paused = true},
                              {.plane = 3, .explain = true}};

// The layout is planned from the same options the picture is rendered with, so the labels are
// measured against the panels of that very view.
void ExpectLegible(const Snapshot& s, const std::string& moment) {
  for (const ViewOptions& o : kViews) {
    const Picture p = host::xray::Render(s, o);
    const std::vector<std::string> faults = LabelFaults(p, host::xray::PlanView(o));
    std::string all;
    // The message lists the first 12 faults at most, while the count printed with it is the full
    // one.
    for (size_t i = 0; i < faults.size() && i < 12; ++i) all += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << moment << ", plane " << o.plane << ", explain " << o.explain
                                << ", paused " << o.paused << ": " << faults.size() << " faults"
                                << all;
  }
}

// The view's snapshots at moments of a whole run: the intro, the show with and without the
// script picture, the ending.
std::vector<std::pair<std::string, Snapshot>> RunSnapshots() {
  pc::StringConsole console("n\ny\n7\n");
  pc::MachineConfig config;
  config.seed = 4;
  config.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  std::string error;
  config.card = pc::ParseBlaster("A220 I7 D1 T4", &error);
  pc::Machine m(config, {.console = &console});
  // Keys are queued before the program starts and fire at machine time. The callbacks run after
  // this lambda has returned, so they hold the key by value and only the machine by reference.
  auto press = [&m](pc::Time at, uint8_t key) {
    m.Schedule(at, [&m, key] { m.keyboard().Press(key); });
    m.Schedule(at + pc::Milliseconds(50), [&m, key] { m.keyboard().Release(key); });
  };
  press(pc::Seconds(11), 0x39);  // Space: the script picture over the balls
  press(pc::Seconds(30), 0x01);  // Esc
  // Times must ascend, since the number of shots taken so far is the index of the next moment.
  const std::vector<std::pair<std::string, pc::Time>> moments = {
      {"the intro's start", pc::Seconds(1)},
      {"the intro", pc::Seconds(3)},
      {"the title", pc::Seconds(8)},
      {"the show", pc::Seconds(14)},
      {"the script picture", pc::Seconds(25)},
      {"the ending", pc::Seconds(30) + pc::Seconds(1)},
      {"the fade's end", pc::Seconds(30) + pc::Seconds(3)}};
  host::xray::Recorder recorder;
  std::vector<std::pair<std::string, Snapshot>> shots;
  m.hooks.frame_shown = [&](const pc::Frame&) {
    // The recorder is told of every frame, not just the chosen ones, because what it reports is
    // built up from one retrace to the next.
    recorder.OnRetrace(m);
    // A moment is taken at the first frame shown at or after its time, and at most one a frame.
    if (shots.size() < moments.size() && m.Now() >= moments[shots.size()].second)
      shots.emplace_back(moments[shots.size()].first, recorder.Take(m));
  };
  try {
    // The program may leave by throwing ProgramExit. Catching it here keeps the shots gathered up
    // to then.
    driver::ProgramMain();
  } catch (const pc::ProgramExit&) {
  }
  // The hook refers to the recorder and the shots, which are destroyed before the machine is, so
  // it is removed first.
  m.hooks = {};
  return shots;
}

TEST(XrayLabels, StayInsideTheirPanelsApartAndOnAPlainGroundThroughARun) {
  const auto shots = RunSnapshots();
  // One of the seven moments may be missing, as when the program exits before the last is reached.
  EXPECT_GE(shots.size(), 6u);
  for (const auto& [moment, s] : shots) ExpectLegible(s, moment);
}

// States that crowd the labels: cursors side by side and at the buffer's ends, the page
// shown also the one drawn, long names and large figures, nothing to show.
TEST(XrayLabels, StayLegibleWhereTheStateCrowdsThem) {
  auto show = [] {
    Snapshot s;
    // The first two regions start at the same offset, so their labels compete for one spot.
    s.regions = {{"PAGE 0", gfx::kPage0Offset, gfx::kPageRows},
                 {"MIRROR BAND", gfx::kPage0Offset, 40},
                 {"PAGE 1", gfx::kPage1Offset, gfx::kPageRows},
                 {"BACKGROUND", gfx::kBackgroundOffset, gfx::kPageRows},
                 {"PICTURE AREA", gfx::kPictureAreaOffset, 59}};
    s.graphics = true;
    s.start_address = gfx::kPage0Start;
    s.line_compare = 399;
    s.scan_doubling = 2;
    s.draw_offset = gfx::kPage0Offset;
    s.lines_per_frame = 527;
    s.raster.assign(527, 2);
    s.registers.display_end_line = 479;
    s.registers.retrace_start_line = 490;
    s.frame_period = pc::Microseconds(16750);
    s.card = true;
    s.have_buffer = true;
    // The halves are not contiguous: the first ends at 31129 and the second starts at 32768,
    // leaving 1639 unused bytes between. The buffer is sized to reach the end of the second,
    // 63897.
    s.half_length = 31129;
    s.second_half = 0x8000;
    s.buffer.assign(0x8000 + 31129, 128);
    s.transfer = true;
    s.mixing_half = 1;
    s.rate = 15873;
    s.stereo = true;
    s.bytes_played = 123456789012ull;
    // Ten digits, as wide as a 32-bit count can get.
    s.irq_counts = {4000000000u, 4000000000u, 0, 0, 0, 0, 0, 4000000000u};
    s.song.loaded = true;
    s.song.title = "a title of twenty ch";
    s.song.orders.assign(40, 127);
    // The last of the 40 orders, counted from 0.
    s.song.position = 39;
    s.song.row = 63;
    s.song.speed = 31;
    for (auto& ch : s.channels) {
      ch.playing = true;
      ch.instrument = 31;
      ch.name = "a sample name of 22 ch";
      ch.period = 113;
      ch.volume = 64;
      ch.effect = 0xE;
      ch.param = 0xFF;
      ch.start = 0xF000;
      ch.end = 0xFFFF;
      ch.position = 0xF800;
      ch.loop_start = 0xF100;
      ch.loop_end = 0xFFFF;
    }
    s.machine = "486dx2-66";
    s.frames = 4000000000u;
    s.ticks = 4000000000u;
    s.mix_chunk = 40000;
    s.frames_per_second = 70.1;
    s.now = pc::Seconds(100000);
    s.group_names = {"other",  "ball maths", "retrace",      "palette",
                     "copies", "text",       "ball drawing", "music"};
    return s;
  };
  struct Case {
    const char* name;
    std::function<void(Snapshot&)> make;
  };
  const Case cases[] = {
      {"the show", [](Snapshot&) {}},
      {"the cursors side by side",
       [](Snapshot& s) {
         // 40 bytes apart in a buffer of 63897, less than a thousandth of its length, so the two
         // marks all but coincide.
         s.dma_address = 15000;
         s.mix_position = 15040;
       }},
      {"the cursors at the buffer's start",
       [](Snapshot& s) {
         s.dma_address = 0;
         s.mix_position = 1;
       }},
      {"the cursors at the buffer's end",
       [](Snapshot& s) {
         // The last byte of the second half: 0x8000 + 31129 would already be past the buffer.
         s.dma_address = 0x8000 + 31128;
         s.mix_position = 0x8000 + 31100;
         s.mixing_half = 2;
       }},
      {"the cursors at the halves' divide",
       [](Snapshot& s) {
         // The last byte of the first half and the first of the second: neighbours in playing
         // order, though 1640 bytes apart in memory.
         s.dma_address = 31128;
         s.mix_position = 0x8000;
       }},
      {"the page shown is the one drawn", [](Snapshot& s) { s.start_address = 0x0C80; }},
      {"page 1 shown, page 0 drawn", [](Snapshot& s) { s.start_address = gfx::kPage1Start; }},
      {"page 0 shown, page 1 drawn", [](Snapshot& s) { s.draw_offset = gfx::kPage1Offset; }},
      {"the split high up", [](Snapshot& s) { s.line_compare = 30; }},
      {"no raster yet", [](Snapshot& s) { s.raster.clear(); }},
      {"the retrace just after the picture",
       [](Snapshot& s) {
         s.registers.retrace_start_line = 480;
         s.registers.display_end_line = 479;
       }},
      {"no card, no module",
       [](Snapshot& s) {
         s.card = false;
         s.have_buffer = false;
         // Only the song is emptied. The channels still say they are playing, with their long
         // names, so the view has to cope with both at once.
         s.song = {};
       }},
      {"text mode", [](Snapshot& s) { s.graphics = false; }},
  };
  for (const Case& c : cases) {
    // Each case alters a fresh state, so no change carries over into the next.
    Snapshot s = show();
    c.make(s);
    ExpectLegible(s, c.name);
  }
}

}  // namespace
