// What the transcript tells of a note window: a short note whole, as the window describes it; a
// long one by its first lines, the lines that changed and how many it holds; nothing at all
// while the window shows what was told.
#include "app/cli/told_note.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/utf8.h"

namespace moxel::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::vector<std::string> kAround{"chip \"Desktop\"", "thumbnail shot.png 94x64",
                                       "label \"Edited just now\""};

// A note of `count` numbered lines.
std::u16string numberedLines(std::size_t count) {
  std::u16string text;
  for (std::size_t i = 1; i <= count; ++i)
    text += (i > 1 ? u"\n" : u"") + toUtf16("line " + std::to_string(i));
  return text;
}

// The line of `text` that starts after the `index`th line break.
std::size_t startOfLine(const std::u16string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = text.find(u'\n', start) + 1;
  return start;
}

TEST(ToldNote, AShortNoteIsToldWholeAndOnlyWhenItChanged) {
  ToldNote told;
  const auto first = told.tell(kAround, u"# Trip plan\n- book the train\n");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->heading, "notes: a note window shows");
  EXPECT_THAT(first->lines,
              ElementsAre("chip \"Desktop\"", "| # Trip plan", "| - book the train", "| ",
                          "thumbnail shot.png 94x64", "label \"Edited just now\""));
  EXPECT_FALSE(told.tell(kAround, u"# Trip plan\n- book the train\n").has_value());

  // A change of the text, or of what is around it, is told again whole.
  const auto typed = told.tell(kAround, u"# Trip plan\n- book the train\nx");
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->lines.size(), 6u);
  auto relabelled = kAround;
  relabelled.back() = "label \"Edited 2 minutes ago\"";
  ASSERT_TRUE(told.tell(relabelled, u"# Trip plan\n- book the train\nx").has_value());
  EXPECT_FALSE(told.tell(relabelled, u"# Trip plan\n- book the train\nx").has_value());
}

TEST(ToldNote, ALongNoteIsToldByItsFirstLinesAndHowManyItHolds) {
  ToldNote told;
  const auto first = told.tell(kAround, numberedLines(20000));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->heading, "notes: a note window shows 20000 lines (the first 8 told)");
  EXPECT_THAT(first->lines, ElementsAre("chip \"Desktop\"", "| line 1", "| line 2", "| line 3",
                                        "| line 4", "| line 5", "| line 6", "| line 7", "| line 8",
                                        "thumbnail shot.png 94x64", "label \"Edited just now\""));
  // Just past the limits of a short note, by lines or by characters.
  EXPECT_THAT(ToldNote().tell({}, numberedLines(ToldNote::kMostLinesTold))->heading,
              "notes: a note window shows");
  EXPECT_THAT(ToldNote().tell({}, numberedLines(ToldNote::kMostLinesTold + 1))->heading,
              "notes: a note window shows 41 lines (the first 8 told)");
  const std::u16string wide(ToldNote::kMostCharactersTold + 1, u'w');
  EXPECT_THAT(ToldNote().tell({}, wide)->heading,
              "notes: a note window shows 1 lines (the first 1 told)");
}

// Each edit of a long note tells the lines it touched, found by comparing the text with the one
// told before, wherever they lie: in the first lines, in the middle, at the very end.
TEST(ToldNote, AnEditOfALongNoteTellsTheLinesItChanged) {
  const std::u16string base = numberedLines(20000);
  struct Row {
    const char* edit;
    std::u16string text;
    std::string heading;
    std::vector<std::string> changed;
  };
  std::u16string typed = base;
  typed.insert(startOfLine(base, 7000) + 4, u"x");
  std::u16string returned = base;
  returned.insert(startOfLine(base, 7000) + 4, u"\n");
  std::u16string joined = base;
  joined.erase(startOfLine(base, 7001) - 1, 1);
  std::u16string newLine = base;
  newLine.insert(startOfLine(base, 7001), u"\n");
  std::u16string removed = base;
  removed.erase(startOfLine(base, 7000), startOfLine(base, 7001) - startOfLine(base, 7000));
  std::u16string atEnd = base + u"!";
  std::u16string early = base;
  early.insert(startOfLine(base, 2), u"x");
  std::u16string pasted = base;
  pasted.insert(startOfLine(base, 100), toUtf16("p\n").append(u"p\np\np\np\np\np\np\np\np\n"));
  const Row rows[] = {
      {"a character typed",
       typed,
       "notes: a note window shows 20000 lines (the first 8 told, and line 7001, which changed)",
       {"7001 | linex 7001"}},
      {"Return in a line",
       returned,
       "notes: a note window shows 20001 lines (the first 8 told, and lines 7001 to 7002, which "
       "changed)",
       {"7001 | line", "7002 |  7001"}},
      {"two lines joined",
       joined,
       "notes: a note window shows 19999 lines (the first 8 told, and line 7001, which changed)",
       {"7001 | line 7001line 7002"}},
      {"Return at the end of a line",
       newLine,
       "notes: a note window shows 20001 lines (the first 8 told, and line 7002, which changed)",
       {"7002 | "}},
      {"a line removed",
       removed,
       "notes: a note window shows 19999 lines (the first 8 told, and line 7001, which changed)",
       {"7001 | line 7002"}},
      {"typed at the end",
       atEnd,
       "notes: a note window shows 20000 lines (the first 8 told, and line 20000, which changed)",
       {"20000 | line 20000!"}},
      {"typed in the first lines",
       early,
       "notes: a note window shows 20000 lines (the first 8 told, and line 3, which changed)",
       {}},
      {"many lines pasted",
       pasted,
       "notes: a note window shows 20010 lines (the first 8 told, and lines 101 to 110, which "
       "changed, told up to line 108)",
       {"101 | p", "102 | p", "103 | p", "104 | p", "105 | p", "106 | p", "107 | p", "108 | p"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    ToldNote told;
    ASSERT_TRUE(told.tell(kAround, base).has_value());
    const auto telling = told.tell(kAround, row.text);
    ASSERT_TRUE(telling.has_value());
    EXPECT_EQ(telling->heading, row.heading);
    // The chip and the first lines, the changed lines, then the thumbnail and the label.
    ASSERT_EQ(telling->lines.size(), 1 + 8 + row.changed.size() + 2);
    EXPECT_THAT(std::vector<std::string>(telling->lines.begin() + 9, telling->lines.end() - 2),
                ElementsAreArray(row.changed));
  }
}

TEST(ToldNote, ALongLineOfALongNoteIsCutWithoutSplittingACharacter) {
  // A pair of UTF-16 units straddles the cut: it goes whole to the part left out.
  std::u16string line(ToldNote::kLongestLine - 1, u'a');
  line += u"\U0001F44B";
  line += std::u16string(500, u'b');
  ToldNote told;
  const auto telling = told.tell({}, line + u"\n" + numberedLines(ToldNote::kMostLinesTold));
  ASSERT_TRUE(telling.has_value());
  EXPECT_EQ(telling->lines.front(),
            "| " + std::string(ToldNote::kLongestLine - 1, 'a') + " … (502 more characters)");
}

}  // namespace
}  // namespace moxel::cli
