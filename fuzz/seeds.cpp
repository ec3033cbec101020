// Writes the hand-made seed inputs of the fuzz targets into DIR/module (for both module
// targets), DIR/dialogue, DIR/masks, DIR/blaster, DIR/headless_args and DIR/recording. The real
// modules are added to the module corpus from where they lie.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Makes the directory with its parents and replaces a file of the same name, so a second run over
// the same DIR rewrites the seeds instead of adding to them. Two seeds of one directory must
// therefore not share a name.
void Save(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream f(dir / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lengths count 16-bit words, not bytes: Module writes them as they are into the header but adds 2
// * words bytes of sound, so 400 words become 800 bytes.
struct Sample {
  uint16_t words = 0, repeat_start = 0, repeat_length = 0;
  uint8_t volume = 64;
};

// Pattern and row count from 0 but channel from 1, since Module subtracts 1 from it. Only the low
// 12 bits of period and the low 4 of effect reach the file.
struct Cell {
  int pattern, row, channel;
  uint16_t period;
  uint8_t instrument, effect, param;
};

// A four-channel module: 31 instruments with a signature, or 15 without.
Bytes Module(bool wide, const std::vector<Sample>& samples, const std::vector<uint8_t>& order,
             const std::vector<Cell>& cells, const char* signature = "M.K.") {
  // The song title, left blank. The whole header comes to 1084 bytes with 31 instruments and a
  // signature, or 600 with 15 and none.
  Bytes out(20, 0);
  const int n = wide ? 31 : 15;
  for (int k = 0; k < n; ++k) {
    // Instruments beyond the given samples get an empty header: no length, volume 64.
    Sample s = k < static_cast<int>(samples.size()) ? samples[static_cast<size_t>(k)] : Sample{};
    out.resize(out.size() + 22, 0);
    // Words are stored high byte first, here and for the repeat fields below.
    for (uint16_t w : {s.words})
      out.push_back(static_cast<uint8_t>(w >> 8)), out.push_back(static_cast<uint8_t>(w));
    out.push_back(0);
    out.push_back(s.volume);
    for (uint16_t w : {s.repeat_start, s.repeat_length}) {
      out.push_back(static_cast<uint8_t>(w >> 8));
      out.push_back(static_cast<uint8_t>(w));
    }
  }
  out.push_back(static_cast<uint8_t>(order.size()));
  out.push_back(0x7F);
  // The file holds as many patterns as the highest order entry calls for, so an order of {0, 127,
  // 128, 255} makes 256 patterns, 262144 bytes. The order table itself is always 128 bytes, filled
  // up with zeros.
  uint8_t highest = 0;
  for (size_t i = 0; i < 128; ++i) {
    const uint8_t o = i < order.size() ? order[i] : 0;
    highest = std::max(highest, o);
    out.push_back(o);
  }
  if (wide) out.insert(out.end(), signature, signature + 4);
  const size_t patterns = out.size();
  // A pattern takes 1024 bytes: 64 rows of 4 channels, 4 bytes each.
  out.resize(patterns + 1024u * (highest + 1u), 0);
  // A cell's pattern may not exceed the highest order entry, because the index is not checked. Of
  // two cells in one place the later wins.
  for (const Cell& c : cells) {
    uint8_t* p = &out[patterns + 1024u * static_cast<size_t>(c.pattern) +
                      static_cast<size_t>(16 * c.row + 4 * (c.channel - 1))];
    // The instrument number is split over the high nibbles of bytes 0 and 2. Period 428 (0x1AC),
    // instrument 2, effect 0x0A and param 3 give 01 AC 2A 03.
    p[0] = static_cast<uint8_t>((c.instrument & 0xF0) | ((c.period >> 8) & 0x0F));
    p[1] = static_cast<uint8_t>(c.period);
    p[2] = static_cast<uint8_t>((c.instrument & 0x0F) << 4 | (c.effect & 0x0F));
    p[3] = c.param;
  }
  // Sound data follows the patterns in instrument order. The sawtooth starts 31 higher for each
  // sample, so the samples differ from one another.
  for (int k = 0; k < n && k < static_cast<int>(samples.size()); ++k) {
    for (uint32_t i = 0; i < 2u * samples[static_cast<size_t>(k)].words; ++i) {
      out.push_back(static_cast<uint8_t>(i * 7 + static_cast<uint32_t>(k) * 31));
    }
  }
  return out;
}

void ModuleSeeds(const std::filesystem::path& dir) {
  const std::vector<Sample> two = {{400, 0, 400, 64}, {300, 0, 0, 40}};
  std::vector<Cell> tune;
  for (int row = 0; row < 64; row += 4) {
    tune.push_back({0, row, 1, static_cast<uint16_t>(200 + 8 * row), 1, 0, 0});
    tune.push_back({0, row + 2, 2, 428, 2, 0x0A, 0x03});
  }
  tune.push_back({0, 8, 3, 300, 1, 0x01, 0x20});
  tune.push_back({0, 12, 4, 500, 2, 0x02, 0xFF});
  // Replaces the note that the loop above put at row 16 of channel 1.
  tune.push_back({0, 16, 1, 0, 0, 0x0C, 0x70});
  tune.push_back({0, 20, 2, 0, 0, 0x0F, 0x01});
  tune.push_back({0, 24, 2, 0, 0, 0x0F, 0x06});
  tune.push_back({1, 30, 3, 0, 0, 0x0D, 0x00});
  tune.push_back({1, 40, 1, 0, 0, 0x0B, 0x00});
  const Bytes base = Module(true, two, {0, 1}, tune);
  Save(dir, "tune.mod", base);
  Save(dir, "tune15.mod", Module(false, two, {0, 1}, tune));
  Save(dir, "flt4.mod", Module(true, two, {1, 0}, tune, "FLT4"));
  Save(dir, "short_samples.mod",
       Module(true, {{0}, {1}, {2}, {3, 0, 1}, {100, 0, 8}}, {0},
              {{0, 0, 1, 428, 1, 0, 0},
               {0, 0, 2, 428, 2, 0, 0},
               {0, 0, 3, 428, 4, 0, 0},
               {0, 0, 4, 428, 5, 0, 0}}));
  // Both loops leave their 100-word samples: the first starts at word 150, the second starts
  // inside at 99 and runs to 149.
  Save(dir, "loop_past_end.mod",
       Module(true, {{100, 150, 10}, {100, 99, 50}}, {0},
              {{0, 0, 1, 113, 1, 0, 0}, {0, 0, 2, 113, 2, 0, 0}}));
  Save(dir, "high_orders.mod", Module(true, two, {0, 127, 128, 255}, tune));
  Save(dir, "jump_far.mod", Module(true, two, {0}, {{0, 0, 1, 428, 1, 0x0B, 0xFF}}));
  // Period 1 and period 0xFFF, the smallest above zero and the largest the 12-bit field can hold.
  Save(dir, "tiny_period.mod",
       Module(true, two, {0}, {{0, 0, 1, 1, 1, 0, 0}, {0, 1, 2, 0xFFF, 2, 0, 0}}));
  // 2108 bytes is a 1084-byte header and one pattern, but with zeros where the signature would be.
  Save(dir, "zeros.mod", Bytes(2108, 0));
  // The cuts fall in the third instrument header, the twentieth, the order table, the signature,
  // the first pattern and the second.
  for (size_t cut : {100u, 600u, 1000u, 1082u, 1600u, 2200u}) {
    Save(dir, "cut" + std::to_string(cut) + ".mod",
         Bytes(base.begin(), base.begin() + static_cast<long>(cut)));
  }
}

void DialogueSeeds(const std::filesystem::path& dir) {
  // The first byte picks the card (value % 6) and whether the music file exists (bit 7).
  const std::vector<std::string> seeds = {std::string("\x04") + "n\ny\n7\n",
                                          std::string("\x03") + "y\n\n5\n",
                                          std::string("\x01") + "Y\nyes\n2\n",
                                          std::string("\x02") + "\n\n\n",
                                          std::string("\x00", 1) + "n\n",
                                          std::string("\x84") + "y\ny\n",
                                          std::string("\x05") + "n\ny\n 9 and more\n",
                                          std::string("\x04") + "n\ny\n-1\n",
                                          std::string("\x04") + "n\ny\n65543\n",
                                          std::string("\x03") + "n\ny\nseven\n",
                                          std::string("\x04") + "n\nN\n",
                                          std::string("\x04") + "\r\n\r\n\r\n"};
  int i = 0;
  for (const std::string& s : seeds)
    Save(dir, "answers" + std::to_string(i++), Bytes(s.begin(), s.end()));
  std::string long_line = "\x04" + std::string(10000, 'y') + "\n";
  Save(dir, "long_line", Bytes(long_line.begin(), long_line.end()));
}

void MaskSeeds(const std::filesystem::path& dir) {
  // Lays out the six bytes masks_fuzz.cpp reads before the pixels: count, dest and start, each low
  // byte first.
  auto seed = [](uint16_t count, uint16_t dest, uint16_t start, const Bytes& pixels) {
    Bytes b = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
               static_cast<uint8_t>(dest),  static_cast<uint8_t>(dest >> 8),
               static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8)};
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  };
  Save(dir, "empty", seed(4480, 3200, 0, {}));
  // Starting at 320 skips the neighbour row above, so the 56 rows of the block are solid and both
  // neighbour rows stay clear.
  Save(dir, "full", seed(4480, 22400, 320, Bytes(56 * 320, 7)));
  Bytes checker(58 * 320);
  // Adding the row number shifts every other row by one pixel; 320 is even, so i alone would give
  // vertical stripes.
  for (size_t i = 0; i < checker.size(); ++i) checker[i] = static_cast<uint8_t>((i + i / 320) & 1);
  Save(dir, "checker", seed(1, 65535, 0, checker));
  // A fixed seed gives the same bytes on each run.
  std::mt19937 rng(1);
  Bytes sparse(58 * 320);
  for (uint8_t& p : sparse) p = rng() % 9 == 0 ? static_cast<uint8_t>(rng()) : 0;
  Save(dir, "sparse", seed(50, 19200, 0, sparse));
  // Byte 18239 is column 319 of row 56, the last pixel of the block, just above the lower
  // neighbour row.
  Save(dir, "one_pixel", seed(2, 60800, 320 * 57 - 1, {5}));
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

void BlasterSeeds(const std::filesystem::path& dir) {
  const char* const settings[] = {"A220 I7 D1 T4", "A220 I5 D1 T3", "a240 i10 d3 t6 h5 p330",
                                  "none",          "A2Z0",          "I9 D0",
                                  "A220  I7\tD1",  "T4 T4",         "A280 I2 D1 T1 E620 M220"};
  int n = 0;
  for (const char* s : settings) Save(dir, "setting" + std::to_string(++n), Text(s));
}

// Arguments separated by NUL bytes, as the target splits them.
void HeadlessArgsSeeds(const std::filesystem::path& dir) {
  // The doubled backslash puts a backslash and an n into the argument, not a newline. 4294967296
  // is 2^32, one more than 32 bits hold.
  const std::vector<std::vector<std::string>> lines = {
      {"--answers", "n\\ny\\n7", "--seed", "1", "--key", "60:esc", "--shot", "12:show.png", "--wav",
       "show.wav", "--", "bps"},
      {"--shots=frames", "--limit=30.5", "--blaster", "A220 I5 D1 T3", "--key", "0.25:0x1c"},
      {"--video", "x.mp4", "--program-path", "C:\\VB\\VB.EXE", "--help"},
      {"--shot", "1e3:x.png", "--key", "3:f13", "--seed", "4294967296"},
      {"--wav", "-", "--answers", "y", "--answers", "n", "--limit", "0"},
  };
  int n = 0;
  for (const auto& line : lines) {
    Bytes b;
    for (size_t i = 0; i < line.size(); ++i) {
      // The NUL goes between arguments only, since one at the end would make the target see an
      // extra empty argument.
      if (i) b.push_back(0);
      b.insert(b.end(), line[i].begin(), line[i].end());
    }
    Save(dir, "line" + std::to_string(++n), b);
  }
}

// A whole recording, and ones damaged as files are.
void RecordingSeeds(const std::filesystem::path& dir) {
  const std::string whole =
      "vecballs-recording 1\nseed 5\nmachine 486dx2-66\ncard A220 I7 D1 T4\n"
      "program /x/vecballs.EXE\narg bps\nmusic vecballs.MOD 73036 44dd7f180e9e9679\n"
      "answer 4000 n\nanswer 244000 %\neof 245000\n"
      "check 1000000000 59 6bed36f5b708db24 0 cbf29ce484222325\n"
      "key 12000000000 event 39\nkey 12016000000 frame b9\nkey 12020000000 timer e0\n"
      "stop 13000000000 console 2 130\n"
      "end 13000000000 130 780 9dde71c8e19ae715 249032 3bb22bfc3b374af7\n";
  // The half recording has lost its end line, which recording_fuzz.cpp requires of any recording
  // that is accepted.
  const std::string seeds[] = {
      whole,
      whole.substr(0, whole.size() / 2),
      "vecballs-recording 2\n",
      "vecballs-recording 1\nseed x\n",
      "vecballs-recording 1\nseed 1\nmachine %41\ncard none\nprogram %\nmusic none\n"
      "end 0 0 0 0000000000000000 0 0000000000000000\n",
  };
  int n = 0;
  for (const std::string& s : seeds) Save(dir, "recording" + std::to_string(++n), Text(s));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // The makers share no state and write to separate directories, so their order is free.
  ModuleSeeds(dir / "module");
  DialogueSeeds(dir / "dialogue");
  MaskSeeds(dir / "masks");
  BlasterSeeds(dir / "blaster");
  HeadlessArgsSeeds(dir / "headless_args");
  RecordingSeeds(dir / "recording");
  return 0;
}
