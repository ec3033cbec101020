/*
 * Checks how the window front end turns its command line, its environment variables and the place
 * of its executable into settings. Most tests run a table of cases through one host function and
 * compare the result, or the message when the input is refused. An empty error string from
 * ParseWindowArgs stands for success, so the tests look at it before the options. Only the program
 * path test touches the disk, in a temporary folder of its own, and no test depends on another
 * having run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/launch/data_dir.h"
#include "host/launch/window_options.h"

namespace {

using host::ParseWindowArgs;
using host::WindowOptions;

TEST(WindowOptions, OwnOptionsAndTheProgramsArguments) {
  struct Case {
    std::vector<std::string> argv;
    WindowOptions want;
  };
  // Applies a change to default options, so a case names only the fields it sets. The others are
  // still compared, which catches an option that disturbs a field it should leave alone.
  auto with = [](auto change) {
    WindowOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {{}, {}},
      {{"bps"}, with([](WindowOptions& o) { o.args = {"bps"}; })},
      {{"--scale", "2", "bps", "--fullscreen"}, with([](WindowOptions& o) {
         o.scale = 2;
         o.fullscreen = true;
         o.args = {"bps"};
       })},
      {{"--scale=16", "--program-path=/x/Y.EXE"}, with([](WindowOptions& o) {
         o.scale = 16;
         o.program_path = "/x/Y.EXE";
       })},
      {{"--program-path", "D:\\DEMO.EXE"},
       with([](WindowOptions& o) { o.program_path = "D:\\DEMO.EXE"; })},
      // After --, everything is the program's, options too.
      {{"a", "--", "--help", "--scale", "-"}, with([](WindowOptions& o) {
         // The -- itself is dropped, while the words after it are kept in order behind the earlier
         // "a".
         o.args = {"a", "--help", "--scale", "-"};
       })},
      {{"-"}, with([](WindowOptions& o) { o.args = {"-"}; })},
      {{"--help", "--version"}, with([](WindowOptions& o) {
         // Both flags are set: parsing goes on after --help, and choosing between them is left to
         // the caller.
         o.help = true;
         o.version = true;
       })},
      {{"-h"}, with([](WindowOptions& o) { o.help = true; })},
      // The settings the headless front end takes, the same way.
      {{"--answers", "n,y,7", "-s", "1", "--machine=386sx-16", "-b", "none", "bps"},
       with([](WindowOptions& o) {
         // The commas separate answers and become line ends, as if each answer had been typed on
         // its own line.
         o.answers = "n\ny\n7";
         o.seed = 1;
         o.machine = pc::FindMachineClass("386sx-16");
         o.blaster = "none";
         o.args = {"bps"};
       })},
      {{"-f", "-a", "y", "-a", "n"}, with([](WindowOptions& o) {
         o.fullscreen = true;
         // A repeated -a adds another answer after the earlier one instead of replacing it.
         o.answers = "y\nn";
       })},
      {{"--console", "window", "bps"}, with([](WindowOptions& o) {
         o.console = "window";
         o.args = {"bps"};
       })},
      {{"--console=terminal"}, with([](WindowOptions& o) { o.console = "terminal"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    // Options are compared field by field, so a field added to WindowOptions goes unchecked until
    // it gets a line here.
    host::WindowParse p = ParseWindowArgs(c.argv);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.help, c.want.help);
    EXPECT_EQ(p.options.version, c.want.version);
    EXPECT_EQ(p.options.fullscreen, c.want.fullscreen);
    EXPECT_EQ(p.options.scale, c.want.scale);
    EXPECT_EQ(p.options.program_path, c.want.program_path);
    EXPECT_EQ(p.options.args, c.want.args);
    EXPECT_EQ(p.options.answers, c.want.answers);
    EXPECT_EQ(p.options.seed, c.want.seed);
    EXPECT_EQ(p.options.machine, c.want.machine);
    EXPECT_EQ(p.options.blaster, c.want.blaster);
    EXPECT_EQ(p.options.console, c.want.console);
  }
}

TEST(WindowOptions, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> argv;
    std::string error;
  };
  // Messages are compared whole and name the option as it was spelled, such as -s or --seed. A
  // missing value and an empty one differ: --scale at the end of the line needs a value, but
  // --scale followed by "" reaches the number check.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "--scale wants a whole number from 1 to 16, not \"0\""},
      {{"--scale", "17"}, "--scale wants a whole number from 1 to 16, not \"17\""},
      {{"--scale=2x"}, "--scale wants a whole number from 1 to 16, not \"2x\""},
      {{"--scale", ""}, "--scale wants a whole number from 1 to 16, not \"\""},
      {{"--program-path="}, "--program-path needs a path"},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"--seed", "x"}, "--seed wants a number from 0 to 4294967295, not x"},
      {{"-s"}, "-s needs a value"},
      {{"--console", "tty"}, "--console wants window or terminal, not \"tty\""},
      {{"--console"}, "--console needs a value"},
      {{"--machine=8086"}, "unknown machine \"8086\"; the machines are " + pc::MachineClassNames()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    EXPECT_EQ(ParseWindowArgs(c.argv).error, c.error);
  }
}

TEST(WindowOptions, ScaleFromTheOptionTheEnvironmentOrTheDefault) {
  struct Case {
    std::optional<int> option;
    const char* environment;
    int scale;  // 0: an error
  };
  // A null pointer means the variable is unset and gives the default, whereas a variable set to
  // nothing is an error.
  const Case cases[] = {
      {std::nullopt, nullptr, host::kDefaultScale},
      {std::nullopt, "5", 5},
      {4, "junk", 4},  // the option wins, and the variable is not looked at
      {std::nullopt, "", 0},
      {std::nullopt, "0", 0},
      {std::nullopt, "3.5", 0},
      {std::nullopt, "99", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment ? c.environment : "(unset)");
    // No case expects -1, so a success that leaves the scale unset fails the comparison below.
    int scale = -1;
    std::string error;
    bool ok = host::ChooseScale(c.option, c.environment, &scale, &error);
    EXPECT_EQ(ok, c.scale != 0);
    if (ok) {
      EXPECT_EQ(scale, c.scale);
    } else {
      EXPECT_NE(error.find("VECBALLS_SCALE wants a whole number"), std::string::npos);
    }
  }
}

// The window's own variables: 0 and 1 for a switch, nothing else; a log needs a name.
TEST(WindowOptions, EnvironmentSwitchesAndTheFrameLog) {
  struct Case {
    std::optional<std::string> stats, frame_log;
    bool stats_on;
    const char* error;  // the start of the message; empty: taken
  };
  // Empty values are treated differently: an empty VECBALLS_STATS means off, but an empty
  // VECBALLS_FRAME_LOG is refused. A control character is quoted in caret form, so the line end,
  // code 10, shows as ^J because J is 10 + 64.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, ""},
      {"1", std::nullopt, true, ""},
      {"0", std::nullopt, false, ""},
      {"", std::nullopt, false, ""},
      {"2", std::nullopt, false, "VECBALLS_STATS wants 0 or 1, not \"2\""},
      {"yes\n", std::nullopt, false, "VECBALLS_STATS wants 0 or 1, not \"yes^J\""},
      {std::nullopt, "log.txt", false, ""},
      {std::nullopt, "", false, "VECBALLS_FRAME_LOG is set but empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stats.value_or("(unset)") + " " + c.frame_log.value_or("(unset)"));
    // The variables are filled in by hand, so the result does not depend on the environment the
    // tests run in.
    host::Environment e;
    e.stats = c.stats;
    e.frame_log = c.frame_log;
    host::WindowEnvironment w;
    std::string error;
    const bool ok = host::ReadWindowEnvironment(e, std::nullopt, &w, &error);
    // A first character of 0 means an empty message, so the case must be accepted.
    EXPECT_EQ(ok, *c.error == 0) << error;
    // Only as much of the message as the case gives is compared. For an accepted case that is zero
    // characters, which always match, so the check above does the work there.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    if (ok) {
      EXPECT_EQ(w.stats, c.stats_on);
      EXPECT_EQ(w.frame_log, c.frame_log);
    }
  }
}

TEST(ProgramPath, DataFolderThenBuildTreeThenInstalledData) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  const fs::path tree =
      fs::temp_directory_path() / ("vecballs-program-path-test-" + std::to_string(getpid()));
  fs::remove_all(tree);
  fs::create_directories(tree / "build" / "bin");
  fs::create_directories(tree / "usr" / "bin");
  // The module is put only in the build tree. The stream is a temporary that closes at the end of
  // this statement, so the file is complete before the first lookup.
  std::ofstream(tree / "build" / "bin" / host::kModuleFileName) << "module";
  const std::string build_exe = (tree / "build" / "bin" / "vecballs").string();
  const std::string installed_exe = (tree / "usr" / "bin" / "vecballs").string();

  EXPECT_EQ(host::DefaultProgramPath(build_exe, nullptr),
            (tree / "build" / "bin" / "vecballs.EXE").string());
  // No module lies beside this executable, so the path goes from usr/bin over to
  // usr/share/vecballs, although the test creates no file there either.
  EXPECT_EQ(host::DefaultProgramPath(installed_exe, nullptr),
            (tree / "usr" / "share" / "vecballs" / "vecballs.EXE").string());
  // An empty data folder counts as none given.
  EXPECT_EQ(host::DefaultProgramPath(installed_exe, ""),
            (tree / "usr" / "share" / "vecballs" / "vecballs.EXE").string());
  // A data folder wins even over the module beside the build's executable.
  EXPECT_EQ(host::DefaultProgramPath(build_exe, "/data"), "/data/vecballs.EXE");
  // The slash at the end must not be doubled.
  EXPECT_EQ(host::DefaultProgramPath(installed_exe, "/data/"), "/data/vecballs.EXE");
  fs::remove_all(tree);
}

}  // namespace

namespace {

// --help names every key of the show and of the X-ray view, each at the start of its line.
TEST(WindowOptions, HelpListsTheKeysOfTheShowAndOfTheView) {
  host::WindowOptions o;
  const std::string help = host::CommandLineUsage(host::WindowCommandLine(&o));
  for (const char* key : {"Esc", "Space", "F11", "F12", "F9", "F2", "P", "N", "V", "E"}) {
    // The line end and two spaces before the key, with the space after it, keep short names from
    // matching inside other words: "E" is not satisfied by the line for "Esc".
    EXPECT_NE(help.find(std::string("\n  ") + key + " "), std::string::npos) << key;
  }
}

}  // namespace
