/*
 * Tests the questions asked before the show, first through the small functions that interpret
 * answers and build names, then by running the whole dialogue. Dialogue sets up a machine with
 * scripted answers and an optional card, resets the global state of the driver, gfx and player
 * code, and returns the console text with the elapsed machine time. The decisions are left in
 * driver globals such as MusicEnabled, which the tests read after the call, so each check belongs
 * to the latest run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/dialogue.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/machine.h"
#include "player/player.h"

namespace {

// Only the very first character counts, without skipping blanks. An empty string is no here,
// although the dialogue takes an empty second answer as yes.
TEST(Dialogue, YesIsAFirstLetterY) {
  const std::pair<const char*, bool> answers[] = {
      {"yes", true}, {"Yo", true}, {"y", true},  {"Y", true}, {" y", false},
      {"j", false},  {"N", false}, {"n", false}, {"", false},
  };
  for (auto [answer, yes] : answers) EXPECT_EQ(driver::IsYes(answer), yes) << '"' << answer << '"';
}

// The last three characters are cut without looking for a dot, so "vecballs" loses "lls". A name
// shorter than three characters is replaced as a whole.
TEST(Dialogue, MusicFileNameReplacesTheLastThreeCharacters) {
  const std::pair<const char*, const char*> names[] = {
      {"D:\\DEMO\\X.EXE", "D:\\DEMO\\X.MOD"},
      {"/opt/show/vecballs.EXE", "/opt/show/vecballs.MOD"},
      {"/opt/show/vecballs", "/opt/show/vecbaMOD"},  // no extension: a damaged name
      {"ab", "MOD"},
  };
  for (auto [path, name] : names) EXPECT_EQ(driver::MusicFileNameFor(path), name);
}

// Text without a leading number keeps the current value, 7 here. Otherwise the low eight bits
// remain: 300 - 256 = 44, -1 becomes 255 and 65541 - 65536 = 5.
TEST(Dialogue, IrqAnswerIsTheLeadingNumberOrUnchanged) {
  const std::pair<const char*, int> answers[] = {
      {"5", 5}, {" 9 or so", 9}, {"7abc", 7}, {"abc", 7}, {"", 7},
      {"0", 0}, {"300", 44},     {"-1", 255}, {"+3", 3},  {"65541", 5},
  };
  for (auto [answer, irq] : answers) {
    EXPECT_EQ(driver::ParseIrqAnswer(answer, 7), irq) << '"' << answer << '"';
  }
}

// The Pro flag takes precedence over the version. The trailing blank separates the description
// from the next word of the question.
TEST(Dialogue, CardDescriptionIsProOrTheVersion) {
  pc::Machine m;
  player::ResetProgramState();
  player::BlasterPro = 1;
  EXPECT_EQ(driver::CardDescription(), "PRO ");
  player::BlasterPro = 0;
  player::DspVersionMajor = 2;
  player::DspVersionMinor = 1;
  EXPECT_EQ(driver::CardDescription(), "2.1 ");
  player::DspVersionMajor = 4;
  player::DspVersionMinor = 5;
  EXPECT_EQ(driver::CardDescription(), "4.5 ");
}

struct DialogueRun {
  std::string output;
  double seconds;
};

DialogueRun Dialogue(const std::string& answers, std::optional<uint8_t> card_type,
                     const std::string& program_path = "/nonexistent/VECBALLS.EXE") {
  pc::StringConsole console(answers);
  pc::MachineConfig config;
  config.program_path = program_path;
  if (card_type) {
    config.card = pc::BlasterSettings{};
    config.card->type = *card_type;
  } else {
    // Cleared explicitly so that a card in the default configuration cannot take part.
    config.card.reset();
  }
  pc::Machine m(config, {.console = &console});
  // These are globals shared by all tests in the process; answers from an earlier dialogue must
  // not leak into this one.
  driver::ResetProgramState();
  gfx::ResetProgramState();
  player::ResetProgramState();
  player::InitPlayerDefaults();
  pc::Regs regs;
  // Function 00h with mode 03h: 80-column colour text, so the dialogue starts on a text screen.
  regs.ax = 0x0003;
  pc::Intr(0x10, regs);
  driver::RunDialogue();
  return {console.output(), pc::ToSeconds(m.Now())};
}

const char* kFirstQuestion = "Do you have an IBM PC 386 with more than 20MHz [Y/N] ? ";

TEST(Dialogue, WithoutACardOnlyTheFirstQuestionIsAsked) {
  // The second answer is left over, since without a card there is no second question.
  auto run = Dialogue("y\ny\n", std::nullopt);
  EXPECT_NE(run.output.find(std::string(kFirstQuestion) + "y\n"), std::string::npos);
  EXPECT_EQ(run.output.find("Do you want"), std::string::npos);
  EXPECT_TRUE(driver::FastMachine);
  EXPECT_FALSE(driver::MusicEnabled);
}

TEST(Dialogue, AnEmptyFirstAnswerIsNoAndAnEmptySecondIsYes) {
  auto run = Dialogue("\n\n", 4);
  EXPECT_FALSE(driver::FastMachine);
  EXPECT_NE(run.output.find("Do you want to use your SOUNDBLASTER PRO for sound [Y/N] ? \n"),
            std::string::npos)
      << run.output;
  // yes, but the module is missing: the message and a pause of about three seconds
  EXPECT_NE(run.output.find("\nI can't find the music-file. Turning music OFF.\n"),
            std::string::npos);
  EXPECT_NEAR(run.seconds, 3.0, 0.1);
  EXPECT_FALSE(driver::MusicEnabled);
  EXPECT_EQ(driver::MusicFileName, "/nonexistent/VECBALLS.MOD");
}

TEST(Dialogue, AnOlderCardShowsItsVersionAndNoEndsTheDialogue) {
  // The 5 would answer the interrupt question, which must not appear after a no.
  auto run = Dialogue("n\nno\n5\n", 3);
  EXPECT_NE(run.output.find("Do you want to use your SOUNDBLASTER 2.1 for sound [Y/N] ? no\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Interrupt"), std::string::npos);
  EXPECT_FALSE(driver::MusicEnabled);
  EXPECT_LT(run.seconds, 0.5);
}

TEST(Dialogue, AFoundModuleLeadsToTheInterruptQuestionAndTheLoad) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() /
             ("vecballs_dialogue_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // A module of one empty pattern and no samples.
    std::string module(1084 + 1024, '\0');
    // Byte 950 holds the song length and the tag stands at 1080. The 1084 byte header is followed
    // by one pattern of 64 rows * 4 channels * 4 bytes = 1024.
    module[950] = 1;
    module.replace(1080, 4, "M.K.");
    std::ofstream(dir / "SHOW.MOD", std::ios::binary) << module;
  }
  // SHOW.EXE is never created; only its name is used, to arrive at SHOW.MOD.
  auto run = Dialogue("y\ny\n5\n", 4, (dir / "SHOW.EXE").string());
  EXPECT_NE(run.output.find("Please specify your SOUNDBLASTER PRO Interrupt [2,3,5,7] ? 5\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nPlease wait while loading the sound file.\n"), std::string::npos);
  EXPECT_TRUE(driver::MusicEnabled);
  EXPECT_EQ(driver::SoundIrq, 5);
  EXPECT_EQ(player::SongLength, 1);
  // Reached even when a check above has failed, because EXPECT macros do not leave the test.
  std::filesystem::remove_all(dir);
}

}  // namespace
