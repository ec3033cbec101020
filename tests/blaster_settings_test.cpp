/*
 * Checks the parser for sound card settings such as A220 I7 D1 T4. It has three outcomes: settings
 * with an empty error, no settings with an empty error for the word none, and no settings with a
 * message for bad input. A caller needs both the result and the error text to tell a missing card
 * from a mistake.
 */
#include "pc/blaster_settings.h"

#include <gtest/gtest.h>

namespace {

struct GoodCase {
  const char* text;
  uint16_t base;
  uint8_t irq, dma, type;
};

// Letters may be in either case and fields in any order, separated by blanks or tabs; the H, P, M
// and E fields are accepted without changing the result.
TEST(ParseBlaster, AcceptsSettings) {
  const GoodCase cases[] = {
      {"A220 I7 D1 T4", 0x220, 7, 1, 4},
      {"a240 i5 d3 t2", 0x240, 5, 3, 2},
      {"T1 D0 I2 A210", 0x210, 2, 0, 1},
      {"  A280\tI10   D1 T6 ", 0x280, 10, 1, 6},
      {"A220 I5 D1 H5 P330 M220 E620 T6", 0x220, 5, 1, 6},
      {"I9", 0x220, 9, 1, 4},  // missing fields take the defaults
      {"T3", 0x220, 7, 1, 3},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Old text must be cleared on success too.
    std::string error = "stale";
    auto s = pc::ParseBlaster(c.text, &error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(s->base, c.base);
    EXPECT_EQ(s->irq, c.irq);
    EXPECT_EQ(s->dma, c.dma);
    EXPECT_EQ(s->type, c.type);
  }
}

TEST(ParseBlaster, DefaultSettingIsTheStructDefault) {
  auto s = pc::ParseBlaster(pc::kDefaultBlaster, nullptr);
  ASSERT_TRUE(s.has_value());
  pc::BlasterSettings d;
  EXPECT_EQ(s->base, d.base);
  EXPECT_EQ(s->irq, d.irq);
  EXPECT_EQ(s->dma, d.dma);
  EXPECT_EQ(s->type, d.type);
}

TEST(ParseBlaster, NoneMeansNoCard) {
  for (const char* text : {"none", "NONE", "None", " none "}) {
    SCOPED_TRACE(text);
    std::string error = "stale";
    EXPECT_FALSE(pc::ParseBlaster(text, &error).has_value());
    EXPECT_EQ(error, "");
  }
}

// The message quotes the offending token as it was written. A repeated field is refused even with
// the same value, as in t4 T4; none must stand alone; and I0000000007 fails although its value is
// 7.
TEST(ParseBlaster, RejectsMalformedSettingsNamingTheToken) {
  struct BadCase {
    const char* text;
    const char* token;  // must appear in the message
  };
  const BadCase cases[] = {
      {"A200 I7", "A200"},   {"A290", "A290"}, {"A225", "A225"},
      {"A22G", "A22G"},      {"A", "A"},       {"I4", "I4"},
      {"I11", "I11"},        {"I7x", "I7x"},   {"D2", "D2"},
      {"D-1", "D-1"},        {"T0", "T0"},     {"T7", "T7"},
      {"A220 A240", "A240"}, {"I5 I7", "I7"},  {"t4 T4", "T4"},
      {"Xyz", "Xyz"},        {"A220 !", "!"},  {"A220 I7 D1 T4 nonsense", "nonsense"},
      {"none A220", "none"}, {"P", "P"},       {"I0000000007", "I0000000007"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(pc::ParseBlaster(c.text, &error).has_value());
    EXPECT_NE(error.find(std::string("\"") + c.token + "\""), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(ParseBlaster, EmptySettingIsAnError) {
  for (const char* text : {"", "   ", "\t"}) {
    std::string error;
    EXPECT_FALSE(pc::ParseBlaster(text, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
