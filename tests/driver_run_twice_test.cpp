// The whole program twice in one process, each time on a fresh machine: every output must
// be the same. A variable that the program's reset lists forget keeps the first run's value
// into the second and shows here as a different frame, sound or text.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "pc/audio.h"
#include "pc/blaster_settings.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace {

// All that is compared between two runs. Entry i of frame_hashes and of frame_times describe the
// same frame.
struct Outputs {
  int code = -1;
  std::string console;
  std::vector<size_t> frame_hashes;  // one per shown frame
  std::vector<pc::Time> frame_times;
  size_t sound_hash = 0;
  uint64_t sound_bytes = 0;
};

// Folds the sound output into one number that depends on content, order, chunk sizes, format and
// time. std::hash need only agree within one process, which is enough because both runs share it.
class SoundHash : public pc::AudioSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override {
    std::string_view chunk(reinterpret_cast<const char*>(bytes), count);
    // Multiplying before mixing in the next chunk makes the order count: the same chunks swapped
    // give another hash.
    hash_ = hash_ * 1000003u ^ std::hash<std::string_view>{}(chunk);
    hash_ = hash_ * 1000003u ^ std::hash<double>{}(bytes_per_second) ^
            static_cast<size_t>(channels) ^ static_cast<size_t>(when);
    bytes_ += count;
  }
  size_t hash() const { return hash_; }
  uint64_t bytes() const { return bytes_; }

 private:
  size_t hash_ = 0;
  uint64_t bytes_ = 0;
};

// The answers must match the questions the card leads to: three lines with a card, one without.
struct Script {
  const char* name;
  const char* answers;
  const char* card;  // BLASTER-style setting, or nullptr for no card
};

Outputs RunShow(const Script& script) {
  pc::StringConsole console(script.answers);
  SoundHash sound;
  Outputs out;
  pc::MachineConfig config;
  config.seed = 3;
  // The music file is looked for beside this path with the last three characters replaced, as
  // vecballs.MOD.
  config.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  config.args = {"bps"};
  if (script.card) {
    std::string error;
    auto card = pc::ParseBlaster(script.card, &error);
    // A setting that does not parse is reported here, but the run still goes on.
    EXPECT_TRUE(card) << error;
    config.card = card;
  } else {
    config.card.reset();
  }
  pc::Machine m(config, {.console = &console, .sound = &sound});
  // Writes into out by reference, so the hook must be gone before out is returned.
  m.hooks.frame_shown = [&out](const pc::Frame& frame) {
    std::string_view pixels(reinterpret_cast<const char*>(frame.pixels.data()),
                            frame.pixels.size() * sizeof frame.pixels[0]);
    out.frame_hashes.push_back(std::hash<std::string_view>{}(pixels));
    out.frame_times.push_back(frame.time);
  };
  // Space shows and hides the script picture, Esc ends the show.
  const std::pair<double, uint8_t> keys[] = {{10.0, 0x39}, {12.5, 0x39}, {15.0, 0x01}};
  for (const auto& [seconds, code] : keys) {
    const auto at = static_cast<pc::Time>(seconds * 1e9);
    // The callbacks run during ProgramMain; they hold their own copy of the scan code and refer to
    // m, which is still alive then.
    const uint8_t scan = code;
    m.Schedule(at, [&m, scan] { m.keyboard().Press(scan); });
    m.Schedule(at + pc::Milliseconds(50), [&m, scan] { m.keyboard().Release(scan); });
  }
  try {
    driver::ProgramMain();
  } catch (const pc::ProgramExit& e) {
    out.code = e.code;
  }
  // Drops the reference to out held by the frame hook.
  m.hooks = {};
  out.console = console.output();
  out.sound_hash = sound.hash();
  out.sound_bytes = sound.bytes();
  return out;
}

TEST(ProgramRunTwice, SecondRunInTheSameProcessIsTheSame) {
  const Script scripts[] = {
      {"stereo", "n\ny\n7\n", "A220 I7 D1 T4"},
      {"mono, fast", "y\ny\n5\n", "A220 I5 D1 T3"},
      {"no card", "n\n", nullptr},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    const Outputs first = RunShow(script);
    const Outputs second = RunShow(script);
    // The first run is checked on its own, since two runs that failed in the same way would
    // compare equal.
    ASSERT_EQ(first.code, 0) << first.console;
    ASSERT_GT(first.frame_hashes.size(), 500u) << "the show ran into its frame loop";
    if (script.card) {
      ASSERT_GT(first.sound_bytes, 0u) << "the music played";
    }
    EXPECT_EQ(second.code, first.code);
    EXPECT_EQ(second.console, first.console);
    EXPECT_EQ(second.sound_bytes, first.sound_bytes);
    EXPECT_EQ(second.sound_hash, first.sound_hash);
    // Must stop the test on a difference, because the loop below indexes both lists by the first
    // one's size.
    ASSERT_EQ(second.frame_hashes.size(), first.frame_hashes.size());
    for (size_t i = 0; i < first.frame_hashes.size(); ++i) {
      // Stops at the first frame that differs, counted from one; later ones would mostly repeat
      // the same deviation.
      ASSERT_EQ(second.frame_times[i], first.frame_times[i]) << "frame " << i + 1;
      ASSERT_EQ(second.frame_hashes[i], first.frame_hashes[i]) << "frame " << i + 1;
    }
  }
}

}  // namespace
