// Abuse of the start-up dialogue: input that ends at each prompt, very long lines, NUL and
// control bytes, interrupt answers that are not numbers or name lines the card does not use.
// Each run must end without a crash or hang and take the answers as the rules say; a wrong
// interrupt line only stalls the music.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "driver/dialogue.h"
#include "driver/program.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "host/headless/headless.h"
#include "host/process/host_console.h"
#include "hostile_play.h"
#include "pc/console.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "player/player.h"
#include "player_fixture.h"

namespace {

using namespace std::string_literals;

constexpr uint16_t kHalf = 31129;

// A program beside a module whose one looping note sounds for as long as it plays.
std::string ProgramWithMusic() {
  // A folder of its own, made afresh (a name from the process id alone may be another
  // user's, left from a run whose id this one has again) and removed at the end.
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder = [] {
    std::string name =
        (std::filesystem::temp_directory_path() / "vecballs_hostile_dialogue_XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a folder for the module");
    return Folder{name};
  }();
  static const std::string program = [] {
    const std::filesystem::path& dir = folder.path;
    player_test::ModuleFile mod;
    mod.SetSample(1, 500, 0, 64, 0, 500);
    for (size_t i = 0; i < 1000; ++i) mod.instruments[0].data[i] = static_cast<int8_t>(i * 3);
    mod.SetCell(0, 0, 1, 300, 1);
    mod.songLength = 127;
    const std::vector<uint8_t> bytes = mod.Bytes();
    std::FILE* f = std::fopen((dir / "SHOW.MOD").c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
      throw std::runtime_error("cannot write the module into " + dir.string());
    }
    return (dir / "SHOW.EXE").string();
  }();
  return program;
}

struct DialogueOutcome {
  std::string output;
  bool halted = false;
  uint64_t bytes_played = 0;  // in the seconds of music after the dialogue
};

// The dialogue on a Pro at IRQ 7 (or no card), then `seconds` of the show's music service.
DialogueOutcome RunAnswers(const std::string& answers, bool card = true, double seconds = 0) {
  pc::StringConsole console(answers);
  pc::MachineConfig config;
  config.program_path = ProgramWithMusic();
  if (card) {
    config.card = pc::BlasterSettings{0x220, 7, 1, 4};
  } else {
    config.card.reset();
  }
  pc::Machine m(config, {.console = &console});
  hostile::CountingSink sink;
  m.hooks.sound = &sink;
  driver::ResetProgramState();
  gfx::ResetProgramState();
  player_test::FreshPlayer();
  DialogueOutcome out;
  try {
    driver::RunDialogue();
  } catch (const pc::ProgramExit&) {
    out.halted = true;
  }
  if (driver::MusicEnabled && seconds > 0) {
    player::MixChunk = 40000;
    player::ServiceOutput();
    player::MixChunk = 800;
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      player::ServiceOutput();
      pc::Spin(pc::Microseconds(16667));
    }
    player::HalfReady = 0;
    player::StopPlayer();
  }
  out.output = console.output();
  out.bytes_played = sink.played;
  m.hooks.sound = nullptr;
  return out;
}

// The longest line the console shows.
size_t LongestLine(const std::string& text) {
  size_t longest = 0, line = 0;
  for (char c : text) {
    line = c == '\n' ? 0 : line + 1;
    longest = std::max(longest, line);
  }
  return longest;
}

struct AnswerCase {
  const char* name;
  std::string answers;
  bool fast, music;
  uint8_t irq;
};

class HostileAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HostileAnswers, EndWithoutFaultAndFollowTheRules) {
  const AnswerCase& c = GetParam();
  const DialogueOutcome out = RunAnswers(c.answers);
  EXPECT_FALSE(out.halted);
  EXPECT_EQ(driver::FastMachine, c.fast);
  EXPECT_EQ(driver::MusicEnabled, c.music);
  EXPECT_EQ(driver::SoundIrq, c.irq);
  if (c.music) {
    EXPECT_EQ(player::IrqVector, static_cast<uint8_t>(c.irq + 8));
  }
  // An echoed answer is a DOS line of at most 255 characters, beside its prompt.
  EXPECT_LE(LongestLine(out.output), 255u + 70u);
}

const std::string kLong(10000, 'y');

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileAnswers,
    ::testing::Values(
        // End of input at each prompt: no, then the defaults yes and 7.
        AnswerCase{"end_at_first_prompt", "", false, true, 7},
        AnswerCase{"end_at_second_prompt", "y\n", true, true, 7},
        AnswerCase{"end_at_interrupt_prompt", "n\ny\n", false, true, 7},
        AnswerCase{"end_inside_an_answer", "n\nno", false, false, 7},
        // Lines of 10,000 characters at each prompt.
        AnswerCase{"long_first_answer", kLong + "\n", true, true, 7},
        AnswerCase{"long_second_answer", "n\nn" + kLong + "\n", false, false, 7},
        AnswerCase{"long_interrupt_answer", "n\ny\n5" + std::string(9999, '0') + "\n", false, true,
                   0},
        AnswerCase{"long_blank_interrupt_answer", "n\ny\n" + std::string(10000, ' ') + "3\n", false,
                   true, 7},
        // NUL and control bytes: only the first character decides.
        AnswerCase{"nul_first", "\0y\n"s, false, true, 7},
        AnswerCase{"nul_after_yes", "y\0\n\0\n\0\n"s, true, false, 7},
        AnswerCase{"controls", "\x1b\x08y\n\x7fy\n\x03\n", false, false, 7},
        AnswerCase{"carriage_returns", "\r\n\r\n\r\n", false, true, 7},
        AnswerCase{"ctrl_z", "\x1a\n\x1a\n", false, false, 7},
        AnswerCase{"high_bytes", "\xff\xfe\n\xd9\n9\n", false, false, 7},
        // Interrupt answers: not a number keeps 7; any number is taken in its low 8 bits.
        AnswerCase{"irq_word", "n\ny\nseven\n", false, true, 7},
        AnswerCase{"irq_sign_only", "n\ny\n-\n", false, true, 7},
        AnswerCase{"irq_0", "n\ny\n0\n", false, true, 0},
        AnswerCase{"irq_8", "n\ny\n8\n", false, true, 8},
        AnswerCase{"irq_9", "n\ny\n9\n", false, true, 9},
        AnswerCase{"irq_255", "n\ny\n255\n", false, true, 255},
        AnswerCase{"irq_256", "n\ny\n256\n", false, true, 0},
        AnswerCase{"irq_minus_one", "n\ny\n-1\n", false, true, 255}),
    [](const ::testing::TestParamInfo<AnswerCase>& p) { return std::string(p.param.name); });

TEST(HostileDialogue, WithoutACardOnlyTheFirstAnswerIsRead) {
  for (const std::string& answers : {""s, kLong, "\0\0\0"s, "y\ny\n255\n"s}) {
    const DialogueOutcome out = RunAnswers(answers, false);
    EXPECT_FALSE(out.halted);
    EXPECT_FALSE(driver::MusicEnabled);
    EXPECT_EQ(driver::FastMachine, !answers.empty() && answers[0] == 'y');
    EXPECT_EQ(out.output.find("Do you want"), std::string::npos);
  }
}

// The card sits on line 7: the handler on vector 0Fh keeps the music going. On line 0 the
// timer's ticks run the handler, which chains each half once it is complete. On any other
// vector the card's interrupt never reaches it and the music stalls after its first half.
TEST(HostileDialogue, OnlyALineThatRunsTheHandlerKeepsTheMusicGoing) {
  const std::pair<const char*, bool> lines[] = {{"7", true},  {"0", true},  {"5", false},
                                                {"8", false}, {"9", false}, {"255", false}};
  for (auto [irq, going] : lines) {
    SCOPED_TRACE(irq);
    const DialogueOutcome out = RunAnswers("n\ny\n"s + irq + "\n", true, 20);
    EXPECT_FALSE(out.halted);
    if (going) {
      EXPECT_GE(out.bytes_played, 15u * 16000u);
    } else {
      EXPECT_GE(out.bytes_played, kHalf - 1u);
      EXPECT_LE(out.bytes_played, 2u * kHalf);
    }
  }
}

// The whole program with a hostile interrupt answer: the show runs, Esc ends it, the hooks
// and the player's handler come off in their order and the program exits with 0.
TEST(HostileDialogue, WholeProgramEndsWithAnyInterruptAnswer) {
  for (const char* irq : {"0", "1", "2", "8", "9", "255", "x"}) {
    SCOPED_TRACE(irq);
    host::HeadlessOptions options;
    options.answers = "n\ny\n"s + irq + "\n";
    options.keys.push_back({pc::Seconds(12), 0x01});  // Esc
    options.limit = pc::Seconds(90);
    std::FILE* out = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    host::PipeConsole console(options.answers, out);
    host::HeadlessRun run;
    run.options = &options;
    run.card = pc::BlasterSettings{0x220, 7, 1, 4};
    run.program_path = ProgramWithMusic();
    run.console = &console;
    run.program = [] { driver::ProgramMain(); };
    run.messages = messages;
    EXPECT_EQ(host::RunHeadless(run), 0);
    std::string text(1 << 16, '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    EXPECT_NE(text.find(std::string(79, '-')), std::string::npos) << text;
    std::fclose(out);
    std::fclose(messages);
  }
}

}  // namespace
