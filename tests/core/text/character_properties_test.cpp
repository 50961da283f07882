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
  };
  const Row rows[] = {
      {U' ', true, std::nullopt},    {U'\t', true, std::nullopt},
      {U'\n', true, std::nullopt},   {0x00A0, true, std::nullopt},
      {0x3000, true, std::nullopt},  {0x2028, true, std::nullopt},
      {0x200B, false, std::nullopt}, {0x200D, false, std::nullopt},
      {U'a', false, std::nullopt},   {U'7', false, 7.0},
      {0x0663, false, 3.0},          {0x00BD, false, 0.5},
      {0x216B, false, 12.0},         {0xFF19, false, 9.0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(isWhitespace(row.c), row.whitespace) << std::hex << static_cast<unsigned>(row.c);
    EXPECT_EQ(numericValue(row.c), row.value) << std::hex << static_cast<unsigned>(row.c);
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

}  // namespace
}  // namespace moxel
