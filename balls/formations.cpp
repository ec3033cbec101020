#include "balls/formations.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "balls/ball_table.h"
#include "balls/formation_glyphs.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/processor.h"

namespace balls {

void (*NextFormation)() = BuildFormation1;
int16_t FormationStep = 0;
int16_t FormationHold = 0;

namespace {

// Processor cycles (docs/processor_time.md): per ball its three stores and two scalings in
// floating point (emulated in software on a 386); per build the ramp's 22 entries; per
// frame the life-cycle step.
constexpr pc::Cycles kBuildBall = {3100, 330};
constexpr pc::Cycles kBuildRamp = {2000, 800};
constexpr pc::Cycles kAdvance = {30, 12};

struct PlacedGlyph {
  const BallGlyph* glyph;
  int16_t left;
};

// Entry 20 + i = (base + step x i) per component for i = 0..20; entry 41 the highlight.
struct ColourRamp {
  int16_t red_base, red_step, green_base, green_step, blue_base, blue_step;
  int16_t highlight[3];
};

constexpr ColourRamp kRamp1 = {10, 4, 0, 3, -10, 2, {60, 60, 60}};
constexpr ColourRamp kRamp2 = {0, 4, -150, 10, -150, 10, {60, 50, 50}};
constexpr ColourRamp kRamp3 = {-170, 10, 0, 3, -170, 10, {50, 60, 50}};

// Adds a glyph's balls after the n already loaded.
void Append(int16_t& n, const BallGlyph& glyph, int16_t left) {
  for (GlyphBall b : glyph.balls) {
    ++n;
    BallX[n] = static_cast<int16_t>(left + b.dx);
    BallY[n] = b.y;
    BallZ[n] = 200;
  }
}

// Each digit stands 80 units right of the previous digit's right edge.
void AppendDigits(int16_t& n, std::string_view digits) {
  int16_t left = 100;
  for (char d : digits) {
    const BallGlyph& glyph = DigitGlyph(d);
    Append(n, glyph, left);
    left = static_cast<int16_t>(left + glyph.width + 80);
  }
}

int16_t ScaleByEightFifths(int16_t v) {
  return static_cast<int16_t>(std::lround(v * 8 / 5.0));
}

void SetRamp(const ColourRamp& ramp) {
  gfx::WaitRetrace();
  for (int16_t i = 0; i <= 20; ++i) {
    driver::SetPaletteEntry(static_cast<int16_t>(20 + i),
                            static_cast<int16_t>(ramp.red_base + ramp.red_step * i),
                            static_cast<int16_t>(ramp.green_base + ramp.green_step * i),
                            static_cast<int16_t>(ramp.blue_base + ramp.blue_step * i));
  }
  driver::SetPaletteEntry(41, ramp.highlight[0], ramp.highlight[1], ramp.highlight[2]);
}

// The steps every builder shares once its ball list is in the table.
void FinishFormation(int16_t n, void (*next)(), const ColourRamp& ramp) {
  BallCount = n;
  for (int16_t k = 1; k <= n; ++k) {
    BallX[k] = ScaleByEightFifths(BallX[k]);
    BallY[k] = ScaleByEightFifths(BallY[k]);
    VelX[k] = VelY[k] = VelZ[k] = 0;
  }
  // The last ball of the list decides, whether or not it is the rightmost.
  CentreX = static_cast<int16_t>(n > 0 ? BallX[n] / 2 : 0);
  ScreenOffsetX = static_cast<int16_t>(150 - CentreX / 8);
  NextFormation = next;
  FormationStep = -1;
  FormationHold = 1000;
  pc::Charge(kBuildRamp + kBuildBall * static_cast<uint32_t>(n > 0 ? n : 0));
  SetRamp(ramp);
}

}  // namespace

void BuildFormation1() {
  int16_t n = 0;
  for (PlacedGlyph g :
       {PlacedGlyph{&kGlyphT, 100}, PlacedGlyph{&kGlyphI, 260}, PlacedGlyph{&kGlyphS, 320},
        PlacedGlyph{&kGlyphN, 460}, PlacedGlyph{&kGlyphA, 640}}) {
    Append(n, *g.glyph, g.left);
  }
  if (driver::FastMachine) {
    for (PlacedGlyph g :
         {PlacedGlyph{&kGlyphN, 820}, PlacedGlyph{&kGlyphI, 1000}, PlacedGlyph{&kGlyphA, 1060}}) {
      Append(n, *g.glyph, g.left);
    }
  }
  FinishFormation(n, BuildFormation2, kRamp1);
}

void BuildFormation2() {
  int16_t n = 0;
  AppendDigits(n, kAreaCode);
  FinishFormation(n, BuildFormation3, kRamp2);
}

void BuildFormation3() {
  int16_t n = 0;
  AppendDigits(n, kSubscriberNumber);
  FinishFormation(n, BuildFormation1, kRamp3);
}

void AdvanceFormation() {
  pc::Charge(kAdvance);
  if (FormationStep != 0) {
    ScreenOffsetY = static_cast<int16_t>(ScreenOffsetY + FormationStep);
    if (ScreenOffsetY < 116) FormationStep = 0;
    if (ScreenOffsetY > 300) {
      NextFormation();
      AngleX = AngleY = AngleZ = 0;
      ScreenOffsetY = 200;
      SpinTimeX = SpinTimeY = SpinTimeZ = 2;
      SpinX = SpinY = SpinZ = 0;
      PageRect[1] = PageRect[2] = kFullScreen;
    }
  } else {
    --FormationHold;
    if (FormationHold < 0) FormationStep = 1;
  }
}

}  // namespace balls
