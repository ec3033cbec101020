#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/launch/options.h"

namespace {

using host::HeadlessOptions;
using host::ParseHeadlessArgs;

TEST(HeadlessOptions, GoodCommandLines) {
  struct Case {
    std::vector<std::string> argv;
    void (*check)(const HeadlessOptions&);
  };
  const Case cases[] = {
      {{},
       [](const HeadlessOptions& o) {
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
         ASSERT_EQ(o.keys.size(), 5u);
         EXPECT_EQ(o.keys[0].at, pc::Seconds(3));
         EXPECT_EQ(o.keys[0].make_code, 0x01);
         EXPECT_EQ(o.keys[1].at, pc::Milliseconds(4500));
         EXPECT_EQ(o.keys[1].make_code, 0x39);
         EXPECT_EQ(o.keys[2].at, 0);
         EXPECT_EQ(o.keys[2].make_code, 0x1C);
         EXPECT_EQ(o.keys[3].make_code, 0x10);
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
      {{"--wav", "out.wav", "--seed", "4294967295", "--limit", "7.5"},
       [](const HeadlessOptions& o) {
         EXPECT_EQ(o.wav, "out.wav");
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
         EXPECT_EQ(o.args, (std::vector<std::string>{"bps", "--limit", "x"}));
         EXPECT_EQ(o.limit, pc::Seconds(1800));
       }},
      {{"--"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.args.empty()); }},
      {{"--help"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.help); }},
      {{"-h"}, [](const HeadlessOptions& o) { EXPECT_TRUE(o.help); }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.argv) line += a + " ";
    SCOPED_TRACE(line);
    host::HeadlessParse p = ParseHeadlessArgs(c.argv);
    ASSERT_EQ(p.error, "");
    c.check(p.options);
  }
}

TEST(HeadlessOptions, BadCommandLines) {
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"-x"},
      {"bps"},  // the program's arguments come after --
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
  };
  for (const auto& argv : cases) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_NE(ParseHeadlessArgs(argv).error, "");
  }
}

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
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, c.code);
    }
  }
}

TEST(HeadlessOptions, Seconds) {
  EXPECT_EQ(host::ParseSeconds("0"), 0);
  EXPECT_EQ(host::ParseSeconds("1800"), pc::Seconds(1800));
  EXPECT_EQ(host::ParseSeconds("0.001"), pc::Milliseconds(1));
  EXPECT_EQ(host::ParseSeconds(".5"), pc::Milliseconds(500));
  EXPECT_FALSE(host::ParseSeconds("1s").has_value());
  EXPECT_FALSE(host::ParseSeconds("+1").has_value());
  EXPECT_FALSE(host::ParseSeconds("1e99").has_value());
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(host::UnescapeAnswers(c.in), c.out);
  }
}

TEST(HeadlessOptions, BlasterChoice) {
  struct Case {
    std::optional<std::string> option;
    const char* environment;
    bool ok;
    bool card;
    uint16_t base;
  };
  const Case cases[] = {
      {std::nullopt, nullptr, true, true, 0x220},  // the default
      {std::nullopt, "A240 I5 D1 T4", true, true, 0x240},
      {"A260 I5 D1 T3", "A240 I5 D1 T4", true, true, 0x260},  // the option wins
      {"none", "A240 I5 D1 T4", true, false, 0},
      {std::nullopt, "none", true, false, 0},
      {"A2Z0", nullptr, false, false, 0},
      {std::nullopt, "I99", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.value_or("(none)") + " / " + (c.environment ? c.environment : "-"));
    std::optional<pc::BlasterSettings> card;
    std::string error;
    bool ok = host::ChooseBlaster(c.option, c.environment, &card, &error);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error.empty(), c.ok);
    EXPECT_EQ(card.has_value(), c.card);
    if (card) {
      EXPECT_EQ(card->base, c.base);
    }
  }
}

}  // namespace
