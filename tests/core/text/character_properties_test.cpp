// Trimming and numeral checks follow Unicode, not ASCII: a no-break space trims, an Arabic-Indic
// digit or a vulgar fraction is numeric, a zero-width joiner is neither.
#include <gtest/gtest.h>

#include <optional>

#include "core/text/character_properties.h"

namespace moxel {
namespace {

TEST(CharacterProperties, WhitespaceAndNumericValues) {
  struct Row {
    char32_t c;
    bool whitespace;
    std::optional<double> value;
    bool spaceSeparator;
    bool controlOrFormat;
  };
  const Row rows[] = {
      {U' ', true, std::nullopt, true, false},    {U'\t', true, std::nullopt, false, true},
      {U'\n', true, std::nullopt, false, true},   {0x00A0, true, std::nullopt, true, false},
      {0x3000, true, std::nullopt, true, false},  {0x2028, true, std::nullopt, false, false},
      {0x200B, false, std::nullopt, false, true}, {0x200D, false, std::nullopt, false, true},
      {0x202E, false, std::nullopt, false, true}, {U'a', false, std::nullopt, false, false},
      {U'7', false, 7.0, false, false},           {0x0663, false, 3.0, false, false},
      {0x00BD, false, 0.5, false, false},         {0x216B, false, 12.0, false, false},
      {0xFF19, false, 9.0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<unsigned>(row.c));
    EXPECT_EQ(isWhitespace(row.c), row.whitespace);
    EXPECT_EQ(numericValue(row.c), row.value);
    EXPECT_EQ(isSpaceSeparator(row.c), row.spaceSeparator);
    EXPECT_EQ(isControlOrFormat(row.c), row.controlOrFormat);
  }
}

TEST(CharacterProperties, TrimsUnicodeWhitespaceAtBothEnds) {
  EXPECT_EQ(trimWhitespace(u"\u00A0 \tnote\u3000\n"), u"note");
  EXPECT_EQ(trimWhitespace(u" a b "), u"a b");
  EXPECT_EQ(trimWhitespace(u" \U0001F600 "), u"\U0001F600");
  EXPECT_EQ(trimWhitespace(u"\u2003\u2003"), u"");
  EXPECT_EQ(trimWhitespace(std::string_view("\xC2\xA0 note \xE3\x80\x80")), "note");
  EXPECT_EQ(trimWhitespace(std::string_view(" x\xE2\x82 ")), "x\xE2\x82") << "a bad byte is kept";
  EXPECT_EQ(trimWhitespace(std::string_view("   ")), "");
}

TEST(CharacterProperties, TrimsSpacesAndTabsButKeepsLineBreaks) {
  EXPECT_EQ(trimSpacesAndTabs("\t\xC2\xA0 title \xE3\x80\x80\t"), "title");
  EXPECT_EQ(trimSpacesAndTabs(" line\r"), "line\r");
  EXPECT_EQ(trimSpacesAndTabs("\nline "), "\nline");
  EXPECT_EQ(trimSpacesAndTabs(" x\xE2\x82 "), "x\xE2\x82") << "a bad byte is kept";
  EXPECT_EQ(trimSpacesAndTabs(" \t "), "");
}

TEST(CharacterProperties, NumeralsInAnyScriptAreAllNumeric) {
  struct Row {
    const char* text;
    bool numeric;
  };
  const Row rows[] = {
      {"12", true},       {"\xD9\xA3", true},  // Arabic-Indic three
      {"\xC2\xBD", true}, {"", false},         {"1a", false},
      {"1 2", false},     {"\xE2\x82", false},  // a broken sequence is no numeral
  };
  for (const Row& row : rows) EXPECT_EQ(isAllNumeric(row.text), row.numeric) << row.text;
}

}  // namespace
}  // namespace moxel
