// The lines of a note's text on the simulated desktop's text layout: an edit splices what it
// touched into what was measured before and ends where a fresh look at the edited text does,
// laying out only the lines it touched; a line measured above the view leaves what shows in
// place; the lines out of view are measured a slice a frame, never in a frame the user scrolled
// or typed in.
#include "capabilities/notes/note_text_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "capabilities/notes/markdown_editor.h"
#include "support/no_clipboard.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr double kWidth = 300;
constexpr double kFrame = NoteTextLines::kMeasureSliceSeconds;

// Counts the layouts made, so a test sees how much work a step cost.
class CountingLayout final : public TextLayoutEngine {
 public:
  explicit CountingLayout(TextLayoutEngine& engine) : engine_(engine) {}
  std::unique_ptr<TextLayout> layout(const AttributedText& text,
                                     std::optional<double> width) override {
    ++made;
    return engine_.layout(text, width);
  }
  int made = 0;

 private:
  TextLayoutEngine& engine_;
};

// Headings, short items and lines long enough to wrap in turn: a heading is taller than the
// plain line an estimate counts with, so estimates and measures differ.
std::u16string mixedLines(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    text += i % 3 == 0   ? u"# A heading"
            : i % 3 == 1 ? u"- a short item"
                         : u"a paragraph of plain words that runs on long enough to wrap twice "
                           u"or more in a note this narrow, with **bold** in it";
    if (i + 1 < count) text += u"\n";
  }
  return text;
}

class NoteTextLinesTest : public SimDesktopTest {
 protected:
  NoteTextLinesTest() : editor(clipboard) {
    editor.onEdit = [this](TextChange, TextEdit restyled) { lines->edited(restyled); };
  }

  std::unique_ptr<NoteTextLines> linesOf(const TextView& view) {
    return std::make_unique<NoteTextLines>(counted, platform().scheduler, platform().clock, view);
  }

  // Every line of `lines` starts, ends and lies where it does in a fresh look at the text.
  void expectAsFresh(NoteTextLines& seen, const char* step) {
    const auto fresh = linesOf(editor.textView());
    fresh->prepare(kWidth);
    seen.prepare(kWidth);
    ASSERT_EQ(seen.count(), fresh->count()) << step;
    seen.measureAll();
    fresh->measureAll();
    for (std::size_t i = 0; i < fresh->count(); ++i) {
      EXPECT_EQ(seen.start(i), fresh->start(i)) << step << ", line " << i;
      EXPECT_EQ(seen.end(i), fresh->end(i)) << step << ", line " << i;
      EXPECT_EQ(seen.top(i), fresh->top(i)) << step << ", line " << i;
    }
    EXPECT_EQ(seen.contentHeight(), fresh->contentHeight()) << step;
  }

  NoClipboard clipboard;
  MarkdownEditor editor;
  CountingLayout counted{platform().textLayout};
  std::unique_ptr<NoteTextLines> lines = linesOf(editor.textView());
};

TEST_F(NoteTextLinesTest, EachEditEndsWhereAFreshLookAtTheTextDoes) {
  editor.update(mixedLines(12));
  lines->prepare(kWidth);
  lines->measureAll();
  // -1 for a place counts from the text's end.
  const struct {
    const char* step;
    std::u16string inserted;
    std::int32_t at;
    std::int32_t length;
  } edits[] = {
      {"typed in a line", u"x", 3, 0},
      {"a line broken in two", u"\n", 20, 0},
      {"three lines joined", u"", 10, 150},
      {"lines pasted at the start", u"## New\n**bold** \U0001F44B\n- [x] done\n", 0, 0},
      {"typed at the end", u"\nthe end", -1, 0},
      {"the last line break taken away", u"", -9, 1},
      {"everything deleted", u"", 0, -1},
      {"typed into nothing", u"again\n", 0, 0},
  };
  for (const auto& e : edits) {
    const auto size = static_cast<std::int32_t>(editor.text().size());
    const std::int32_t at = e.at < 0 ? size + e.at + 1 : e.at;
    const std::int32_t length = e.length < 0 ? size - at : e.length;
    editor.textView().insertText(e.inserted, {at, length});
    expectAsFresh(*lines, e.step);
  }
}

// Typing in one line of a long text lays out that line alone.
TEST_F(NoteTextLinesTest, AnEditLaysOutOnlyTheLinesItTouched) {
  editor.update(mixedLines(200));
  lines->prepare(kWidth);
  lines->measureAll();
  const std::int32_t inLine = lines->start(101) + 5;
  counted.made = 0;
  editor.textView().insertText(u"x", {inLine, 0});
  lines->measureAll();
  EXPECT_EQ(counted.made, 1);
  expectAsFresh(*lines, "typed");
}

// Lines measured above the view move the text under it; the offset moves with them, so the
// same place of the same line stays at the top of the view while the measuring goes on between
// frames.
TEST_F(NoteTextLinesTest, MeasuringAboveTheViewKeepsWhatShowsInPlace) {
  editor.update(mixedLines(300));
  lines->prepare(kWidth);
  constexpr std::size_t kShown = 150;
  lines->setScrollOffset(lines->top(kShown) + 3);
  lines->shown(kShown, kShown + 10);
  for (int i = 0; i < 100 && !lines->allMeasured(); ++i) sim().scheduler().advance(kFrame);
  ASSERT_TRUE(lines->allMeasured());
  EXPECT_EQ(lines->lineAtY(lines->scrollOffset()), kShown);
  EXPECT_DOUBLE_EQ(lines->scrollOffset(), lines->top(kShown) + 3);
}

// A slice of lines a frame, none in a frame right after the user scrolled or typed, and the
// timer stops once every line is measured.
TEST_F(NoteTextLinesTest, TheLinesOutOfViewAreMeasuredASliceAFrame) {
  editor.update(mixedLines(40));
  lines->prepare(kWidth);
  const double estimated = lines->contentHeight();
  EXPECT_GT(estimated, 0);
  EXPECT_FALSE(lines->allMeasured());
  lines->shown(0, 0);
  counted.made = 0;
  sim().scheduler().advance(kFrame);
  EXPECT_EQ(counted.made, static_cast<int>(NoteTextLines::kMeasureSliceLines));
  lines->interacted();
  sim().scheduler().advance(kFrame);
  EXPECT_EQ(counted.made, static_cast<int>(NoteTextLines::kMeasureSliceLines));
  sim().scheduler().advance(kFrame);
  EXPECT_EQ(counted.made, static_cast<int>(2 * NoteTextLines::kMeasureSliceLines));
  sim().scheduler().advance(kFrame);
  EXPECT_EQ(counted.made, 40);
  EXPECT_TRUE(lines->allMeasured());
  EXPECT_NE(lines->contentHeight(), estimated);
  for (const sim::PendingWork& work : sim().scheduler().pending())
    EXPECT_FALSE(work.repeats && work.intervalSeconds == kFrame) << work;
}

// Another width wraps every line anew; the same width keeps what was measured.
TEST_F(NoteTextLinesTest, AnotherWidthMeasuresEveryLineAnew) {
  editor.update(mixedLines(10));
  lines->prepare(kWidth);
  lines->measureAll();
  const double narrow = lines->contentHeight();
  counted.made = 0;
  lines->prepare(kWidth);
  lines->measureAll();
  EXPECT_EQ(counted.made, 0);
  lines->prepare(2 * kWidth);
  EXPECT_FALSE(lines->allMeasured());
  lines->measureAll();
  EXPECT_EQ(counted.made, 10);
  EXPECT_LT(lines->contentHeight(), narrow);
  for (std::size_t i = 0; i < lines->count(); ++i)
    EXPECT_LE(lines->layout(i).size().width, 2 * kWidth);
}

}  // namespace
}  // namespace moxel
