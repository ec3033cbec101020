// glyphart: draws the program's glyph artwork and writes it as the checked-in data files,
// a preview of it, the program's icon and the host's bitmap fonts. Run by hand after
// changing the artwork; the program's build never runs it.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_writer.h"
#include "font_art.h"
#include "icon.h"
#include "pictures.h"
#include "preview.h"
#include "text_fonts.h"
#include "vecballs/version.h"

namespace {

const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const kScriptFont = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";
const char* const kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

constexpr const char* kUsage =
    "usage: glyphart [--out DIR] [--preview FILE.png] [--scale N] [--rows FIRST COUNT]\n"
    "                [--steps N] [--icon SIZE:FILE.png]... [--text-fonts DIR]\n"
    "Draws the title logo, the font and the script picture.\n"
    "  --out DIR            write them as DIR/title_glyph_set.cpp and DIR/font_glyph_set.cpp\n"
    "  --preview FILE.png   a picture of them in the show's colours\n"
    "  --scale N            the preview enlarged N times (1 to 16, default 3)\n"
    "  --rows FIRST COUNT   only COUNT rows of the preview from row FIRST\n"
    "  --steps N            the colour ramps rotated N palette steps in the preview\n"
    "  --icon SIZE:FILE.png the program's icon, a shaded ball, SIZE pixels square (8 to 1024)\n"
    "  --text-fonts DIR     the host's bitmap fonts (text screen, labels) as DIR/console_font.cpp\n"
    "                       and DIR/label_font.cpp\n"
    "  --help               this text\n"
    "  --version            the version\n"
    "Exit status: 0 done; 1 a font or a file failed; 2 a bad command line.\n";

struct Icon {
  int size = 0;
  std::string file;
};

std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

int Usage(const std::string& error) {
  std::fprintf(stderr, "glyphart: %s (see glyphart --help)\n", error.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, preview, text_fonts_dir;
  int scale = 3, first_row = 0, rows = 1000, steps = 0;
  std::vector<Icon> icons;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The values an option takes; an option never takes another option as its value.
    auto values = [&](size_t count, std::vector<std::string>* into) {
      if (i + count >= args.size()) return false;
      for (size_t k = 1; k <= count; ++k) {
        if (args[i + k].starts_with("--")) return false;
        into->push_back(args[i + k]);
      }
      i += count;
      return true;
    };
    std::vector<std::string> v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("glyphart " VECBALLS_VERSION);
      return 0;
    } else if (arg == "--text-fonts") {
      if (!values(1, &v) || v[0].empty()) return Usage(arg + " needs a folder name");
      text_fonts_dir = v[0];
    } else if (arg == "--out" || arg == "--preview") {
      if (!values(1, &v) || v[0].empty()) return Usage(arg + " needs a file or folder name");
      (arg == "--out" ? out_dir : preview) = v[0];
    } else if (arg == "--scale") {
      std::optional<int> n;
      if (!values(1, &v) || !(n = Number(v[0], 1, 16))) {
        return Usage("--scale wants a whole number from 1 to 16");
      }
      scale = *n;
    } else if (arg == "--rows") {
      std::optional<int> a, b;
      if (!values(2, &v) || !(a = Number(v[0], 0, 100000)) || !(b = Number(v[1], 1, 100000))) {
        return Usage("--rows wants a first row and a row count");
      }
      first_row = *a;
      rows = *b;
    } else if (arg == "--steps") {
      std::optional<int> n;
      if (!values(1, &v) || !(n = Number(v[0], 0, 1000000))) {
        return Usage("--steps wants a whole number of palette steps");
      }
      steps = *n;
    } else if (arg == "--icon") {
      const size_t colon = i + 1 < args.size() ? args[i + 1].find(':') : std::string::npos;
      std::optional<int> n;
      if (!values(1, &v) || colon == std::string::npos ||
          !(n = Number(std::string_view(v[0]).substr(0, colon), 8, 1024)) ||
          colon + 1 == v[0].size()) {
        return Usage("--icon wants SIZE:FILE.png, SIZE from 8 to 1024");
      }
      icons.push_back({*n, v[0].substr(colon + 1)});
    } else if (arg.starts_with("-")) {
      return Usage("unknown option " + arg);
    } else {
      return Usage("unexpected argument \"" + arg + "\"");
    }
  }
  using namespace glyphart;
  for (const Icon& icon : icons) WriteBallIcon(icon.file, icon.size);
  if (!text_fonts_dir.empty()) WriteTextFonts(text_fonts_dir, kTextFont);
  if (out_dir.empty() && preview.empty()) return 0;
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
