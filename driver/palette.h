// The in-memory copy of the VGA palette, the fade-in goal, the colour ramps and the palette
// effects of the show. The DAC is written only from ShadowPalette.
#pragma once
#include <cstdint>

namespace driver {

// 256 entries of (red, green, blue), 6-bit DAC values 0..63.
extern uint8_t ShadowPalette[256][3];
// The goal of the background fade-in; only entries 190..250 are used.
extern uint8_t TargetPalette[256][3];

// The ranges of entries that the palette effects move. The four ramps rotate every palette
// step (red and blue down, yellow and green up); the others are uploaded while a fade runs.
struct PaletteRange {
  uint8_t first, last;
};
inline constexpr PaletteRange kRedRamp = {101, 119};
inline constexpr PaletteRange kYellowRamp = {121, 139};
inline constexpr PaletteRange kBlueRamp = {141, 160};
inline constexpr PaletteRange kGreenRamp = {161, 180};
inline constexpr PaletteRange kBallColours = {10, 41};  // outlines, greys and the ball ramp
inline constexpr PaletteRange kLogoGreys = {42, 70};
inline constexpr PaletteRange kBackgroundBands = {190, 250};  // faded in by the intro

// Mode 1 moves every colour of first..last one index down (the lowest wraps to the top),
// mode 0 one index up, any other mode leaves them. Then uploads first..last from
// ShadowPalette in one burst. Needs first <= last; no retrace wait inside.
void RotatePalette(uint8_t first, uint8_t last, uint8_t mode);

// Clamps to 0..63; the shadow entry becomes black, the target entry the colour. No DAC write.
void SetTargetEntry(int16_t index, int16_t red, int16_t green, int16_t blue);

// Clamps to 0..63, stores in ShadowPalette and writes the DAC entry at once.
void SetPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue);

// The set-up build: fixed colours, the ball ramp, the grey logo levels, the four cycling
// ramps, and the background's fade-in goal (its shadow entries black).
void BuildPalette();

// Raises the background entries 190..250 one step per retrace until they reach their
// targets, uploading each pass. Returns the number of passes (61 for the blue ramp 0..60).
int FadeInBackground();

// The frame loop's palette step (the caller tests and clears PaletteTicks): the four ramp
// rotations and, while the ending runs, the uploads that carry the fade to the screen.
void PaletteStep(bool ending_active);

// One pass of the ending's fade: lowers every non-zero byte of entries 1..255. Returns
// whether any was above 0 (false: the fade is complete). Entry 0 stays as it is.
bool FadeOutPass();

// Load-time values of the palette variables.
void ResetPaletteState();

}  // namespace driver
