// An editor trusts the layout to agree with itself: the caret drawn for an index, clicked on,
// gives back that index (or, where left-to-right and right-to-left text meet, an index whose
// caret stands at the very same place), and no caret ever stands inside a character the user
// sees as one.
#include "platform/sim/render/sim_text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/text_boundaries.h"

namespace moxel {
namespace {

class SimTextLayoutTest : public ::testing::Test {
 protected:
  std::unique_ptr<TextLayout> lay(std::u16string text, std::optional<double> width = {}) {
    AttributedText attributed{std::move(text), {.size = 14}, {}};
    return engine_.layout(attributed, width);
  }

  sim::SimFonts fonts_;
  sim::SimTextLayoutEngine engine_{fonts_};
};

TEST_F(SimTextLayoutTest, CaretAndPointRoundTripAtEveryCharacterBoundary) {
  struct Row {
    const char* name;
    std::u16string text;
    bool bidi;
  };
  const Row rows[] = {
      {"ascii", u"Moxel notes", false},
      {"combining marks", u"cafe\u0301 e\u0301\u0323 x", false},
      {"emoji and zwj family", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b\U0001F44D\U0001F3FD",
       false},
      {"flags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 ok", false},
      {"hebrew", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", true},
      {"mixed directions", u"abc \u05E9\u05DC\u05D5\u05DD def", true},
      {"arabic", u"\u0645\u0631\u062D\u0628\u0627 1", true},
      {"two lines", u"one\ntwo \U0001F600", false},
  };
  for (const Row& row : rows) {
    const auto layout = lay(row.text);
    for (const std::size_t index : graphemeBoundaries(row.text)) {
      const Rect caret = layout->caretRect(index);
      EXPECT_GT(caret.height, 0) << row.name << " @" << index;
      const std::size_t back = layout->indexAt({caret.x, caret.midY()});
      if (row.bidi) {
        // Where the direction changes one place on screen stands for two indices; the click
        // must still land on a boundary of the same line.
        const auto boundaries = graphemeBoundaries(row.text);
        EXPECT_NE(std::find(boundaries.begin(), boundaries.end(), back), boundaries.end());
        EXPECT_EQ(layout->caretRect(back).y, caret.y) << row.name << " @" << index;
      } else {
        EXPECT_EQ(back, index) << row.name;
      }
    }
  }
}

TEST_F(SimTextLayoutTest, NoCaretStandsInsideACharacter) {
  const std::u16string text = u"x\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301";
  const auto layout = lay(text);
  const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
  for (std::size_t index = 0; index <= text.size(); ++index) {
    const std::size_t start = graphemeStartAtOrBefore(text, index);
    EXPECT_EQ(layout->caretRect(index), layout->caretRect(start)) << index;
  }
  // Every point on the line lands on a boundary.
  for (double x = -5; x < layout->size().width + 5; x += 1.5) {
    const std::size_t index = layout->indexAt({x, 5});
    EXPECT_NE(std::find(boundaries.begin(), boundaries.end(), index), boundaries.end()) << x;
  }
  // Left to right, a caret further along the text stands further right.
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    EXPECT_GT(layout->caretRect(boundaries[i]).x, layout->caretRect(boundaries[i - 1]).x);
  }
}

TEST_F(SimTextLayoutTest, LinesWrapAtWordsAndOwnTheirLineBreaks) {
  const std::u16string text = u"the quick brown fox jumps\nover\n";
  const auto layout = lay(text, 80);
  const std::vector<LineBox> lines = layout->lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().range.location, 0u);
  double top = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].frame.width, 80) << i;
    EXPECT_DOUBLE_EQ(lines[i].frame.y, top) << i;
    EXPECT_GT(lines[i].baseline, lines[i].frame.y) << i;
    top = lines[i].frame.maxY();
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].range.end(), lines[i + 1].range.location) << i;
    }
    // Soft breaks fall after a word's space, never inside a word.
    const std::size_t start = lines[i].range.location;
    if (start > 0) {
      EXPECT_TRUE(text[start - 1] == u' ' || text[start - 1] == u'\n') << i;
    }
  }
  EXPECT_EQ(lines.back().range, (Utf16Range{text.size(), 0}))
      << "the caret's line after the last break";
  const LineBox& over = lines[lines.size() - 2];
  EXPECT_EQ(over.range, (Utf16Range{26, 5})) << "a line owns its line break";
  EXPECT_DOUBLE_EQ(layout->size().height, lines.back().frame.maxY());

  // A point beside, above or below the text lands on the nearest line's nearest end.
  EXPECT_EQ(layout->indexAt({500, over.frame.midY()}), 30u) << "before the line break";
  EXPECT_EQ(layout->indexAt({-20, over.frame.midY()}), 26u);
  EXPECT_EQ(layout->indexAt({-5, -40}), 0u);
  EXPECT_EQ(layout->indexAt({3, 1000}), text.size());
  EXPECT_EQ(layout->caretRect(text.size()).y, lines.back().frame.y);
}

TEST_F(SimTextLayoutTest, RunsChangeTheSizeOfWhatTheyCover) {
  AttributedText plain{u"Heading text", {.size = 14}, {}};
  AttributedText styled = plain;
  styled.runs.push_back({{0, 7}, {.size = 28, .weight = TextWeight::bold}});
  styled.runs.push_back(
      {{8, 4}, {.size = 14, .monospace = true, .obliqueness = 0.14, .color = 0xFF3366CC}});
  const auto a = engine_.layout(plain, std::nullopt);
  const auto b = engine_.layout(styled, std::nullopt);
  EXPECT_GT(b->size().height, a->size().height * 1.5);
  EXPECT_GT(b->caretRect(7).x, a->caretRect(7).x * 1.5);
  EXPECT_GT(b->caretRect(0).height, a->caretRect(0).height * 1.5);
  const auto empty = lay(u"");
  EXPECT_EQ(empty->lines().size(), 1u);
  EXPECT_EQ(empty->indexAt({10, 10}), 0u);
  EXPECT_GT(empty->caretRect(0).height, 0);
}

}  // namespace
}  // namespace moxel
