// The headless front end's command line (the web page takes the same one).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/shot_schedule.h"
#include "host/input/scripted_key.h"
#include "host/launch/option_table.h"
#include "host/launch/settings.h"
#include "host/launch/values.h"
#include "host/run/run_core.h"
#include "pc/clock.h"

namespace host {

struct HeadlessOptions : Settings, InfoRequests {
  std::vector<ScriptedKey> keys;
  std::vector<ScheduledShot> shots;
  std::string shots_dir;             // empty: no frame series
  std::vector<ScheduledShot> xrays;  // the X-ray view at these moments
  std::string xray_dir;              // empty: no X-ray series
  int xray_plane = -1;               // the view's video memory: one plane, -1 all four
  bool xray_explain = false;         // the view with a sentence beside each panel
  std::string wav;                   // empty: no sound capture
  std::string video;                 // empty: no video
  std::string replay;                // empty: the run from the options, else this recording
  std::string record;                // empty: no recording of the run
  std::optional<pc::Time> open_at;   // the page's: go to this moment, then wait there
  std::vector<Seek> seeks;           // made in turn
  pc::Time limit = pc::Seconds(1800);
  bool stats = false;  // print the frame and retrace figures at the end
  bool hash = false;   // a fingerprint line per frame and one for the sound
};

using HeadlessParse = ParsedCommandLine<HeadlessOptions>;

// The table, its setters writing into *options.
CommandLine HeadlessCommandLine(HeadlessOptions* options);
// argv without the program name.
inline HeadlessParse ParseHeadlessArgs(const std::vector<std::string>& argv) {
  return ParseWith(HeadlessCommandLine, argv);
}

}  // namespace host
