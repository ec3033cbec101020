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
#include "host/launch/option_table.h"
#include "host/process/standard_descriptors.h"
#include "icon.h"
#include "pictures.h"
#include "preview.h"
#include "text_fonts.h"

namespace {

// Both paths are opened only when glyph data or a preview is asked for; a run with just --icon or
// --text-fonts never uses them.
const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const kScriptFont = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";

// One --icon request. The option handler stores it only once the size has passed its 8 to 1024
// check and the file name is not empty.
struct Icon {
  int size = 0;
  std::string file;
};

// The whole text must be one decimal number. from_chars skips no blanks and takes no plus sign, so
// " 3" and "+3" are refused; "3x" stops before the end, and an overflowing number sets ec.
std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// An empty string means that output was not asked for; main tests for this, so these three need no
// separate flags.
struct Options : host::InfoRequests {
  std::string out_dir, preview, text_fonts_dir;
  int scale = 3, first_row = 0, rows = 1000, steps = 0;
  std::vector<Icon> icons;
};

// An option with a name for its value, which is never empty nor another option.
host::Option Named(const std::string& name, const std::string& value, const std::string& help,
                   std::string* into, const std::string& wants, host::Completion completion) {
  // The handler outlives this call, so it copies name and wants; into stays a bare pointer, and
  // its target must live until parsing ends.
  return {name,
          0,
          value,
          help,
          [name, into, wants](const std::string& v) {
            // Without the second test, "--out --preview x.png" would take "--preview" as the
            // folder.
            if (v.empty() || v.starts_with("--")) return "--" + name + " needs " + wants;
            *into = v;
            return std::string();
          },
          completion};
}

host::Option Whole(const std::string& name, const std::string& help, int* into, int low, int high,
                   const std::string& wants) {
  // The target is written only after the check, so a refused value leaves the default in place.
  return {name, 0, "N", help, [=](const std::string& v) {
            const std::optional<int> n = Number(v, low, high);
            if (!n) return "--" + name + " wants " + wants;
            *into = *n;
            return std::string();
          }};
}

// The handlers in the returned table write through o, so the Options must outlive the table.
host::CommandLine Table(Options* o) {
  using host::Completion;
  host::CommandLine line;
  line.program = "glyphart";
  line.usage =
      "glyphart [--out DIR] [--preview FILE.png] [--scale N] [--rows FIRST:COUNT]\n"
      "                [--steps N] [--icon SIZE:FILE.png]... [--text-fonts DIR]";
  line.summary = "Draws the title logo, the font and the script picture.";
  line.options = {
      Named("out", "DIR", "write them as DIR/title_glyph_set.cpp and DIR/font_glyph_set.cpp",
            &o->out_dir, "a folder name", Completion::kDirectory),
      Named("preview", "FILE.png", "a picture of them in the show's colours", &o->preview,
            "a file name", Completion::kFile),
      Whole("scale", "the preview enlarged N times (1 to 16, default 3)", &o->scale, 1, 16,
            "a whole number from 1 to 16"),
      {"rows", 0, "FIRST:COUNT", "only COUNT rows of the preview from row FIRST",
       [o](const std::string& v) {
         // "40:20" splits at index 2 into first row 40 and count 20. The count is parsed only if
         // the first row was valid, so testing count alone covers a missing colon and both
         // numbers.
         const size_t colon = v.find(':');
         const std::optional<int> first =
             colon == std::string::npos ? std::nullopt : Number(v.substr(0, colon), 0, 100000);
         const std::optional<int> count =
             first ? Number(v.substr(colon + 1), 1, 100000) : std::nullopt;
         if (!count) return std::string("--rows wants FIRST:COUNT, a first row and a row count");
         o->first_row = *first;
         o->rows = *count;
         return std::string();
       }},
      Whole("steps", "the colour ramps rotated N palette steps in the preview", &o->steps, 0,
            1000000, "a whole number of palette steps"),
      {"icon", 0, "SIZE:FILE.png",
       "the program's icon, a shaded ball, SIZE pixels square (8 to 1024)",
       [o](const std::string& v) {
         // Only the first colon splits, so "48:a:b.png" gives size 48 and file "a:b.png".
         const size_t colon = v.find(':');
         const std::optional<int> n =
             colon == std::string::npos ? std::nullopt : Number(v.substr(0, colon), 8, 1024);
         // Without a colon n is empty, and the || then skips the sum on npos.
         if (!n || colon + 1 == v.size()) {
           return std::string("--icon wants SIZE:FILE.png, SIZE from 8 to 1024");
         }
         // Appending lets the option repeat, with icons written in the order given.
         o->icons.push_back({*n, v.substr(colon + 1)});
         return std::string();
       }},
      Named("text-fonts", "DIR",
            "the host's bitmap fonts (text screen, labels) as DIR/console_font.cpp\nand "
            "DIR/label_font.cpp",
            &o->text_fonts_dir, "a folder name", Completion::kDirectory),
  };
  for (host::Option& info : host::InfoOptions(o)) line.options.push_back(std::move(info));
  line.epilogue = "Exit status: 0 done; 1 a font or a file failed; 2 a bad command line.\n";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenStandardDescriptors();
  Options options;
  // Parsing fills options through the table's pointers; a returned status ends the run before
  // anything is drawn.
  if (std::optional<int> status = host::ReadCommandLine(Table(&options), argc, argv, options)) {
    return *status;
  }
  const Options& o = options;
  using namespace glyphart;
  for (const Icon& icon : o.icons) WriteBallIcon(icon.file, icon.size);
  if (!o.text_fonts_dir.empty()) WriteTextFonts(o.text_fonts_dir);
  // With no options at all the run also ends here, with status 0 and nothing written.
  if (o.out_dir.empty() && o.preview.empty()) return 0;
  const Picture title = MakeTitleLogo(kTitleFont);
  std::vector<Picture> font = MakeFontGlyphs();
  // The script picture is glyph 81 and must follow glyphs 3 to 80, since WritePreview expects them
  // in order.
  font.push_back(MakeScriptPicture(kScriptFont));
  if (!o.out_dir.empty()) {
    WriteGlyphSet(o.out_dir + "/title_glyph_set.cpp", "TitleGlyphSet", {title},
                  "DejaVu Sans Condensed Bold");
    WriteGlyphSet(o.out_dir + "/font_glyph_set.cpp", "FontGlyphSet", font,
                  "hand-drawn font, Kaushan Script for the script picture");
  }
  // The preview uses the same pictures as the data files, so it can be made without --out.
  if (!o.preview.empty())
    WritePreview(o.preview, title, font, o.scale, o.first_row, o.rows, o.steps);
  return 0;
}
