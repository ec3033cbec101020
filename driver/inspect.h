// What a view of the running show reads of the driver's state, and the routine groups it
// reports the frame's time by. Reading changes nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "driver/palette.h"

namespace driver {

// The frame's routine groups, as pc::EnterChargeGroup numbers them.
enum TimeGroup : int {
  kTimeOther = 0,  // set-up, the intro, the frame's own steps and the ending
  kTimeBallMaths,  // formations, spins, rotation and the sort
  kTimeRetrace,    // waiting for the vertical retrace
  kTimePalette,    // ramp rotations and fades
  kTimeCopies,     // background restore, script picture, mirror band
  kTimeText,       // the typed line
  kTimeBallDraw,   // drawing the balls
  kTimeMusic,      // mixing and the sequencer
  kTimeGroups,
};
std::string_view TimeGroupName(int group);

struct NamedPaletteRange {
  PaletteRange range;
  std::string_view name;
  bool rotates;  // every palette step; the others only while a fade runs
};
inline constexpr std::array kPaletteRanges = {
    NamedPaletteRange{kBallColours, "balls", false},
    NamedPaletteRange{kLogoGreys, "logo", false},
    NamedPaletteRange{kRedRamp, "red", true},
    NamedPaletteRange{kYellowRamp, "yellow", true},
    NamedPaletteRange{kBlueRamp, "blue", true},
    NamedPaletteRange{kGreenRamp, "green", true},
    NamedPaletteRange{kBackgroundBands, "bands", false},
};

struct ShowFigures {
  uint32_t frames = 0;                    // FrameCount
  uint32_t ticks = 0;                     // TickCount
  uint16_t draw_page = 0;                 // DrawPage, a segment
  bool ending = false;                    // EndingActive
  double frames_per_second = 0;           // as the program would measure it now; 0 before a tick
  double measured_frames_per_second = 0;  // FramesPerSecond: measured once, as the ending starts
  bool music = false;                     // MusicEnabled: the dialogue asked for it
  int sound_irq = 0;                      // SoundIrq: the interrupt line answered
  // The formation of balls built last, 1-3 (the word, the area code, the subscriber number;
  // from NextFormation), or 0 before the first.
  int formation = 0;
};
ShowFigures InspectShow();

}  // namespace driver
