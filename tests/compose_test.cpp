// The generated music module: its file format, what the demo's player can play, its length,
// and that its sustained sounds stay below the 8000 Hz mixer's Nyquist limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <vector>

#include "tools/compose/module.h"
#include "tools/compose/score.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Composed once, on the first call, and then shared by the tests.
const Bytes& ModuleBytes() {
  static const Bytes bytes = compose::WriteModule(compose::ComposeModule());
  return bytes;
}

// Words are stored high byte first. at() throws on an offset past the end, which fails the test
// instead of reading stray memory.
unsigned Word(const Bytes& b, size_t at) {
  return (b.at(at) << 8) | b.at(at + 1);
}

struct Record {
  unsigned length, volume, repeat_start, repeat_length;  // bytes
};

// k runs from 1 to 31: the records follow the 20-byte title and take 30 bytes each, so the last
// one ends at 950. Lengths and repeat values are stored in 2-byte words and doubled here.
Record InstrumentRecord(const Bytes& b, int k) {
  const size_t r = 20 + 30 * static_cast<size_t>(k - 1);
  return {2 * Word(b, r + 22), b.at(r + 25), 2 * Word(b, r + 26), 2 * Word(b, r + 28)};
}

// The pattern count is not stored as such; it is the highest number among the 128 order entries
// plus 1.
size_t PatternCount(const Bytes& b) {
  unsigned highest = 0;
  for (size_t i = 0; i < 128; ++i) highest = std::max<unsigned>(highest, b.at(952 + i));
  return highest + 1;
}

struct Cell {
  unsigned period, instrument, effect, param;
};

// A pattern is 64 rows of 4 cells of 4 bytes. The instrument number is split: its high four bits
// share byte 0 with the top of the period, its low four share byte 2 with the effect. The hex
// bytes 11 AC 2C 20 give period 428, instrument 18, effect C and parameter 32.
Cell CellAt(const Bytes& b, size_t pattern, int row, int channel) {
  const size_t at = 1084 + 1024 * pattern + 16 * static_cast<size_t>(row) + 4 * channel;
  return {((b.at(at) & 0x0Fu) << 8) | b.at(at + 1), (b.at(at) & 0xF0u) | (b.at(at + 2) >> 4u),
          b.at(at + 2) & 0x0Fu, b.at(at + 3)};
}

TEST(Compose, FileLayoutIsAFourChannelThirtyOneInstrumentModule) {
  const Bytes& b = ModuleBytes();
  ASSERT_GT(b.size(), 1084u);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  const unsigned song_length = b.at(950);
  EXPECT_GE(song_length, 16u);
  EXPECT_LE(song_length, 128u);
  for (size_t i = song_length; i < 128; ++i) EXPECT_EQ(b.at(952 + i), 0) << "order entry " << i;
  // Every pattern up to the highest one named is used, and the samples fill the rest exactly.
  std::set<unsigned> named(b.begin() + 952, b.begin() + 952 + song_length);
  // The set drops duplicates, so its size equals the highest number + 1 only if no lower pattern
  // is left out.
  EXPECT_EQ(named.size(), PatternCount(b));
  size_t sample_bytes = 0;
  for (int k = 1; k <= 31; ++k) sample_bytes += InstrumentRecord(b, k).length;
  EXPECT_EQ(b.size(), 1084 + 1024 * PatternCount(b) + sample_bytes);
}

TEST(Compose, InstrumentsLoadAndLoopAsThePlayerExpects) {
  const Bytes& b = ModuleBytes();
  int loaded = 0;
  for (int k = 1; k <= 31; ++k) {
    const Record r = InstrumentRecord(b, k);
    if (r.length == 0) continue;
    ++loaded;
    EXPECT_GT(r.length, 4u) << k;  // 2 words or fewer would not load
    EXPECT_LE(r.volume, 64u) << k;
    EXPECT_EQ(b.at(20 + 30 * static_cast<size_t>(k - 1) + 24), 0) << "finetune of " << k;
    const unsigned loop_end = r.repeat_start + r.repeat_length;
    // A sample without a loop has repeat start 0 and length 2, so its end of 2 falls below 10; an
    // end of 10 or more counts as a loop.
    if (loop_end >= 10) {
      // The first pass plays to the sample's end, so a loop must end there to be seamless.
      EXPECT_EQ(loop_end, r.length) << k;
      EXPECT_GT(r.repeat_start, 0u) << k;
    } else {
      EXPECT_EQ(r.repeat_length, 2u) << k;
    }
  }
  EXPECT_GE(loaded, 6);
}

TEST(Compose, CellsUseOnlyWhatThePlayerPlays) {
  const Bytes& b = ModuleBytes();
  // Three octaves of twelve notes, from 856 down to 113; halving the period raises the pitch by an
  // octave.
  const std::set<unsigned> periods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                      428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                      214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  for (size_t p = 0; p < PatternCount(b); ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        const Cell c = CellAt(b, p, row, ch);
        SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << row << " channel " << ch);
        if (c.period != 0) {
          EXPECT_TRUE(periods.count(c.period));
        }
        if (c.instrument != 0) {
          ASSERT_LE(c.instrument, 31u);
          EXPECT_GT(InstrumentRecord(b, static_cast<int>(c.instrument)).length, 4u);
          EXPECT_NE(c.period, 0u);  // an instrument alone would only reset the volume
        }
        switch (c.effect) {
          case 0x0:
            EXPECT_EQ(c.param, 0u);  // no arpeggio: the player ignores it
            break;
          case 0x1:
          case 0x2:
            EXPECT_NE(c.param, 0u);
            break;
          case 0xA:  // one direction only: the player and other players read it alike
            EXPECT_TRUE(c.param != 0 && ((c.param & 0x0F) == 0 || (c.param & 0xF0) == 0));
            break;
          case 0xB:
            EXPECT_LT(c.param, b.at(950));
            break;
          case 0xC:
            EXPECT_LE(c.param, 64u);
            break;
          case 0xD:
            break;
          // Values 1 to 31 set the speed in ticks per row; the module format takes larger ones as
          // a tempo.
          case 0xF:
            EXPECT_GE(c.param, 1u);
            EXPECT_LE(c.param, 31u);
            break;
          default:
            ADD_FAILURE() << "effect " << c.effect;
        }
      }
    }
  }
}

// Walks the order list as a player would, adding the current speed for each row played. The jump
// back must come only after each order position has had its turn. A full pattern at speed 6 takes
// 384 ticks or 7.68 seconds, so 16 of them last about 123 seconds.
TEST(Compose, SongPlaysAboutTwoMinutesThenJumpsBack) {
  const Bytes& b = ModuleBytes();
  const unsigned song_length = b.at(950);
  unsigned position = 0, speed = 6, ticks = 0, visited = 0;
  bool looped = false;
  std::set<unsigned> seen;
  while (!looped && position < song_length && seen.insert(position).second) {
    ++visited;
    const size_t pattern = b.at(952 + position);
    unsigned next = position + 1;
    for (int row = 0; row < 64; ++row) {
      bool leave = false;
      for (int ch = 0; ch < 4; ++ch) {
        const Cell c = CellAt(b, pattern, row, ch);
        // Read before the row's ticks are added, so a speed change counts for its own row.
        if (c.effect == 0xF) speed = c.param;
        if (c.effect == 0xB) {
          next = c.param;
          looped = true;
        }
        leave = leave || c.effect == 0xB || c.effect == 0xD;
      }
      ticks += speed;
      if (leave) break;
    }
    position = next;
  }
  const double seconds = ticks / 50.0;  // 50 ticks per second at 8000 Hz
  EXPECT_TRUE(looped);
  EXPECT_EQ(visited, song_length);
  EXPECT_GE(seconds, 110.0);
  EXPECT_LE(seconds, 150.0);
}

// Sustained sounds are loops; at the shortest period an instrument plays, nearly all of its
// loop's energy must lie below 4000 Hz at the mixer's 3576000 / period bytes per second.
TEST(Compose, LoopsStayBelowNyquistAtTheirHighestNote) {
  const Bytes& b = ModuleBytes();
  std::vector<unsigned> shortest(32, 0);
  for (size_t p = 0; p < PatternCount(b); ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        const Cell c = CellAt(b, p, row, ch);
        if (c.period == 0 || c.instrument == 0) continue;
        unsigned& s = shortest[c.instrument];
        if (s == 0 || c.period < s) s = c.period;
      }
    }
  }
  size_t offset = 1084 + 1024 * PatternCount(b);
  int checked = 0;
  for (int k = 1; k <= 31; ++k) {
    const Record r = InstrumentRecord(b, k);
    const size_t start = offset + r.repeat_start;
    // Advanced before the skip below, because samples that are not checked still take up space in
    // the file.
    offset += r.length;
    if (r.repeat_start + r.repeat_length < 10 || shortest[static_cast<size_t>(k)] == 0) continue;
    const size_t n = r.repeat_length;
    std::vector<double> x(n);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      x[i] = static_cast<int8_t>(b.at(start + i));
      total += x[i] * x[i];
    }
    const double rate = 3576000.0 / shortest[static_cast<size_t>(k)];
    // A bin stands for bin * rate / n Hz. With period 214 the rate is about 16710, so a 64-byte
    // loop has its last bin below 4000 Hz at 15.
    const size_t last_bin = static_cast<size_t>(4000.0 * static_cast<double>(n) / rate);
    double below = 0;
    for (size_t bin = 0; bin <= last_bin && bin <= n / 2; ++bin) {
      double re = 0, im = 0;
      for (size_t i = 0; i < n; ++i) {
        const double a =
            2.0 * std::numbers::pi * static_cast<double>(bin * i % n) / static_cast<double>(n);
        re += x[i] * std::cos(a);
        im += x[i] * std::sin(a);
      }
      const double power = (re * re + im * im) / static_cast<double>(n);
      // In a real signal each bin except 0 and n / 2 has a mirrored twin of equal power, so it
      // counts double. Over all bins the sum would equal total, which makes the two comparable.
      below += (bin == 0 || 2 * bin == n) ? power : 2 * power;
    }
    EXPECT_GT(below, 0.99 * total) << "instrument " << k;
    ++checked;
  }
  // Keeps the test from passing when hardly any loop was examined.
  EXPECT_GE(checked, 4);
}

TEST(Compose, BuildPlacesTheSameBytesBesideThePrograms) {
  // A second composition must match the cached one, so the result may not depend on state left
  // behind by the first.
  EXPECT_EQ(compose::WriteModule(compose::ComposeModule()), ModuleBytes());
  std::ifstream file(VECBALLS_BINARY_DIR "/bin/vecballs.MOD", std::ios::binary);
  ASSERT_TRUE(file) << "the build did not write bin/vecballs.MOD";
  // The parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const Bytes on_disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, ModuleBytes());
}

}  // namespace
