// Patterns of the text rules run in ICU's dialect; ranges come out in UTF-16 units so they line
// up with the editor's selection even after emoji and accented letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/regex.h"

namespace moxel {
namespace {

const char* const kListItem =
    R"(^([ \t]*)(?:([-*+])[ \t]+\[[ xX]\]|([-*+])|(\d+)([.)]))[ \t]+(.*)$)";

TEST(Regex, GroupsReportUtf16RangesAndAbsentGroups) {
  const auto listItem = Regex::compile(kListItem);
  ASSERT_TRUE(listItem);
  EXPECT_EQ(listItem->groupCount(), 6u);

  const std::u16string task = u"  - [x] \U0001F600 done";
  const auto m = listItem->firstMatch(task);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->range(), (Utf16Range{0, task.size()}));
  EXPECT_EQ(m->group(task, 1), u"  ");
  EXPECT_EQ(m->group(task, 2), u"-");
  EXPECT_FALSE(m->matched(3));
  EXPECT_FALSE(m->matched(4));
  EXPECT_EQ(m->groups[6], (Utf16Range{8, 7})) << "the emoji counts two units";

  const std::u16string numbered = u"\u0663. item";  // an Arabic-Indic digit matches \d
  const auto n = listItem->firstMatch(numbered);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->group(numbered, 4), u"\u0663");
  EXPECT_EQ(n->group(numbered, 5), u".");

  EXPECT_FALSE(listItem->firstMatch(u"-word"));
}

TEST(Regex, AnchorsPerLineOnlyWhenAsked) {
  const std::u16string text = u"# one\nplain\n## two";
  const auto perLine = Regex::compile("^(#{1,6})\\s+(.*)$", {.anchorsMatchLines = true});
  const auto whole = Regex::compile("^(#{1,6})\\s+(.*)$");
  ASSERT_TRUE(perLine && whole);
  const auto lines = perLine->allMatches(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].group(text, 2), u"one");
  EXPECT_EQ(lines[1].range(), (Utf16Range{12, 6}));
  EXPECT_TRUE(whole->allMatches(text).empty()) << "$ without the option is the text's end only";
  EXPECT_FALSE(whole->allMatches(u"# one").empty());
}

TEST(Regex, FindsFromAnOffsetAndStepsOverEmptyMatches) {
  const auto digits = Regex::compile("\\d*");
  ASSERT_TRUE(digits);
  const auto all = digits->allMatches(u"a12b");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].range(), (Utf16Range{1, 2}));

  const auto word = Regex::compile("b+", {.caseInsensitive = true});
  ASSERT_TRUE(word);
  EXPECT_EQ(word->firstMatch(u"bxBB", 1)->range(), (Utf16Range{2, 2}));
  EXPECT_FALSE(word->firstMatch(u"bxBB", 9));
}

TEST(Regex, AScannerFindsWithinARegionAndSeesTheTextAroundIt) {
  const auto bold = Regex::compile(R"((?<![*\w])(\*)(\w+)(\*)(?![*\w]))");
  const auto heading = Regex::compile("^(#+) (.*)$", {.anchorsMatchLines = true});
  ASSERT_TRUE(bold && heading);
  RegexScanner scanner(*bold);
  const std::u16string text = u"x*no* *yes* *\U0001F600x*";
  scanner.reset(text);
  scanner.region(0, text.size());
  std::vector<Utf16Range> words;
  while (scanner.findNext()) words.push_back(*scanner.group(2));
  EXPECT_EQ(words, (std::vector<Utf16Range>{{7, 3}})) << "the emoji is no word character";

  // A region that starts right after a letter still sees that letter.
  scanner.region(1, text.size());
  ASSERT_TRUE(scanner.findNext());
  EXPECT_EQ(scanner.group(0), (Utf16Range{6, 5}));

  // Anchors hold at the text's line ends, not at the region's edges.
  RegexScanner lines(*heading);
  const std::u16string page = u"# one\ntext # two\n## three";
  lines.reset(page);
  lines.region(11, page.size());
  ASSERT_TRUE(lines.findNext());
  EXPECT_EQ(lines.group(1), (Utf16Range{17, 2}));
  EXPECT_FALSE(lines.findNext());

  // Pointed at another text, it starts over there; an absent group reads as absent.
  const auto optional = Regex::compile("(a)|(b)");
  ASSERT_TRUE(optional);
  RegexScanner either(*optional);
  const std::u16string other = u"b";
  either.reset(other);
  either.region(0, other.size());
  ASSERT_TRUE(either.findNext());
  EXPECT_FALSE(either.group(1));
  EXPECT_EQ(either.group(2), (Utf16Range{0, 1}));
}

TEST(Regex, ABadPatternSaysWhy) {
  std::string error;
  EXPECT_FALSE(Regex::compile("(unclosed", {}, &error));
  EXPECT_NE(error.find("U_REGEX"), std::string::npos) << error;
}

}  // namespace
}  // namespace moxel
