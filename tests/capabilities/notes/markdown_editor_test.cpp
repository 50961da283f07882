#include "capabilities/notes/markdown_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/no_clipboard.h"

namespace moxel {
namespace {

class MarkdownEditorTest : public ::testing::Test {
 protected:
  MarkdownEditorTest() {
    editor.onTextChange = [this](const std::u16string& text) { bound = text; };
  }
  void type(std::u16string_view s) {
    for (char16_t c : s) {
      if (c == u'\n') {
        editor.textView().doCommand(TextCommand::insertNewline);
      } else {
        editor.textView().insertText(std::u16string(1, c));
      }
    }
  }
  // The storage's runs as a fresh styling of the whole text would set them.
  std::vector<StyledRun> styledFromScratch() {
    MarkdownStyler styler;
    std::vector<StyledRun> runs;
    for (const MarkdownRun& r : styler.style(editor.text())) {
      // Two looks of the styler may show alike (a link's colour hides the colour under it);
      // the text's runs are as long as what shows.
      StyledAttributes shown = noteTextAttributes(r.attributes);
      if (!runs.empty() && runs.back().attributes == shown)
        runs.back().length += r.length;
      else
        runs.push_back({r.start, r.length, std::move(shown)});
    }
    return runs;
  }
  NoClipboard clipboard;
  MarkdownEditor editor{clipboard};
  std::u16string bound;
};

TEST_F(MarkdownEditorTest, TypingWritesEveryChangeStyled) {
  type(u"# Plan\n- milk\n**eggs**\n\nsee [site](https://example.com)");
  EXPECT_EQ(bound, editor.text());
  EXPECT_EQ(editor.text(), u"# Plan\n- milk\n- **eggs**\nsee [site](https://example.com)");
  EXPECT_EQ(editor.textView().storage().runs(), styledFromScratch());
  editor.textView().undo();
  EXPECT_EQ(editor.textView().storage().runs(), styledFromScratch());
  EXPECT_EQ(bound, editor.text());
}

// Each edit restyles only the lines it touched; whatever the edits (typing, deleting across
// lines, pasting lines, undoing and redoing), the text's look equals a styling of the whole text
// from scratch, and every edit is told by place.
TEST_F(MarkdownEditorTest, RestylingTheTouchedLinesEqualsStylingFromScratch) {
  const std::u16string pieces[] = {
      u"# ",   u"- [x] ",        u"1. ", u"> ", u"---",  u"**", u"*",  u"_",  u"~~", u"`",
      u"[a](", u"https://a.b/c", u")",   u"![", u"word", u" ",  u"\n", u"\n", u"é",  u"\U0001F44B",
  };
  std::mt19937 random(11);
  const auto pick = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
  };
  std::u16string told;
  editor.onEdit = [&](TextChange change, TextEdit restyled) {
    // What was told covers the change, in whole lines of the text after it.
    const std::u16string& text = editor.text();
    EXPECT_LE(restyled.location, change.location);
    EXPECT_GE(restyled.location + restyled.newLength, change.location + change.newLength);
    EXPECT_TRUE(restyled.location == 0 ||
                text[static_cast<std::size_t>(restyled.location - 1)] == u'\n');
    const auto end = static_cast<std::size_t>(restyled.location + restyled.newLength);
    EXPECT_TRUE(end == text.size() || text[end] == u'\n');
    told = text;
  };
  for (int round = 0; round < 20; ++round) {
    std::u16string start;
    for (int i = 0; i < 40; ++i) start += pieces[pick(std::size(pieces))];
    editor.update(start);
    for (int step = 0; step < 40; ++step) {
      told.clear();
      const auto n = static_cast<std::int32_t>(editor.text().size());
      const auto location = static_cast<std::int32_t>(pick(static_cast<std::size_t>(n) + 1));
      const auto removed =
          static_cast<std::int32_t>(pick(static_cast<std::size_t>(std::min(n - location, 8)) + 1));
      switch (pick(5)) {
        case 0:
          editor.textView().undo();
          break;
        case 1:
          editor.textView().redo();
          break;
        default: {
          std::u16string added;
          for (std::size_t i = pick(3); i > 0; --i) added += pieces[pick(std::size(pieces))];
          editor.textView().insertText(added, {location, removed});
        }
      }
      ASSERT_EQ(editor.textView().storage().runs(), styledFromScratch())
          << "round " << round << " step " << step;
      if (!told.empty()) {
        ASSERT_EQ(told, editor.text());
      }
    }
  }
}

TEST_F(MarkdownEditorTest, ReturnContinuesOrEndsTheList) {
  struct Case {
    const char16_t* before;
    std::int32_t caret;
    const char16_t* after;
    std::int32_t caretAfter;
  };
  const Case cases[] = {
      {u"- a", 3, u"- a\n- ", 6},
      {u"  * a\nnext", 5, u"  * a\n  * \nnext", 10},
      {u"+ [x] a", 7, u"+ [x] a\n+ [ ] ", 14},
      {u"9) a", 4, u"9) a\n10) ", 9},
      {u"007. a", 6, u"007. a\n8. ", 10},
      {u"- ", 2, u"", 0},
      {u"x\n- [ ] ", 8, u"x\n", 2},
      {u"- after", 2, u"after", 0},  // caret right after the marker
      {u"- split here", 7, u"- split\n-  here", 10},
      {u"-word", 5, u"-word\n", 6},
      {u"- [ ]", 5, u"- [ ]\n- ", 8},
  };
  for (const Case& c : cases) {
    editor.update(c.before);
    editor.textView().setSelection({c.caret, 0});
    editor.textView().doCommand(TextCommand::insertNewline);
    EXPECT_EQ(editor.text(), c.after) << std::u16string(c.before).size();
    EXPECT_EQ(editor.textView().selection(), (StyledRange{c.caretAfter, 0}));
    EXPECT_EQ(bound, c.after);
  }
  // A selection is replaced by an ordinary newline.
  editor.update(u"- abc");
  editor.textView().setSelection({3, 2});
  editor.textView().doCommand(TextCommand::insertNewline);
  EXPECT_EQ(editor.text(), u"- a\n");
}

TEST_F(MarkdownEditorTest, DoubleClickPutsTheOwnersTextOnALineOfItsOwn) {
  struct Case {
    std::int32_t index;
    const char16_t* after;
  };
  const Case cases[] = {
      {0, u"IMG\nab\ncd"}, {1, u"a\nIMG\nb\ncd"}, {2, u"ab\nIMG\ncd"},
      {3, u"ab\nIMG\ncd"}, {5, u"ab\ncd\nIMG"},
  };
  int asked = 0;
  editor.onDoubleClick = [&]() -> std::optional<std::u16string> {
    ++asked;
    return u"IMG";
  };
  for (const Case& c : cases) {
    editor.update(u"ab\ncd");
    EXPECT_TRUE(editor.doubleClick(c.index));
    EXPECT_EQ(editor.text(), c.after) << c.index;
    EXPECT_EQ(bound, c.after);
  }
  EXPECT_EQ(asked, 5);
  // Undo takes the insertion back.
  editor.textView().undo();
  EXPECT_EQ(editor.text(), u"ab\ncd");

  editor.onDoubleClick = [] { return std::optional<std::u16string>(); };
  EXPECT_FALSE(editor.doubleClick(1));
  editor.onDoubleClick = nullptr;
  EXPECT_FALSE(editor.doubleClick(1));
  EXPECT_EQ(editor.text(), u"ab\ncd");
}

TEST_F(MarkdownEditorTest, AnEqualUpdateKeepsTheCaret) {
  editor.update(u"hello");
  editor.textView().setSelection({2, 0});
  editor.update(u"hello");
  EXPECT_EQ(editor.textView().selection(), (StyledRange{2, 0}));
  editor.update(u"**x**");
  EXPECT_EQ(editor.textView().storage().runs(), styledFromScratch());
}

}  // namespace
}  // namespace moxel
