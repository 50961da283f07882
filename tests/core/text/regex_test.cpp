// Patterns of the text rules run in ICU's dialect; ranges come out in UTF-16 units so they line
// up with the editor's selection even after emoji and accented letters.
#include <gtest/gtest.h>

#include <string>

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

TEST(Regex, ABadPatternSaysWhy) {
  std::string error;
  EXPECT_FALSE(Regex::compile("(unclosed", {}, &error));
  EXPECT_NE(error.find("U_REGEX"), std::string::npos) << error;
}

}  // namespace
}  // namespace moxel
