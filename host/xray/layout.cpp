/*
 * Plans where the parts of the view stand, in the view's own pixels before they are fitted to a
 * window. PlanView stacks the panels in three columns, runs the timeline below the longest one,
 * and then places the clickable controls inside the finished panels. Panel heights depend on
 * whether the explanations are shown, so the whole plan is computed from the options at each call
 * and nothing is stored. Texts, heights and widths sit in tables indexed by Panel number, which
 * have to keep the same order.
 */
#include "host/xray/layout.h"

#include <algorithm>

#include "host/xray/label_font.h"

namespace host::xray {

namespace {

constexpr int kMargin = 6;
constexpr int kColumnGap = 8;
constexpr int kPanelGap = 10;
constexpr int kTimelineHeight = 24;

struct PanelText {
  std::string_view heading;
  std::string_view explanation;
};

// In the order of the Panel numbers.
constexpr std::array<PanelText, kPanels> kTexts = {{
    {"VIDEO MEMORY: 4 PLANES OF 64 KB, 80 BYTES A ROW",
     "Video memory as the display reads it: in this unchained mode pixel x of a row lives in "
     "plane x mod 4, so one byte written through the map mask can fill up to four pixels, and "
     "the program draws one page while the CRT controller shows the other."},
    {"PALETTE: THE DAC'S 256 COLOURS",
     "Each pixel's byte is only an index into these 256 colours: the program makes the balls "
     "shine and the bands move by rewriting entries, never the pixels."},
    {"VGA REGISTERS, LIVE",
     "Each register is reached by writing its index to one port and its value to the next: "
     "they choose the planes a write reaches, the page shown and the line where the screen "
     "splits."},
    {"SOUND: THE DMA BUFFER'S TWO HALVES",
     "The DMA controller hands the buffer to the Sound Blaster byte by byte without the "
     "processor, and the card interrupts at each half's end so that the program refills the "
     "half just played."},
    {"CHANNELS: THE LAST 20 MS OF EACH",
     "The module's four voices, each a sample played at its note's speed and volume, mixed "
     "by the processor into the buffer above because the card plays only one sound."},
    {"MODULE: THE PATTERN AS A TRACKER SHOWS IT",
     "The music as a tracker shows it: a row of notes every few ticks of the timer, four "
     "channels across, the patterns played in the order list's order."},
    {"FRAME TIME AGAINST THE RETRACE",
     "To show a new picture at every refresh the program must draw, copy and mix within one "
     "retrace period and waits out the rest; the raster bar shows which routine ran while "
     "the beam drew each scan line."},
    {"THE VIEW",
     "The view only reads the machine: a pause holds the whole PC at a retrace, its sound "
     "included, and the show goes on exactly as it would have."},
}};

// Each panel's content, below its heading and sentence.
constexpr std::array<int, kPanels> kContentHeights = {835, 286, 242, 150, 196, 213, 184, 66};
// Each width has to match the column its panel is stacked in below, since the column positions are
// worked out from the same three constants.
constexpr std::array<int, kPanels> kWidths = {
    kMemoryPanelWidth, kRightPanelWidth,  kRightPanelWidth,  kMiddlePanelWidth,
    kMiddlePanelWidth, kMiddlePanelWidth, kMiddlePanelWidth, kRightPanelWidth};

}  // namespace

// Breaks at spaces, filling each line as far as it goes. At 10 columns "the map mask" becomes "the
// map" and "mask", because 7 + 1 + 4 is 12. Empty text gives no lines.
std::vector<std::string> WrapText(std::string_view text, int columns) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const std::string_view word =
        text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
    at = space == std::string_view::npos ? text.size() : space + 1;
    // Spaces in a row give empty words, which are dropped, so they come out as one.
    if (word.empty()) continue;
    // The test is skipped on an empty line, so a word longer than `columns` gets a line to itself
    // and sticks out rather than being cut.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The view points into a constant table, so it stays valid for the whole run. `panel` is not
// checked and has to be below kPanels.
std::string_view PanelHeading(Panel panel) {
  return kTexts[panel].heading;
}

std::string_view PanelExplanation(Panel panel) {
  return kTexts[panel].explanation;
}

// Depends on the options and the font's measures alone, so equal options give equal plans. Click
// relies on this when it plans again to find what was hit.
ViewLayout PlanView(const ViewOptions& options) {
  ViewLayout l;
  const int columns[3] = {kMargin, kMargin + kMemoryPanelWidth + kColumnGap,
                          kMargin + kMemoryPanelWidth + kMiddlePanelWidth + 2 * kColumnGap};
  struct Stack {
    int column;
    std::array<Panel, 4> panels;
    // Unused places in `panels` are zero and would read as panel number 0, so the loop has to stop
    // at this count.
    int count;
  };
  const Stack stacks[3] = {
      {0, {kMemoryPanel}, 1},
      {1, {kSoundPanel, kChannelsPanel, kModulePanel, kTimingPanel}, 4},
      {2, {kPalettePanel, kRegistersPanel, kKeysPanel}, 3},
  };
  int bottom = 0;
  for (const Stack& stack : stacks) {
    int y = kMargin;
    for (int i = 0; i < stack.count; ++i) {
      const Panel p = stack.panels[i];
      const int width = kWidths[p];
      // The heading's line and 2 pixels. With explanations on, the wrapped lines and 3 more are
      // added: at a line height of 10, three lines make 12 + 33 = 45.
      int head = LineHeight() + 2;
      if (options.explain) {
        head += static_cast<int>(WrapText(kTexts[p].explanation, width / TextAdvance()).size()) *
                    LineHeight() +
                3;
      }
      l.panels[p] = {columns[stack.column], y, width, head + kContentHeights[p]};
      // Content starts below the heading and sentence, so controls placed from here move down with
      // it when explanations are switched on.
      l.content_y[p] = y + head;
      y += l.panels[p].h + kPanelGap;
    }
    // After a column's last panel y is one gap too far, which is taken off again. The contents
    // come to 835 in the first column, 743 plus 30 of gaps in the second and 594 plus 20 in the
    // third; headings and sentences decide the rest.
    bottom = std::max(bottom, y - kPanelGap);
  }
  l.width = columns[2] + kRightPanelWidth + kMargin;
  l.timeline = {kMargin, bottom + kPanelGap, l.width - 2 * kMargin, kTimelineHeight};
  l.height = l.timeline.y + l.timeline.h + kMargin;

  // The memory panel's first line: "PLANES", then ALL, 0, 1, 2, 3.
  const Rect& memory = l.panels[kMemoryPanel];
  // Six letters and a space.
  int x = memory.x + 7 * TextAdvance();
  for (int i = 0; i < 5; ++i) {
    const int w = (i == 0 ? 3 : 1) * TextAdvance() + 6;
    // The index carries meaning: Click takes control i as plane i - 1, so ALL has to come first.
    // At an advance of 6, ALL is 24 wide and a digit 12, with 4 between them, so a click hits at
    // most one.
    l.plane_controls[i] = {x, l.content_y[kMemoryPanel] - 1, w, LineHeight() + 1};
    x += w + 4;
  }
  const Rect& keys = l.panels[kKeysPanel];
  // Sits on the fifth text line of the panel's content, with room for 14 characters and 6 pixels;
  // moving that line in the panel means moving this too.
  l.explain_control = {keys.x, l.content_y[kKeysPanel] + 4 * LineHeight() - 1,
                       14 * TextAdvance() + 6, LineHeight() + 1};
  return l;
}

}  // namespace host::xray
