#include "host/xray/label_font.h"

#include <array>

#include "host/xray/picture.h"

namespace host::xray {

namespace {

// Three by five pixels a character: five rows, each an octal digit whose bits are the
// columns, 4 the left one. Small letters are drawn as capitals.
struct Glyph {
  char c;
  const char* rows;
};
constexpr std::array kGlyphs = {
    Glyph{'0', "75557"}, Glyph{'1', "26227"}, Glyph{'2', "71747"},  Glyph{'3', "71317"},
    Glyph{'4', "55711"}, Glyph{'5', "74717"}, Glyph{'6', "74757"},  Glyph{'7', "71122"},
    Glyph{'8', "75757"}, Glyph{'9', "75717"}, Glyph{'A', "25755"},  Glyph{'B', "65656"},
    Glyph{'C', "34443"}, Glyph{'D', "65556"}, Glyph{'E', "74647"},  Glyph{'F', "74644"},
    Glyph{'G', "34553"}, Glyph{'H', "55755"}, Glyph{'I', "72227"},  Glyph{'J', "11152"},
    Glyph{'K', "55655"}, Glyph{'L', "44447"}, Glyph{'M', "57755"},  Glyph{'N', "65555"},
    Glyph{'O', "25552"}, Glyph{'P', "65644"}, Glyph{'Q', "25563"},  Glyph{'R', "65655"},
    Glyph{'S', "34216"}, Glyph{'T', "72222"}, Glyph{'U', "55557"},  Glyph{'V', "55552"},
    Glyph{'W', "55775"}, Glyph{'X', "55255"}, Glyph{'Y', "55222"},  Glyph{'Z', "71247"},
    Glyph{'-', "00700"}, Glyph{'.', "00002"}, Glyph{':', "02020"},  Glyph{'/', "11244"},
    Glyph{'%', "51245"}, Glyph{'(', "24442"}, Glyph{')', "21112"},  Glyph{'+', "02720"},
    Glyph{'=', "07070"}, Glyph{'#', "57575"}, Glyph{'>', "42124"},  Glyph{'<', "12421"},
    Glyph{'_', "00007"}, Glyph{',', "00024"}, Glyph{'\'', "22000"}, Glyph{'!', "22202"},
    Glyph{'?', "71202"}, Glyph{'[', "64446"}, Glyph{']', "31113"},  Glyph{'*', "05250"},
    Glyph{'|', "22222"}, Glyph{'"', "55000"},
};
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;

const char* RowsOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return g.rows;
  }
  return nullptr;  // a blank, as for a space
}

}  // namespace

int TextAdvance() {
  return kGlyphWidth + 1;
}

int LineHeight() {
  return kGlyphHeight + 2;
}

int TextWidth(std::string_view text) {
  return static_cast<int>(text.size()) * TextAdvance();
}

int DrawText(Picture& picture, int x, int y, std::string_view text, uint32_t colour) {
  for (char c : text) {
    if (const char* rows = RowsOf(c)) {
      for (int r = 0; r < kGlyphHeight; ++r) {
        const int bits = rows[r] - '0';
        for (int col = 0; col < kGlyphWidth; ++col) {
          if (bits & (4 >> col)) picture.Set(x + col, y + r, colour);
        }
      }
    }
    x += TextAdvance();
  }
  return x;
}

}  // namespace host::xray
