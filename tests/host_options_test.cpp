/*
 * Feeds tables of inputs to the headless host's option and settings functions and compares what
 * comes back. ParseHeadlessArgs takes a whole argument list and returns the options with an error
 * string, which is empty on success; the parsers for key names, times and answer text are also
 * called by themselves, where more odd spellings fit. CompleteSettings runs on options already
 * parsed and takes what the command line left open from the environment, so its test parses first.
 * The tests share no state, and their loops name the row at hand with SCOPED_TRACE so that a
 * failure can be traced to its input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless_options.h"

namespace {

using host::HeadlessOptions;
using host::ParseHeadlessArgs;

// The argument lists begin with the first option, not with a program name. A row's check runs on
// options that parsed without an error.
TEST(HeadlessOptions, GoodCommandLines) {
  struct Case {
    std::vector<std::string> argv;
    // A plain function pointer, so the rows' lambdas must capture nothing; a check sees just the
    // options handed to it.
    void (*check)(const HeadlessOptions&);
  };
  const Case cases[] = {
      {{},
       [](const HeadlessOptions& o) {
         // An empty command line shows the defaults. Options held as std::optional keep "not
         // given" apart from an empty value: --answers with "" gives a set, empty string further
         // down.
         EXPECT_FALSE(o.answers.has_value());
         EXPECT_EQ(o.limit, pc::Seconds(1800));
         EXPECT_FALSE(o.seed.has_value());
         EXPECT_TRUE(o.keys.empty());
         EXPECT_TRUE(o.args.empty());
         EXPECT_FALSE(o.help);
       }},
      {{"--answers", "n\\ny\\n7"},
       [](const HeadlessOptions& o) { EXPECT_EQ(*o.answers, "n\ny\n7"); }},
      {{"--answers=y\nn"}, [](const HeadlessOptions& o) { EXPECT_EQ(*o.answers, "y\nn"); }},
      {{"--answers", "n", "--answers", "y"},
       [](const HeadlessOptions& o) { EXPECT_EQ(*o.answers, "n\ny"); }},
      {{"--answers", ""}, [](const HeadlessOptions& o) { EXPECT_EQ(*o.answers, ""); }},
      {{"--key", "3:esc", "--key=4.5:Space", "--key", "0:1c", "--key", "1:q", "--key", "2:0"},
       [](const HeadlessOptions& o) {
         // The lines below index the list, so a wrong size has to stop here. Inside a lambda
         // ASSERT leaves that lambda alone, and the loop goes on with the next row.
         ASSERT_EQ(o.keys.size(), 5u);
         EXPECT_EQ(o.keys[0].at, pc::Seconds(3));
         EXPECT_EQ(o.keys[0].make_code, 0x01);
         EXPECT_EQ(o.keys[1].at, pc::Milliseconds(4500));
         EXPECT_EQ(o.keys[1].make_code, 0x39);
         // Keys stay in the order of the command line and are not sorted by time: this one, at 0
         // s, comes after those at 3 s and 4.5 s.
         EXPECT_EQ(o.keys[2].at, 0);
         // Two hex digits are the make code itself, so "1c" becomes 0x1C.
         EXPECT_EQ(o.keys[2].make_code, 0x1C);
         EXPECT_EQ(o.keys[3].make_code, 0x10);
         // A single character is a key's name before it is a number: "0" is the key 0 with make
         // code 0x0B, not code 0.
         EXPECT_EQ(o.keys[4].make_code, 0x0B);
       }},
      {{"--shot", "10:a.png", "--shot", "0.25:dir/b:c.png", "--shots", "frames"},
       [](const HeadlessOptions& o) {
         ASSERT_EQ(o.shots.size(), 2u);
         EXPECT_EQ(o.shots[0].at, pc::Seconds(10));
         EXPECT_EQ(o.shots[0].file, "a.png");
         EXPECT_EQ(o.shots[1].at, pc::Milliseconds(250));
         EXPECT_EQ(o.shots[1].file, "dir/b:c.png");  // only the first colon separates
         EXPECT_EQ(o.shots_dir, "frames");
       }},
      {{"--xray", "3:a.png", "--xray=4.5:b.png", "--xray-shots", "views"},
       [](const HeadlessOptions& o) {
         // --xray is also the beginning of --xray-shots. A name spelled in full is taken as it
         // stands, so it does not count as an ambiguous short form; --shot and --shots work the
         // same way.
         ASSERT_EQ(o.xrays.size(), 2u);
         EXPECT_EQ(o.xrays[0].at, pc::Seconds(3));
         EXPECT_EQ(o.xrays[0].file, "a.png");
         EXPECT_EQ(o.xrays[1].at, pc::Milliseconds(4500));
         EXPECT_EQ(o.xrays[1].file, "b.png");
         EXPECT_EQ(o.xray_dir, "views");
         EXPECT_TRUE(o.shots.empty());
       }},
      {{"--seek", "30:20,10.5:0", "--seek=2:3"},
       [](const HeadlessOptions& o) {
         // One --seek may hold several pairs parted by commas, and a later --seek adds to the list
         // instead of replacing it. Here two pairs and then one give three, in the order written.
         EXPECT_EQ(o.seeks, (std::vector<host::Seek>{{pc::Seconds(30), pc::Seconds(20)},
                                                     {pc::Milliseconds(10500), 0},
                                                     {pc::Seconds(2), pc::Seconds(3)}}));
       }},
      {{"--wav", "out.wav", "--seed", "4294967295", "--limit", "7.5"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(o.wav, "out.wav");
         // The largest seed that fits 32 bits, 2^32 - 1. One more, 4294967296, is among the
         // refused command lines below.
         EXPECT_EQ(*o.seed, 4294967295u);
         EXPECT_EQ(o.limit, pc::Milliseconds(7500));
       }},
      {{"--program-path", "C:\\DEMO\\X.EXE", "--blaster", "none"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(*o.program_path, "C:\\DEMO\\X.EXE");
         EXPECT_EQ(*o.blaster, "none");
       }},
      {{"--seed", "1", "--", "bps", "--limit", "x"},
       [](const HeadlessOptions& o) {
         // Behind "--" nothing is read as an option. "--limit x" would be an error in front of it,
         // but here both words pass to the program and the limit keeps its default.
         EXPECT_EQ(o.args, (std::vector<std::string>{"bps", "--limit", "x"}));
         EXPECT_EQ(o.limit, pc::Seconds(1800));
       }},
      {{"--"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.args.empty()); }},
      // Other words are the program's too, as for vecballs.
      {{"bps", "--seed", "2", "x", "--", "--odd"},
       [](const HeadlessOptions& o) {
         // A plain word does not end the options: --seed after "bps" is still read. The "--"
         // itself is dropped from the program's arguments.
         EXPECT_EQ(o.args, (std::vector<std::string>{"bps", "x", "--odd"}));
         EXPECT_EQ(*o.seed, 2u);
       }},
      {{"--help"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.help); }},
      {{"-h"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.help); }},
      {{"-V"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.version); }},
      // The short forms, apart and attached.
      {{"-a", "n", "-s7", "-k", "1:esc", "-m", "386sx-16", "-l", "5", "-w", "x.wav", "-bnone"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(*o.answers, "n");
         EXPECT_EQ(*o.seed, 7u);
         ASSERT_EQ(o.keys.size(), 1u);
         EXPECT_EQ(o.keys[0].make_code, 0x01);
         EXPECT_EQ(std::string(o.machine->name), "386sx-16");
         EXPECT_EQ(o.limit, pc::Seconds(5));
         EXPECT_EQ(o.wav, "x.wav");
         EXPECT_EQ(*o.blaster, "none");
       }},
      // A value that looks like an option is still the value.
      {{"--answers", "-h", "--blaster=--x"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(*o.answers, "-h");
         EXPECT_FALSE(o.help);
         EXPECT_EQ(*o.blaster, "--x");
       }},
      // A long name may be shortened while it names one option.
      {{"--lim=2", "--mach", "386sx-16", "--stat"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(o.limit, pc::Seconds(2));
         EXPECT_EQ(std::string(o.machine->name), "386sx-16");
         EXPECT_TRUE(o.stats);
       }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.argv) line += a + " ";
    SCOPED_TRACE(line);
    host::HeadlessParse p = ParseHeadlessArgs(c.argv);
    // This ASSERT stands in the test's own body, so a row that fails to parse ends the whole test
    // and its check never looks at unfinished options.
    ASSERT_EQ(p.error, "");
    c.check(p.options);
  }
}

// A row passes with any message at all; the wording is not compared. Some rows are refused by the
// option and not by the value's parser: ParseSeconds takes "0", yet a limit of 0 is an error.
TEST(HeadlessOptions, BadCommandLines) {
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"-x"},
      {"--answers"},
      {"--key", "esc"},
      {"--key", "3:"},
      {"--key", "3:escape2"},
      {"--key", "-1:esc"},
      {"--key", "x:esc"},
      {"--key", "1:80"},  // a break code
      {"--key", "1:00"},
      {"--key", "1:123"},
      {"--shot", "5"},
      {"--shot", "5:"},
      {"--shots", ""},
      {"--xray", "5"},
      {"--xray", "5:"},
      {"--xray", "x:a.png"},
      {"--xray-shots", ""},
      {"--wav", ""},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--seed", "12abc"},
      {"--seed", ""},
      {"--limit", "0"},
      {"--limit", "-3"},
      {"--limit", "inf"},
      {"--limit", "nan"},
      {"--limit", "1e3"},
      {"--limit", ""},
      {"--program-path", ""},
      {"--help=yes"},
      {"--sh", "x"},  // --shot or --shots
      {"-z"},
      {"-k"},
      {"--machine", "pentium"},
      {"--video", "noextension"},
      {"--seek", "30"},
      {"--seek", "30:"},
      {"--seek", ":20"},
      {"--seek", "30:20,"},
      {"--seek", "30:20,,1:2"},
      {"--seek", "-1:2"},
      {"--seek", "1:2:3"},
      {"--seek", "1:2", "--video", "x.mkv"},  // a video has one timeline
  };
  for (const auto& argv : cases) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_NE(ParseHeadlessArgs(argv).error, "");
  }
}

// A name is matched without regard to case; two hex digits, with or without 0x, give the code
// directly. Codes run from 0x01 to 0x7F, so "7F" passes while "ff" does not, and "f1" is refused
// under either reading. "1" is the key 1 (0x02), but "01" is code 0x01.
TEST(HeadlessOptions, KeyNames) {
  struct Case {
    const char* name;
    int code;  // -1: not a key
  };
  const Case cases[] = {
      {"esc", 0x01},    {"ESC", 0x01}, {"escape", 0x01}, {"space", 0x39}, {"enter", 0x1C},
      {"return", 0x1C}, {"a", 0x1E},   {"Z", 0x2C},      {"m", 0x32},     {"1", 0x02},
      {"9", 0x0A},      {"0", 0x0B},   {"1c", 0x1C},     {"0x39", 0x39},  {"7F", 0x7F},
      {"01", 0x01},     {"", -1},      {"-", -1},        {"f1", -1},      {"spaces", -1},
      {"0x", -1},       {"zz", -1},    {"ff", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = host::ParseKeyName(c.name);
    if (c.code < 0) {
      EXPECT_FALSE(code.has_value());
    } else {
      // Reading an empty optional is undefined, so a missing code must end the test before the
      // comparison.
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, c.code);
    }
  }
}

// pc::Time counts nanoseconds, so 0.0000000015 s is 1.5 ns and rounds to 2, while 1.4 ns rounds to
// 1. The greatest time taken is 1000000000 s; half a second more is refused. Signs, exponents, hex
// and blanks are refused too, though strtod would take them.
TEST(HeadlessOptions, Seconds) {
  struct Case {
    const char* text;
    pc::Time time;  // -1: refused
  };
  const Case cases[] = {
      {"0", 0},
      {"1800", pc::Seconds(1800)},
      {"0.001", pc::Milliseconds(1)},
      {".5", pc::Milliseconds(500)},
      {"1.", pc::Seconds(1)},
      {"7.25", pc::Milliseconds(7250)},
      {"0.123456789", 123456789},  // to the nanosecond
      {"0.0000000015", 2},         // a tenth digit rounds
      {"0.0000000014", 1},
      {"1000000000", pc::Seconds(1000000000)},
      {"1000000000.5", -1},
      {"99999999999999999999", -1},
      {"1s", -1},
      {"+1", -1},
      {"-1", -1},
      {"1e99", -1},
      {"1e3", -1},
      {"inf", -1},
      {"nan", -1},
      {"0x10", -1},
      {".", -1},
      {"", -1},
      {"1.2.3", -1},
      {"1,5", -1},
      {" 1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<pc::Time> t = host::ParseSeconds(c.text);
    if (c.time < 0) {
      // The message after << is evaluated only when the expectation fails, and then t holds a
      // value, so *t is valid there.
      EXPECT_FALSE(t.has_value()) << *t;
    } else {
      // Compares the optional itself: an empty one equals no time, so a refusal shows as a failure
      // without a separate check.
      EXPECT_EQ(t, c.time);
    }
  }
}

// Backslash-n and the comma both become a line feed. A doubled backslash is used up as a pair
// first, so a\\nb turns into a\nb with a real backslash and no line feed. A backslash before
// another letter, or at the end, stays.
TEST(HeadlessOptions, AnswerEscapes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"n", "n"},
      {"n\\ny", "n\ny"},
      {"n\ny", "n\ny"},
      {"\\n", "\n"},
      {"a\\\\nb", "a\\nb"},
      {"x\\ty", "x\\ty"},
      {"trailing\\", "trailing\\"},
      {"n,y,7", "n\ny\n7"},  // as the page's answers=n,y,7
      {",", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(host::UnescapeAnswers(c.in), c.out);
  }
}

TEST(HeadlessOptions, BlasterChoice) {
  struct Case {
    // nullopt means not given and lets the next source decide; an empty string was given and is an
    // error.
    std::optional<std::string> option;
    std::optional<std::string> environment;
    bool ok;
    bool card;
    uint16_t base;
    const char* error;  // the start of the message
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, true, 0x220, ""},  // the default
      {std::nullopt, "A240 I5 D1 T4", true, true, 0x240, ""},
      {"A260 I5 D1 T3", "A240 I5 D1 T4", true, true, 0x260, ""},  // the option wins
      {"A260 I5 D1 T3", "junk", true, true, 0x260, ""},           // and the variable is not read
      {"none", "A240 I5 D1 T4", true, false, 0, ""},
      {std::nullopt, "none", true, false, 0, ""},
      {"A2Z0", std::nullopt, false, false, 0, "--blaster: bad BLASTER setting"},
      {std::nullopt, "I99", false, false, 0, "BLASTER: bad BLASTER setting"},
      // Set but empty is no setting a card can have, in every program.
      {std::nullopt, "", false, false, 0, "BLASTER: empty BLASTER setting"},
      {"", std::nullopt, false, false, 0, "--blaster: empty BLASTER setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.value_or("(none)") + " / " + c.environment.value_or("-"));
    std::optional<pc::BlasterSettings> card;
    std::string error;
    bool ok = host::ChooseBlaster(c.option, c.environment, &card, &error);
    EXPECT_EQ(ok, c.ok);
    // Each string starts with "", so for the rows that succeed this proves nothing; the next
    // expectation is what demands an empty message there.
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_EQ(error.empty(), c.ok);
    EXPECT_EQ(card.has_value(), c.card);
    // "none" succeeds without a card, so success alone does not mean there is a base to compare.
    if (card) {
      EXPECT_EQ(card->base, c.base);
    }
  }
}

// The command line goes before the environment, and a variable it overrides is not even checked:
// "bogus" does no harm beside -m. An empty machine variable counts as unset, unlike an empty
// BLASTER.
TEST(HeadlessOptions, SettingsLeftOpenComeFromTheEnvironment) {
  struct Case {
    std::vector<std::string> argv;
    host::Environment environment;
    const char* machine;       // nullptr: the default class
    const char* program_path;  // the settled argument 0
    const char* error;         // the start of the message; empty: settled
  };
  auto with_machine = [](const char* name) {
    host::Environment e;
    e.machine = name;
    return e;
  };
  const Case cases[] = {
      {{}, {}, nullptr, "/default/vecballs.EXE", ""},
      {{}, with_machine("386sx-16"), "386sx-16", "/default/vecballs.EXE", ""},
      {{"--machine", "486dx2-66"},
       with_machine("386sx-16"),
       "486dx2-66",
       "/default/vecballs.EXE",
       ""},
      {{"-m", "386sx-16"}, with_machine("bogus"), "386sx-16", "/default/vecballs.EXE", ""},
      {{}, with_machine(""), nullptr, "/default/vecballs.EXE", ""},
      {{}, with_machine("bogus"), nullptr, "", "VECBALLS_MACHINE: unknown machine \"bogus\""},
      {{"--program-path", "C:\\X.EXE"}, {}, nullptr, "C:\\X.EXE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    host::HeadlessParse p = ParseHeadlessArgs(c.argv);
    ASSERT_EQ(p.error, "");
    std::optional<pc::BlasterSettings> card;
    std::string error;
    const bool ok =
        host::CompleteSettings(c.environment, "/default/vecballs.EXE", &p.options, &card, &error);
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_EQ(ok, std::string(c.error).empty());
    // After a failure the options are not looked at, so the machine and path columns of such a row
    // have no meaning.
    if (!ok) continue;
    // The machine pointer stays null when neither source names one. Both sides then turn into
    // "(default)", which avoids reading through null.
    EXPECT_EQ(p.options.machine ? std::string(p.options.machine->name) : "(default)",
              c.machine ? c.machine : "(default)");
    EXPECT_EQ(*p.options.program_path, c.program_path);
    // No row chooses a sound card, so the default one must have been filled in.
    EXPECT_TRUE(card.has_value());
  }
}

}  // namespace
