// Carets, selections and word jumps move by what the user sees as one character or one word:
// never into the middle of an emoji sequence, an accented letter or a surrogate pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_boundaries.h"

namespace moxel {
namespace {

TEST(TextBoundaries, ClusterBoundariesInUtf16Units) {
  struct Row {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> boundaries;
  };
  const Row rows[] = {
      {"empty", u"", {0}},
      {"ascii", u"ab", {0, 1, 2}},
      {"combining accent", u"e\u0301x", {0, 2, 3}},
      {"surrogate pair", u"\U0001F600!", {0, 2, 3}},
      {"family zwj", u"\U0001F468\u200D\U0001F469\u200D\U0001F467a", {0, 8, 9}},
      {"flag pair", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 4, 8}},
      {"crlf", u"a\r\nb", {0, 1, 3, 4}},
      {"hebrew with points", u"\u05E9\u05C1\u05B8x", {0, 3, 4}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(graphemeBoundaries(row.text), row.boundaries) << row.name;
    EXPECT_EQ(graphemeCount(row.text), row.boundaries.size() - 1) << row.name;
  }
}

TEST(TextBoundaries, StepsOverWholeClusters) {
  const std::u16string text =
      u"a\U0001F44B\U0001F3FDe\u0301";  // a, waving hand + skin tone, e + accent
  EXPECT_EQ(nextGraphemeBoundary(text, 0), 1u);
  EXPECT_EQ(nextGraphemeBoundary(text, 1), 5u);
  EXPECT_EQ(nextGraphemeBoundary(text, 2), 5u) << "from inside a cluster to its end";
  EXPECT_EQ(nextGraphemeBoundary(text, 7), 7u);
  EXPECT_EQ(previousGraphemeBoundary(text, 7), 5u);
  EXPECT_EQ(previousGraphemeBoundary(text, 5), 1u);
  EXPECT_EQ(previousGraphemeBoundary(text, 0), 0u);
  EXPECT_EQ(graphemeStartAtOrBefore(text, 3), 1u);
  EXPECT_EQ(graphemeStartAtOrBefore(text, 5), 5u);
}

TEST(TextBoundaries, WordsAndWordJumps) {
  const std::u16string text = u"Don't stop, na\u00EFve 3.14!";
  EXPECT_EQ(wordAt(text, 2), (Utf16Range{0, 5})) << "an apostrophe stays inside";
  EXPECT_EQ(wordAt(text, 5), (Utf16Range{5, 1})) << "the space between words";
  EXPECT_EQ(wordAt(text, 13), (Utf16Range{12, 5}));
  EXPECT_EQ(wordAt(text, 18), (Utf16Range{18, 4})) << "a decimal number is one word";
  EXPECT_EQ(wordAt(text, text.size()), (Utf16Range{22, 1}));
  EXPECT_EQ(wordAt(u"", 0), (Utf16Range{}));

  EXPECT_EQ(nextWordEnd(text, 0), 5u);
  EXPECT_EQ(nextWordEnd(text, 5), 10u) << "skips the space, stops at the end of the next word";
  EXPECT_EQ(nextWordEnd(text, 10), 17u) << "skips punctuation";
  EXPECT_EQ(nextWordEnd(text, 22), text.size());
  EXPECT_EQ(previousWordStart(text, text.size()), 18u);
  EXPECT_EQ(previousWordStart(text, 14), 12u) << "from inside a word to its start";
  EXPECT_EQ(previousWordStart(text, 12), 6u);
  EXPECT_EQ(previousWordStart(text, 3), 0u);
}

}  // namespace
}  // namespace moxel
