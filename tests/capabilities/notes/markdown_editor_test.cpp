#include "capabilities/notes/markdown_editor.h"

#include <gtest/gtest.h>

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
    for (const MarkdownRun& r : styler.style(editor.text()))
      runs.push_back({r.start, r.length, noteTextAttributes(r.attributes)});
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
