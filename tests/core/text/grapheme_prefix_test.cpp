// Texts from other applications are cut to a number of user-perceived characters: a cut must
// never split a character the user sees as one, nor leave broken UTF-8 behind.
#include <gtest/gtest.h>

#include <string>

#include "core/text/text_boundaries.h"

namespace moxel {
namespace {

struct PrefixRow {
  const char* name;
  std::string text;
  std::size_t clusters;
};

TEST(GraphemePrefix, CountsUserPerceivedCharacters) {
  const PrefixRow rows[] = {
      {"ascii", "hello", 5},
      {"empty", "", 0},
      {"crlf is one", "a\r\nb", 3},
      {"lf cr is two", "\n\r", 2},
      {"combining accent",
       "e\xCC\x81"
       "a",
       2},                                                                    // e + U+0301
      {"stacked marks", "a\xCC\x81\xCC\xA3\xCD\x85", 1},                      // a + three marks
      {"hangul jamo syllable", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1},    // L V T
      {"precomposed hangul + trailing jamo", "\xEA\xB0\x80\xE1\x86\xA8", 1},  // LV T
      {"two flags", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2},
      {"odd regional indicator", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", 2},
      {"family zwj sequence",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
      {"skin tone modifier", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", 1},
      {"emoji presentation selector", "\xE2\x9D\xA4\xEF\xB8\x8F", 1},
      {"zwj after a letter does not join", "a\xE2\x80\x8D\xF0\x9F\x91\xA9", 2},
      {"devanagari spacing mark", "\xE0\xA4\x95\xE0\xA4\xBF", 1},  // KA + vowel sign I
      {"arabic prepended mark", "\xD8\x80\xD9\xA1", 1},            // U+0600 + digit
      {"control stands alone", "a\x01\xCC\x81", 3},
      {"invalid bytes each count", "a\xFF\xC3", 3},
      {"overlong encoding is invalid", "\xC0\xAF", 2},
      {"surrogate encoding is invalid", "\xED\xA0\x80", 3},
  };
  for (const PrefixRow& row : rows) EXPECT_EQ(graphemeCount(row.text), row.clusters) << row.name;
}

TEST(GraphemePrefix, CutsBetweenClustersOnly) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string accented = "e\xCC\x81";
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";

  EXPECT_EQ(graphemePrefix(family + family + "x", 2), family + family);
  EXPECT_EQ(graphemePrefix(accented + accented, 1), accented);
  EXPECT_EQ(graphemePrefix(flag + flag + flag, 2), flag + flag);
  EXPECT_EQ(graphemePrefix("short", 500), "short");
  EXPECT_EQ(graphemePrefix("abc", 0), "");

  const std::string title600(600, 't');
  EXPECT_EQ(graphemePrefix(title600, 500), std::string(500, 't'));
  std::string emoji600;
  for (int i = 0; i < 600; ++i) emoji600 += accented;
  const std::string cut = graphemePrefix(emoji600, 500);
  EXPECT_EQ(cut.size(), 500 * accented.size());
  EXPECT_EQ(graphemeCount(cut), 500u);
}

TEST(GraphemePrefix, WithinABudgetOfBytesEndsOnAClusterBoundary) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // 11 bytes
  const std::string accented = "e\xCC\x81";                                   // 3 bytes
  struct Budget {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const Budget rows[] = {
      {"short", 10, "short"},
      {"exactly", 7, "exactly"},
      {"abcdef", 3, "abc"},
      {"ab" + family, 12, "ab"},
      {"ab" + family, 13, "ab" + family},
      {accented + accented, 5, accented},
      {accented, 2, ""},
      {"", 0, ""},
  };
  for (const Budget& row : rows) {
    EXPECT_EQ(graphemePrefixWithinBytes(row.text, row.maxBytes), row.expected)
        << row.text << " in " << row.maxBytes;
  }
}

TEST(GraphemePrefix, ReplacesBrokenUtf8SoTheResultIsAlwaysValid) {
  EXPECT_EQ(graphemePrefix("ok\xE2\x82", 10), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(graphemePrefix("\xF4\x90\x80\x80", 10),  // past U+10FFFF
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(graphemePrefix(std::string("a\0b", 3), 10), std::string("a\0b", 3));
}

}  // namespace
}  // namespace moxel
