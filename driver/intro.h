// Before the show: the background, the title logo and the screen layout, the fade-in and the
// roll of the logo up from the bottom edge.
#pragma once

namespace driver {

void DrawBackgroundBands();
void RollTitleLogo();
void RunIntro();

}  // namespace driver
