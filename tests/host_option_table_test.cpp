// The option table's parser and its --help, on a small table of every kind of option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/launch/option_table.h"

namespace {

struct Seen {
  std::vector<std::string> events;  // "name=value" for each option, "word" for each word
  bool help = false;
};

host::CommandLine Table(Seen* seen, bool words_before_dashes = true) {
  auto record = [seen](const std::string& name) {
    return [seen, name](const std::string& value) {
      if (value == "bad") return "--" + name + " refuses bad";
      seen->events.push_back(name + "=" + value);
      return std::string();
    };
  };
  host::CommandLine line;
  line.program = "demo";
  line.usage = "demo [OPTION...] [WORD...]";
  line.summary = "Does nothing, well.";
  line.options = {
      host::WithSecondShort(
          {"out", 'o', "FILE", "where it goes", record("out"), host::Completion::kFile}, 'w'),
      {"quiet", 'q', "", "says less", record("quiet")},
      {"shot", 0, "T", "one", record("shot")},
      {"shots", 0, "DIR", "many,\nand a second line", record("shots")},
      host::HelpOption(&seen->help),
  };
  line.word = [seen](const std::string& word) {
    seen->events.push_back("word " + word);
    return std::string();
  };
  line.words_before_dashes = words_before_dashes;
  line.epilogue = "Exit status: 0.\n";
  return line;
}

TEST(OptionTable, TakesEveryFormInOrder) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--out", "a", "--out=b", "-o", "c", "-od"}, {"out=a", "out=b", "out=c", "out=d"}},
      {{"--out="}, {"out="}},
      {{"-qo", "x"}, {"quiet=", "out=x"}},  // clustered short forms
      {{"-qox"}, {"quiet=", "out=x"}},
      {{"-w", "e", "-wf", "-qwg"}, {"out=e", "out=f", "quiet=", "out=g"}},  // the second form
      {{"w1", "-q", "w2"}, {"word w1", "quiet=", "word w2"}},  // words keep their place
      {{"-", ""}, {"word -", "word "}},
      {{"--out", "--quiet"}, {"out=--quiet"}},  // a value, even one that looks like an option
      {{"--", "--quiet", "-o"}, {"word --quiet", "word -o"}},
      {{"-q", "--", "--"}, {"quiet=", "word --"}},
      {{"--shot", "1", "--shots", "d"}, {"shot=1", "shots=d"}},  // an exact name wins
      {{"--qu", "--ou=z"}, {"quiet=", "out=z"}},                 // an unambiguous abbreviation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Seen seen;
    EXPECT_EQ(host::ParseCommandLine(Table(&seen), c.argv), "");
    EXPECT_EQ(seen.events, c.events);
  }
}

TEST(OptionTable, RefusesWithOneLine) {
  struct Case {
    std::vector<std::string> argv;
    bool words_before_dashes;
    std::string error;
  };
  const Case cases[] = {
      {{"--nope"}, true, "unknown option --nope"},
      {{"--nope=1"}, true, "unknown option --nope"},
      {{"-z"}, true, "unknown option -z"},
      {{"-qz"}, true, "unknown option -z"},
      {{"--out"}, true, "--out needs a value"},
      {{"-o"}, true, "-o needs a value"},
      {{"-q", "-o"}, true, "-o needs a value"},
      {{"-qw"}, true, "-w needs a value"},  // the short form typed
      {{"--quiet=yes"}, true, "--quiet takes no value"},
      {{"--qui=yes"}, true, "--quiet takes no value"},
      {{"--sh", "1"}, true, "--sh is ambiguous (--shot, --shots)"},
      {{"--out", "bad"}, true, "--out refuses bad"},               // the setter's own message
      {{"-q", "--out=bad", "--nope"}, true, "--out refuses bad"},  // the first error stops
      {{"word"}, false, "unexpected argument \"word\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Seen seen;
    EXPECT_EQ(host::ParseCommandLine(Table(&seen, c.words_before_dashes), c.argv), c.error);
  }
  // Without a word setter no word is taken, after -- either.
  Seen seen;
  host::CommandLine line = Table(&seen);
  line.word = nullptr;
  EXPECT_EQ(host::ParseCommandLine(line, {"--", "x"}), "unexpected argument \"x\"");
}

TEST(OptionTable, EachParseStartsAfresh) {
  // The C library's parser keeps its place between calls: a second parse must not start
  // where the first one stopped, in the middle of a cluster or after an error.
  Seen first;
  EXPECT_EQ(host::ParseCommandLine(Table(&first), {"-qz", "-q"}), "unknown option -z");
  Seen second;
  EXPECT_EQ(host::ParseCommandLine(Table(&second), {"-o", "x", "w"}), "");
  EXPECT_EQ(second.events, (std::vector<std::string>{"out=x", "word w"}));
}

TEST(OptionTable, HelpIsMadeFromTheTable) {
  Seen seen;
  EXPECT_EQ(host::CommandLineUsage(Table(&seen)),
            "usage: demo [OPTION...] [WORD...]\n"
            "Does nothing, well.\n"
            "\n"
            "  -o, -w, --out FILE  where it goes\n"
            "  -q, --quiet         says less\n"
            "      --shot T        one\n"
            "      --shots DIR     many,\n"
            "                      and a second line\n"
            "  -h, --help          this text\n"
            "Exit status: 0.\n");
}

}  // namespace
