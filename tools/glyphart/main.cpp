// glyphart: draws the program's glyph artwork and writes it as the checked-in data files.
//   glyphart [--out DIR] [--preview FILE.png] [--scale N] [--rows FIRST COUNT] [--steps N]
// Run by hand after changing the artwork; the program's build never runs it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data_writer.h"
#include "font_art.h"
#include "pictures.h"
#include "preview.h"

namespace {

const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const kScriptFont = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, preview;
  int scale = 3, first_row = 0, rows = 1000, steps = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (arg == "--preview" && i + 1 < argc) {
      preview = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (arg == "--rows" && i + 2 < argc) {
      first_row = std::atoi(argv[++i]);
      rows = std::atoi(argv[++i]);
    } else if (arg == "--steps" && i + 1 < argc) {
      steps = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: glyphart [--out DIR] [--preview FILE.png] [--scale N]"
                   " [--rows FIRST COUNT] [--steps N]\n");
      return 2;
    }
  }
  using namespace glyphart;
  const Picture title = MakeTitleLogo(kTitleFont);
  std::vector<Picture> font = MakeFontGlyphs();
  font.push_back(MakeScriptPicture(kScriptFont));
  if (!out_dir.empty()) {
    WriteGlyphSet(out_dir + "/title_glyph_set.cpp", "TitleGlyphSet", {title},
                  "DejaVu Sans Condensed Bold");
    WriteGlyphSet(out_dir + "/font_glyph_set.cpp", "FontGlyphSet", font,
                  "hand-drawn font, Kaushan Script for the script picture");
  }
  if (!preview.empty()) WritePreview(preview, title, font, scale, first_row, rows, steps);
  return 0;
}
