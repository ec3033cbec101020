// The window's DOS text screen: the program's text as the BIOS teletype writes it, the answer
// typed after it, and where the dialogue goes by what is on standard input.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/process/run.h"
#include "host/window/text_screen.h"
#include "host/window/window_console.h"

namespace {

using host::TextScreen;

// The rows from the top down to the last one that is not blank.
std::vector<std::string> Rows(const TextScreen& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < TextScreen::kRows; ++r) rows.push_back(s.Row(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

struct Cursor {
  int column, row;
  bool operator==(const Cursor&) const = default;
};
Cursor At(const TextScreen& s) {
  return {s.cursor_column(), s.cursor_row()};
}

TEST(TextScreen, WritesAsTheTeletypeDoes) {
  const std::string eighty(80, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    Cursor cursor;
  };
  const Case cases[] = {
      {"lines", "one\ntwo\n", {"one", "two"}, {0, 2}},
      {"no line end", "Do you [Y/N] ? ", {"Do you [Y/N] ?"}, {15, 0}},
      {"a long line goes on at the next row's start",
       std::string(87, 'a'),
       {std::string(80, 'a'), "aaaaaaa"},
       {7, 1}},
      // The cursor leaves the full row at once, so the line end makes a blank row.
      {"a full row and a line end", eighty + "\nnext", {eighty, "", "next"}, {4, 2}},
      {"carriage return", "abcdef\rXY", {"XYcdef"}, {2, 0}},
      {"backspace moves back without erasing", "abc\b\bZ", {"aZc"}, {2, 0}},
      {"backspace stops at the row's start", "\b\bab", {"ab"}, {2, 0}},
      {"a backspace does not go back up a row", "ab\ncd\b\b\bX", {"ab", "Xd"}, {1, 1}},
      {"tabs to every eighth column", "a\tb\t\tc", {"a       b               c"}, {25, 0}},
      {"the bell shows nothing", "a\ab", {"ab"}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen s;
    s.Write(c.text);
    EXPECT_EQ(Rows(s), c.rows);
    EXPECT_EQ(At(s), c.cursor);
  }
}

TEST(TextScreen, ScrollsUpPastTheBottomRow) {
  TextScreen s;
  for (int i = 0; i < 30; ++i) s.Write("line " + std::to_string(i) + "\n");
  // Lines 0 to 5 went off the top; the cursor waits on the blank bottom row.
  EXPECT_EQ(s.Row(0), "line 6");
  EXPECT_EQ(s.Row(23), "line 29");
  EXPECT_EQ(s.Row(24), "");
  EXPECT_EQ(At(s), (Cursor{0, 24}));
  // A row filled to its end at the bottom scrolls too.
  s.Write(std::string(80, '=') + "z");
  EXPECT_EQ(s.Row(23), std::string(80, '='));
  EXPECT_EQ(s.Row(24), "z");
  EXPECT_EQ(s.Row(0), "line 7");
  s.Clear();
  EXPECT_TRUE(Rows(s).empty());
  EXPECT_EQ(At(s), (Cursor{0, 0}));
}

TEST(TextScreen, TheAnswerIsEchoedAsItIsTyped) {
  TextScreen s;
  s.Write("Interrupt [2,3,5,7] ? ");
  s.Type("57");
  EXPECT_EQ(s.Row(0), "Interrupt [2,3,5,7] ? 57");
  EXPECT_EQ(At(s), (Cursor{24, 0}));
  s.Backspace();
  EXPECT_EQ(s.Row(0), "Interrupt [2,3,5,7] ? 5");
  s.Backspace();
  s.Backspace();  // nothing left to take back: the prompt stays
  EXPECT_EQ(s.Row(0), "Interrupt [2,3,5,7] ?");
  EXPECT_EQ(At(s), (Cursor{22, 0}));
  // Control characters are not typed text.
  s.Type("\t7\x1b\x7f\n");
  EXPECT_EQ(s.typed(), "7");
  // Text the program writes meanwhile goes before the answer.
  s.Write("!");
  EXPECT_EQ(s.Row(0), "Interrupt [2,3,5,7] ? !7");
  // Enter takes it off the screen, for the console to echo when the program reads it.
  EXPECT_EQ(s.TakeAnswer(), "7");
  EXPECT_EQ(s.typed(), "");
  EXPECT_EQ(Rows(s), (std::vector<std::string>{"Interrupt [2,3,5,7] ? !"}));
  EXPECT_EQ(At(s), (Cursor{23, 0}));
  EXPECT_EQ(s.TakeAnswer(), "");
}

TEST(TextScreen, ALongAnswerWrapsAndScrollsUntilItIsTakenBack) {
  TextScreen s;
  for (int i = 0; i < 24; ++i) s.Write("row " + std::to_string(i) + "\n");
  s.Write("? ");
  const std::string answer(100, 'k');
  s.Type(answer);
  // The answer runs past the bottom: the screen shows it scrolled up a row.
  EXPECT_EQ(s.Row(0), "row 1");
  EXPECT_EQ(s.Row(23), "? " + std::string(78, 'k'));
  EXPECT_EQ(s.Row(24), std::string(22, 'k'));
  s.CancelAnswer();
  EXPECT_EQ(s.Row(0), "row 0");
  EXPECT_EQ(s.Row(24), "?");
  // No longer than a DOS line input takes.
  s.Type(std::string(300, 'q'));
  EXPECT_EQ(s.typed().size(), TextScreen::kMaxTyped);
}

TEST(TextScreen, EveryChangeIsSeen) {
  TextScreen s;
  uint64_t seen = s.version();
  auto changed = [&] {
    bool c = s.version() != seen;
    seen = s.version();
    return c;
  };
  s.Write("a");
  EXPECT_TRUE(changed());
  s.Type("b");
  EXPECT_TRUE(changed());
  s.Backspace();
  EXPECT_TRUE(changed());
  s.Type("c");
  changed();
  s.TakeAnswer();
  EXPECT_TRUE(changed());
  s.Clear();
  EXPECT_TRUE(changed());
  EXPECT_FALSE(changed());
}

// A descriptor for each kind of standard input a desktop, a shell or a script gives.
TEST(ConsolePlace, ByWhatIsOnStandardInput) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vb_console_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string empty = (dir / "empty").string(), answers = (dir / "answers").string();
  std::fclose(std::fopen(empty.c_str(), "w"));
  std::FILE* f = std::fopen(answers.c_str(), "w");
  std::fputs("n\n", f);
  std::fclose(f);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int read_to_end = open(answers.c_str(), O_RDONLY);
  char buffer[8];
  ASSERT_EQ(read(read_to_end, buffer, sizeof buffer), 2);

  using host::ConsolePlace;
  struct Case {
    const char* name;
    int fd;
    ConsolePlace place;
  };
  const Case cases[] = {
      {"/dev/null, as a desktop menu gives", open("/dev/null", O_RDONLY), ConsolePlace::kWindow},
      {"no descriptor at all", 1000, ConsolePlace::kWindow},
      {"an empty file", open(empty.c_str(), O_RDONLY), ConsolePlace::kWindow},
      {"a file read to its end", read_to_end, ConsolePlace::kWindow},
      {"a file of answers", open(answers.c_str(), O_RDONLY), ConsolePlace::kInputThenWindow},
      {"a pipe", pipe_fds[0], ConsolePlace::kInputThenWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::InputDevice input = host::DescribeInput(c.fd);
    EXPECT_FALSE(input.terminal);
    EXPECT_EQ(host::ChooseConsolePlace(std::nullopt, input), c.place);
    // The options overrule it.
    EXPECT_EQ(host::ChooseConsolePlace("window", input), ConsolePlace::kWindow);
    EXPECT_EQ(host::ChooseConsolePlace("terminal", input), ConsolePlace::kTerminal);
    if (c.fd != 1000) close(c.fd);
  }
  // A terminal keeps the dialogue unless told otherwise.
  host::InputDevice terminal;
  terminal.terminal = true;
  EXPECT_EQ(host::ChooseConsolePlace(std::nullopt, terminal), ConsolePlace::kTerminal);
  EXPECT_EQ(host::ChooseConsolePlace("window", terminal), ConsolePlace::kWindow);
  close(pipe_fds[1]);
  fs::remove_all(dir);
}

// The console on a window of SDL's offscreen driver, its keys pushed as SDL's events.
class WindowConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
  }
  void TearDown() override {
    window_.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  }
  static void Push(const SDL_Event& event) {
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
  }
  static void Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    Push(e);
  }
  static void Key(SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    Push(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    Push(e);
  }
  static void CloseRequest() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
  }
  host::Window window_{2};
};

TEST_F(WindowConsoleTest, TheAnswerIsTypedInTheWindow) {
  host::WindowConsole console(window_, host::ConsolePlace::kWindow);
  EXPECT_TRUE(console.in_window());
  std::string error;
  ASSERT_TRUE(console.Show(&error)) << error;
  EXPECT_TRUE(console.shown());
  console.Write("Interrupt [2,3,5,7] ? ");
  // Typed, mistyped, corrected, given; then a second answer typed ahead of its question.
  Typed("5x");
  Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  Typed("yes");
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  Typed("y");
  Key(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
  EXPECT_EQ(console.ReadLine(), "5");
  EXPECT_EQ(console.screen().Row(0), "Interrupt [2,3,5,7] ? 5");
  console.Echo("5");  // the DOS line input's echo: the screen has it already
  console.Write("Sure ? ");
  EXPECT_EQ(console.ReadLine(), "y");
  EXPECT_EQ(console.screen().Row(1), "Sure ? y");
  EXPECT_EQ(console.screen().cursor_row(), 2);
}

// Answers from standard input: on the text screen as a terminal would have echoed them, and
// on standard output byte for byte as a terminal shows them without a text screen.
TEST_F(WindowConsoleTest, AnswersFromStandardInputAreEchoedOnBoth) {
  host::WindowConsole console(window_, host::ConsolePlace::kInputThenWindow);
  ::testing::internal::CaptureStdout();
  console.Write("? ");
  console.Echo("a\tb");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "? a\tb\n");
  EXPECT_EQ(console.screen().Row(0), "? a     b");
  EXPECT_FALSE(console.in_window());
}

TEST_F(WindowConsoleTest, ClosingTheWindowEndsTheWaitForAnAnswer) {
  host::WindowConsole console(window_, host::ConsolePlace::kWindow);
  CloseRequest();
  try {
    console.ReadLine();
    ADD_FAILURE() << "no stop";
  } catch (const host::HostStop& stop) {
    EXPECT_EQ(stop.status, 0);
  }
}

// A key pressed from a timer, over and over: the first ones come while the closing text is
// new and do not count, a later one ends the wait.
Uint32 PressSpace(Uint32 interval, void*) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_SPACE;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  SDL_PushEvent(&e);
  return interval;
}

TEST_F(WindowConsoleTest, TheClosingTextStaysUntilAKeyOrAClose) {
  host::WindowConsole console(window_, host::ConsolePlace::kWindow);
  std::string error;
  ASSERT_TRUE(console.Show(&error)) << error;
  console.Write("Until the next show\n");
  // No time limit to speak of: only the key ends these waits.
  const std::chrono::hours forever(24);
  const SDL_TimerID timer = SDL_AddTimer(50, PressSpace, nullptr);
  console.WaitForKey(forever);
  SDL_RemoveTimer(timer);
  EXPECT_TRUE(console.shown());  // the caller closes the window
  CloseRequest();
  console.WaitForKey(forever);
  // And without a key, the limit.
  console.WaitForKey(std::chrono::milliseconds(0));
}

}  // namespace
#else
TEST(TextScreen, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
