#include "balls/sprites.h"

#include <array>
#include <cstddef>
#include <utility>

#include "balls/ball_table.h"
#include "balls/sprite_pictures.h"
#include "gfx/modex.h"
#include "pc/memory.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/processor.h"

namespace balls {
namespace {

// ---- The pictures as lists of byte stores, worked out by the compiler. ----

// One store of a plane group: byte offset from the group's base, and the palette index.
struct Store {
  uint16_t offset;
  uint8_t colour;
};

constexpr int Side(int size) {
  return 2 * size - 1;
}
constexpr int FirstDx(int size) {
  return 12 - size;
}
constexpr int FirstDy(int size) {
  return 11 - size;
}

// Calls f(dx, dy, colour) for every cell of a picture, colour 0 for a transparent one;
// returns false when a row does not hold exactly its number of cells or a cell is not a
// full stop or a number.
template <typename F>
constexpr bool ForEachCell(int size, F f) {
  const BallPicture& p = kBallPictures[size];
  for (int r = 0; r < Side(size); ++r) {
    std::string_view row = p.rows[r];
    int cells = 0;
    std::size_t i = 0;
    while (true) {
      while (i < row.size() && row[i] == ' ') ++i;
      if (i == row.size()) break;
      int colour = 0;
      if (row[i] == '.') {
        ++i;
      } else if (row[i] < '0' || row[i] > '9') {
        return false;
      } else {
        while (i < row.size() && row[i] >= '0' && row[i] <= '9')
          colour = colour * 10 + (row[i++] - '0');
      }
      f(FirstDx(size) + cells, FirstDy(size) + r, colour);
      ++cells;
    }
    if (cells != Side(size)) return false;
  }
  return true;
}

// Group g = 1..4 of a ball at column x writes the columns x + g, x + g + 4, ...: those
// with dx = g mod 4, at byte (dx - g) / 4 right of the group's base for any x.
constexpr bool InGroup(int dx, int g) {
  return dx % 4 == g % 4;
}

constexpr std::size_t GroupSize(int size, int g) {
  std::size_t count = 0;
  ForEachCell(size, [&](int dx, int, int colour) {
    if (colour != 0 && InGroup(dx, g)) ++count;
  });
  return count;
}

template <int Size, int G>
constexpr auto MakeGroup() {
  std::array<Store, GroupSize(Size, G)> stores{};
  std::size_t k = 0;
  ForEachCell(Size, [&](int dx, int dy, int colour) {
    if (colour != 0 && InGroup(dx, G)) {
      stores[k++] = {static_cast<uint16_t>(dy * gfx::BytesPerLine + (dx - G) / 4),
                     static_cast<uint8_t>(colour)};
    }
  });
  return stores;
}

template <int Size, int G>
constexpr auto kGroup = MakeGroup<Size, G>();

// The data must be the discs the pictures are meant to be, with the shading indices only.
constexpr bool IsDisc(int size) {
  bool ok = ForEachCell(size, [](int, int, int) {});
  ForEachCell(size, [&](int dx, int dy, int colour) {
    int r2 = (size - 1) * (size - 1) + (size - 1);
    bool inside = (dx - 11) * (dx - 11) + (dy - 10) * (dy - 10) <= r2;
    bool shade = colour == 20 || colour == 41 || (colour >= 21 && colour <= 39 && colour % 2 == 1);
    if (inside != (colour != 0) || (colour != 0 && !shade)) ok = false;
  });
  return ok;
}

constexpr std::size_t PixelCount(int size) {
  return GroupSize(size, 1) + GroupSize(size, 2) + GroupSize(size, 3) + GroupSize(size, 4);
}

static_assert(IsDisc(1) && IsDisc(2) && IsDisc(3) && IsDisc(4) && IsDisc(5) && IsDisc(6) &&
              IsDisc(7) && IsDisc(8));
static_assert(PixelCount(8) == 177 && PixelCount(7) == 137 && PixelCount(6) == 97 &&
              PixelCount(5) == 69 && PixelCount(4) == 37 && PixelCount(3) == 21 &&
              PixelCount(2) == 9 && PixelCount(1) == 1);

// ---- Straight-line drawing: one block of constant-offset byte stores per plane. ----

template <int Size, int G>
inline void StoreGroup(uint16_t page, uint16_t base) {
  // es = page, then one mov es:[di+offset], colour per pixel: the same stores in the same
  // order as the straight-line code, from the table (unrolled, each store's way to the bus
  // made the web build's code several times larger).
  constexpr auto& group = kGroup<Size, G>;
  pc::StoreRun es(page, static_cast<uint32_t>(group.size()));
  for (const auto& pixel : group)
    es.pokeb(static_cast<uint16_t>(base + pixel.offset), pixel.colour);
  es.Flush();
}

template <int Size, int G>
inline void DrawPlane(int16_t x, uint16_t row) {
  pc::outpw(pc::ports::kSequencerIndex,
            static_cast<uint16_t>((1 << ((x + G) & 3)) << 8 | pc::ports::kSeqMapMask));
  StoreGroup<Size, G>(gfx::DrawPage, static_cast<uint16_t>(row + (x + G) / 4));
}

// ---- The same pictures as rows of whole plane words, one set per column phase x mod 4. ----

// The picture's pixel dx, dy at column x lies in byte (x + dx) / 4 of its row, plane
// (x + dx) mod 4: relative to byte x / 4 that is (x mod 4 + dx) / 4. One pass over the
// cells fills a grid of rows and bytes.
struct WordGrid {
  uint32_t planes[24][8];
  uint32_t colours[24][8];
};

template <int Size, int Phase>
constexpr WordGrid MakeGrid() {
  WordGrid grid{};
  ForEachCell(Size, [&](int dx, int dy, int colour) {
    if (colour == 0) return;
    const int b = (Phase + dx) / 4;
    const int shift = 8 * ((Phase + dx) % 4);
    grid.planes[dy][b] |= 0xFFu << shift;
    grid.colours[dy][b] |= static_cast<uint32_t>(colour) << shift;
  });
  return grid;
}

template <int Size, int Phase>
constexpr WordGrid kGrid = MakeGrid<Size, Phase>();

// The grid's rows of the picture, FirstDy(Size) onwards, as whole rows of plane words: the
// first kPlaneRowWords bytes of each row hold every byte the picture reaches.
static_assert((3 + FirstDx(1) + Side(1) - 1) / 4 < pc::Vga::kPlaneRowWords &&
              (3 + FirstDx(8) + Side(8) - 1) / 4 < pc::Vga::kPlaneRowWords);

template <int Size, int Phase>
constexpr auto MakeRows() {
  constexpr const WordGrid& grid = kGrid<Size, Phase>;
  std::array<pc::Vga::PlaneRow, Side(Size)> rows{};
  for (int r = 0; r < Side(Size); ++r) {
    for (uint32_t b = 0; b < pc::Vga::kPlaneRowWords; ++b) {
      rows[r].planes[b] = grid.planes[FirstDy(Size) + r][b];
      rows[r].colours[b] = grid.colours[FirstDy(Size) + r][b];
    }
  }
  return rows;
}

template <int Size, int Phase>
constexpr auto kRows = MakeRows<Size, Phase>();

template <int Size, int Phase>
constexpr bool SamePixels() {
  std::size_t bytes = 0;
  for (const pc::Vga::PlaneRow& row : kRows<Size, Phase>)
    for (uint32_t planes : row.planes)
      for (int p = 0; p < 4; ++p) bytes += (planes >> (8 * p)) & 1;
  return bytes == PixelCount(Size);
}
static_assert(SamePixels<8, 0>() && SamePixels<8, 3>() && SamePixels<5, 1>() && SamePixels<1, 2>());

template <int Size, int Phase>
bool DrawWords(int16_t x, uint16_t row) {
  constexpr auto& rows = kRows<Size, Phase>;
  constexpr auto kPixels = static_cast<uint32_t>(PixelCount(Size));
  // Four outpw, one per plane group, and a byte store per pixel; plane x mod 4 selected last.
  return pc::DrawPlaneRows(gfx::DrawPage,
                           static_cast<uint16_t>(row + x / 4 + FirstDy(Size) * gfx::BytesPerLine),
                           gfx::BytesPerLine, rows.data(), static_cast<uint32_t>(rows.size()), 4,
                           kPixels, static_cast<uint8_t>(1 << Phase));
}

// Processor cycles (docs/processor_time.md): per ball the loop, its three loads, the bounds
// tests and the size; per picture the four plane masks and bases; per pixel its colour
// loaded (the store itself is the bus's time).
constexpr pc::Cycles kBallLoop = {70, 30};
constexpr pc::Cycles kBallPicture = {60, 25};
constexpr pc::Cycles kBallPixel = {2, 1};

template <int Size>
void DrawSized(int16_t x, int16_t y) {
  constexpr auto kPixels = static_cast<uint32_t>(PixelCount(Size));
  pc::Charge(kBallPicture + kBallPixel * kPixels);
  auto row = static_cast<uint16_t>(y * gfx::BytesPerLine);
  // The whole picture at once when nothing can come between its stores.
  constexpr bool (*kByPhase[4])(int16_t, uint16_t) = {DrawWords<Size, 0>, DrawWords<Size, 1>,
                                                      DrawWords<Size, 2>, DrawWords<Size, 3>};
  if (kByPhase[x & 3](x, row)) return;
  DrawPlane<Size, 1>(x, row);
  DrawPlane<Size, 2>(x, row);
  DrawPlane<Size, 3>(x, row);
  DrawPlane<Size, 4>(x, row);  // leaves plane x mod 4 selected
}

// Indexed by size.
constexpr void (*kDrawSized[9])(int16_t, int16_t) = {
    nullptr,      DrawSized<1>, DrawSized<2>, DrawSized<3>, DrawSized<4>,
    DrawSized<5>, DrawSized<6>, DrawSized<7>, DrawSized<8>,
};

// The same pictures for a frame's balls drawn in one go: each size's rows at each phase.
struct SizedPicture {
  const pc::Vga::PlaneRow* rows = nullptr;
  uint32_t count = 0;
  uint32_t pixels = 0;
  uint16_t first_row = 0;  // FirstDy, in bytes
};
template <int Size>
constexpr std::array<SizedPicture, 4> PhasesOf() {
  constexpr auto kCount = static_cast<uint32_t>(Side(Size));
  constexpr auto kPixels = static_cast<uint32_t>(PixelCount(Size));
  constexpr auto kFirst = static_cast<uint16_t>(FirstDy(Size) * gfx::BytesPerLine);
  return {{{kRows<Size, 0>.data(), kCount, kPixels, kFirst},
           {kRows<Size, 1>.data(), kCount, kPixels, kFirst},
           {kRows<Size, 2>.data(), kCount, kPixels, kFirst},
           {kRows<Size, 3>.data(), kCount, kPixels, kFirst}}};
}
constexpr std::array<std::array<SizedPicture, 4>, 9> kPictures = {{{},
                                                                   PhasesOf<1>(),
                                                                   PhasesOf<2>(),
                                                                   PhasesOf<3>(),
                                                                   PhasesOf<4>(),
                                                                   PhasesOf<5>(),
                                                                   PhasesOf<6>(),
                                                                   PhasesOf<7>(),
                                                                   PhasesOf<8>()}};

bool Accepted(int16_t x, int16_t y) {
  // The accepted positions keep every picture inside columns 4..318 and page rows 43..257.
  return y <= 240 && y >= 40 && x >= 0 && x <= 300;
}

}  // namespace

int SizeForDepth(int16_t d) {
  int size = 7 - (d >> 7);
  if (size >= 8) return 8;
  return size >= 1 ? size : 0;
}

void DrawBall(int16_t x, int16_t y, int16_t d) {
  if (!Accepted(x, y)) return;
  if (int size = SizeForDepth(d)) kDrawSized[size](x, y);
}

void DrawBalls() {
  // The balls DrawBall would draw, in its order, as pictures for the bus to take in runs
  // where nothing can come between them; the one that ends a run is drawn on its own.
  struct Placed {
    int16_t x, y;
    int size;
  };
  std::array<pc::PlanePicture, MaxBalls> pictures;
  std::array<Placed, MaxBalls> placed;
  uint32_t n = 0;
  for (int16_t i = BallCount; i >= 1; --i) {
    const int16_t j = DrawOrder[i];
    const int16_t x = ScreenX[j];
    const auto y = static_cast<int16_t>(ScreenY[j] + 40);
    if (!Accepted(x, y)) continue;
    const int size = SizeForDepth(Depth[j]);
    if (size == 0) continue;
    const SizedPicture& p = kPictures[size][x & 3];
    const auto row = static_cast<uint16_t>(y * gfx::BytesPerLine);
    pictures[n] = {kBallPicture + kBallPixel * p.pixels,
                   static_cast<uint16_t>(row + x / 4 + p.first_row),
                   p.rows,
                   p.count,
                   4,
                   p.pixels,
                   static_cast<uint8_t>(1 << (x & 3))};
    placed[n++] = {x, y, size};
  }
  for (uint32_t k = 0; k < n;) {
    k += pc::DrawPlanePictures(gfx::DrawPage, gfx::BytesPerLine, pictures.data() + k, n - k);
    if (k < n) {
      kDrawSized[placed[k].size](placed[k].x, placed[k].y);
      ++k;
    }
  }
  pc::Charge(kBallLoop, static_cast<uint32_t>(BallCount > 0 ? BallCount : 0));
}

}  // namespace balls
