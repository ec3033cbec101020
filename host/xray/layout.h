// Where the X-ray view's panels lie: three columns of panels, each a heading, its plain
// sentence while Explain is on, and its content; a strip along the bottom for a timeline.
// The front ends fit the whole view to their room, or show one panel at a time, by these
// rectangles; the renderer draws each panel from its content's origin.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace host::xray {

// How the view is drawn: the front ends' controls set these.
struct ViewOptions {
  int plane = -1;        // video memory: one plane alone (0-3), or -1: the four interleaved
  bool explain = false;  // a plain sentence under each panel's heading
  bool paused = false;   // the machine held at a retrace
};

enum Panel : int {
  kMemoryPanel,
  kPalettePanel,
  kRegistersPanel,
  kSoundPanel,
  kChannelsPanel,
  kModulePanel,
  kTimingPanel,
  kKeysPanel,
  kPanels,
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool Overlaps(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

struct ViewLayout {
  int width = 0, height = 0;
  std::array<Rect, kPanels> panels{};    // each panel's whole area, its heading included
  std::array<int, kPanels> content_y{};  // where each panel's content starts
  Rect timeline;                         // left free for a timeline of the run
  // The controls drawn in the view, for a pointer: video memory's five views (all four
  // planes, then plane 0 to 3), and Explain.
  std::array<Rect, 5> plane_controls{};
  Rect explain_control;
};

ViewLayout PlanView(const ViewOptions& options);

// Each panel's heading, and the sentence Explain puts under it.
std::string_view PanelHeading(Panel panel);
std::string_view PanelExplanation(Panel panel);

// Words into lines of at most `columns` characters (a longer word stands alone).
std::vector<std::string> WrapText(std::string_view text, int columns);

// Panel sizes the renderer draws to.
inline constexpr int kMemoryPanelWidth = 456;
inline constexpr int kMiddlePanelWidth = 480;
inline constexpr int kRightPanelWidth = 312;
inline constexpr int kMemoryRows = 65536 / 80 + 1;
inline constexpr int kGraphFrames = 120;  // retrace periods in the timing graph

}  // namespace host::xray
