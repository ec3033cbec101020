// modplay's own reading of a module file: the song's length and the start of each position
// as the player plays them, and the files it refuses as no module at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player_fixture.h"
#include "tools/modplay/module_file.h"
#include "tools/modplay/session.h"
#include "tools/modplay/song_map.h"

namespace {

using player_test::ModuleFile;

modplay::ModuleFile FileOf(const std::vector<uint8_t>& bytes) {
  modplay::ModuleFile file;
  file.bytes = bytes;
  file.size = bytes.size();
  return file;
}

// The song as the player plays it: the sample where it ends when played through to there.
std::optional<uint64_t> PlayedEnd(const std::string& path) {
  modplay::Session session;
  session.module = path;
  session.card = pc::BlasterSettings{0x220, 7, 1, 3};  // mono
  return modplay::Run(session).song_end;
}

struct SongCase {
  const char* name;
  std::function<void(ModuleFile&)> edit;
  uint64_t length;
  bool loops;
  std::optional<uint64_t> second_start;  // where position 1 first starts
};

TEST(ModplaySongMap, LengthAndStartsFollowThePlayersRules) {
  constexpr uint64_t kRow = 960;  // 6 ticks of 160 samples
  const std::vector<SongCase> cases = {
      {"plain", [](ModuleFile&) {}, 801 + 128 * kRow, false, 801 + 64 * kRow},
      {"speed 3 from the second position", [](ModuleFile& m) { m.SetCell(1, 0, 4, 0, 0, 0xF, 3); },
       801 + 64 * kRow + 64 * 480, false, 801 + 64 * kRow},
      {"F00 changes nothing", [](ModuleFile& m) { m.SetCell(0, 0, 4, 0, 0, 0xF, 0); },
       801 + 128 * kRow, false, 801 + 64 * kRow},
      // Dxx goes to row 0 of the next position, whatever its parameter.
      {"break after row 15", [](ModuleFile& m) { m.SetCell(0, 15, 2, 0, 0, 0xD, 0x20); },
       801 + 80 * kRow, false, 801 + 16 * kRow},
      // The break ends the row at its channel: the speed after it is not read.
      {"speed after a break in the row",
       [](ModuleFile& m) {
         m.SetCell(0, 15, 1, 0, 0, 0xD, 0);
         m.SetCell(0, 15, 3, 0, 0, 0xF, 2);
       },
       801 + 80 * kRow, false, 801 + 16 * kRow},
      {"speed before a break in the row",
       [](ModuleFile& m) {
         m.SetCell(0, 15, 1, 0, 0, 0xF, 2);
         m.SetCell(0, 15, 3, 0, 0, 0xD, 0);
       },
       801 + 15 * kRow + 65 * 320, false, 801 + 15 * kRow + 320},
      // A song that jumps back ends where it comes back.
      {"jump back from the last row",
       [](ModuleFile& m) {
         m.songLength = 3;
         m.order = {0, 1, 0};
         m.SetCell(1, 63, 1, 0, 0, 0xB, 1);
       },
       801 + 128 * kRow, true, 801 + 64 * kRow},
      // A jump past the song's length ends it at the end of that row.
      {"jump past the end", [](ModuleFile& m) { m.SetCell(1, 0, 3, 0, 0, 0xB, 0x7F); },
       801 + 65 * kRow, false, 801 + 64 * kRow},
      // A jump forward skips a position, which the song then never reaches.
      {"jump over a position",
       [](ModuleFile& m) {
         m.songLength = 3;
         m.order = {0, 1, 2};
         m.SetCell(0, 1, 1, 0, 0, 0xB, 2);
       },
       801 + 66 * kRow, false, std::nullopt},
  };
  for (const SongCase& c : cases) {
    ModuleFile mod = player_test::TwoPatternSong();
    c.edit(mod);
    const modplay::SongMap map = modplay::MapSong(FileOf(mod.Bytes()));
    EXPECT_EQ(map.length, c.length) << c.name;
    EXPECT_EQ(map.loops, c.loops) << c.name;
    EXPECT_EQ(map.starts[0], std::optional<uint64_t>(801)) << c.name;
    EXPECT_EQ(map.starts[1], c.second_start) << c.name;
    EXPECT_EQ(PlayedEnd(player_test::WriteModule(mod)), std::optional<uint64_t>(map.length))
        << c.name;
  }
}

// Real songs: the length worked out beforehand is where the play ends.
TEST(ModplaySongMap, RealSongsEndWhereTheirMapSays) {
  for (const std::string& path : player_test::CorpusOrShipped()) {
    std::optional<modplay::ModuleFile> file = modplay::ReadModuleFile(path);
    ASSERT_TRUE(file) << path;
    const modplay::SongMap map = modplay::MapSong(*file);
    const std::optional<uint64_t> end = PlayedEnd(path);
    // Where every Fxx is a speed, a song can outlast the play's 10 minutes.
    if (static_cast<double>(map.length) > (modplay::kMaxSeconds + 1) * modplay::kRate) {
      EXPECT_FALSE(end) << path;
      continue;
    }
    ASSERT_TRUE(end) << path;
    // The player looks for the song's end first after its first half of output (31129
    // samples in mono) and a frame's 800: a song over by then ends there.
    if (map.length < 31129 + 800) {
      EXPECT_GE(*end, map.length) << path;
      continue;
    }
    EXPECT_EQ(*end, map.length) << path;
  }
}

struct RefuseCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  std::string why;  // empty: taken for a module
};

TEST(ModplayRefuses, FilesThatCannotBeAFourChannelModule) {
  auto old = [](const std::function<void(ModuleFile&)>& edit) {
    return [edit] {
      ModuleFile m = player_test::TwoPatternSong();
      m.wide = false;  // 15 instruments and no signature, as the first trackers wrote
      edit(m);
      return m.Bytes();
    };
  };
  auto text = [](size_t size) {
    return [size] {
      std::vector<uint8_t> bytes;
      const std::string line =
          "Some words of a plain text file, as a user might pick by mistake.\n";
      while (bytes.size() < size) bytes.insert(bytes.end(), line.begin(), line.end());
      bytes.resize(size);
      return bytes;
    };
  };
  const std::vector<RefuseCase> cases = {
      {"a short text", text(6), "too short for a module's header (6 bytes)"},
      {"a long text", text(3000),
       "its patterns and samples end past the file (799990 bytes needed, 3000 there)"},
      {"an old module", old([](ModuleFile&) {}), ""},
      {"an old module, song length 0", old([](ModuleFile& m) { m.songLength = 0; }),
       "song length 0 is out of range"},
      {"an old module, song length 129", old([](ModuleFile& m) { m.songLength = 129; }),
       "song length 129 is out of range"},
      {"an old module naming pattern 130", old([](ModuleFile& m) { m.order[3] = 130; }),
       "order list entry 3 names pattern 130, out of range"},
      {"an old module cut short",
       [&old] {
         std::vector<uint8_t> b = old([](ModuleFile&) {})();
         b.resize(b.size() - 1);
         return b;
       },
       "its patterns and samples end past the file (3648 bytes needed, 3647 there)"},
      // A tracker's signature: the loader's own rules decide, however odd the rest.
      {"M.K., cut short",
       [] {
         std::vector<uint8_t> b = player_test::TwoPatternSong().Bytes();
         b.resize(1100);
         return b;
       },
       ""},
      {"6CHN",
       [] {
         ModuleFile m = player_test::TwoPatternSong();
         m.signature = "6CHN";
         m.songLength = 0;
         return m.Bytes();
       },
       ""},
  };
  for (const RefuseCase& c : cases) {
    EXPECT_EQ(modplay::NotAModule(FileOf(c.bytes())), c.why) << c.name;
  }
}

}  // namespace
