#include "ui/text/text_view.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

class FakeClipboard final : public TextClipboard {
 public:
  void writePlainText(std::u16string_view text) override { text_ = std::u16string(text); }
  std::optional<std::u16string> readPlainText() override { return text_; }
  std::optional<std::u16string> text_;
};

class TextViewTest : public ::testing::Test {
 protected:
  TextViewTest() {
    view.onChange = [this](TextChange c) { changes.push_back(c); };
  }
  void type(std::u16string_view s) {
    for (char16_t c : s) view.insertText(std::u16string(1, c));
  }
  FakeClipboard clipboard;
  TextView view{clipboard};
  std::vector<TextChange> changes;
};

TEST_F(TextViewTest, TypingReplacesTheSelectionAndTellsTheOwner) {
  view.setString(u"hello world");
  EXPECT_TRUE(changes.empty());
  view.setSelection({6, 5});
  type(u"you");
  EXPECT_EQ(view.string(), u"hello you");
  EXPECT_EQ(view.selection(), (StyledRange{9, 0}));
  EXPECT_EQ(changes, (std::vector<TextChange>{{6, 5, 1}, {7, 0, 1}, {8, 0, 1}}));
}

TEST_F(TextViewTest, TypedRunsUndoTogetherAndRedo) {
  type(u"abc");
  view.doCommand(TextCommand::insertNewline);
  type(u"de");
  view.undo();
  EXPECT_EQ(view.string(), u"abc\n");
  view.undo();
  EXPECT_EQ(view.string(), u"abc");
  view.undo();
  EXPECT_EQ(view.string(), u"");
  EXPECT_FALSE(view.canUndo());
  view.redo();
  view.redo();
  EXPECT_EQ(view.string(), u"abc\n");
  EXPECT_EQ(view.selection(), (StyledRange{4, 0}));
  // A new edit drops what could be redone.
  type(u"x");
  EXPECT_FALSE(view.canRedo());
}

TEST_F(TextViewTest, DeletionsBackwardUndoTogetherWithTheirAttributes) {
  StyledAttributes bold;
  bold.font.weight = FontWeight::semibold;
  view.setString(u"ab👋🏽c");
  view.storage().setRuns({0, 2}, {{0, 2, bold}});
  const auto runsBefore = view.storage().runs();
  view.setSelection({view.storage().length(), 0});
  for (int i = 0; i < 3; ++i) view.doCommand(TextCommand::deleteBackward);
  // The emoji and its skin tone are two surrogate pairs: each press removes one whole pair.
  EXPECT_EQ(view.string(), u"ab");
  for (int i = 0; i < 2; ++i) view.doCommand(TextCommand::deleteBackward);
  EXPECT_EQ(view.string(), u"");
  view.undo();
  EXPECT_EQ(view.string(), u"ab👋🏽c");
  EXPECT_EQ(view.storage().runs(), runsBefore);
}

TEST_F(TextViewTest, KeyEquivalentsCopyCutPasteSelectAllUndoRedo) {
  struct Step {
    KeyModifiers modifiers;
    char16_t key;
    bool handled;
    const char16_t* text;
  };
  view.setString(u"one two");
  view.setSelection({0, 3});
  const KeyModifiers cmd{.command = true};
  const Step steps[] = {
      {cmd, u'c', true, u"one two"},
      {{.control = true}, u'c', false, u"one two"},
      {cmd, u'x', true, u" two"},
      {cmd, u'a', true, u" two"},
      {cmd, u'v', true, u"one"},
      {cmd, u'z', true, u" two"},
      {{.shift = true, .command = true}, u'Z', true, u"one"},
      {{.shift = true, .command = true}, u'v', false, u"one"},
      {{.option = true, .command = true}, u'z', false, u"one"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(view.performKeyEquivalent(s.modifiers, std::u16string(1, s.key), true), s.handled)
        << char(s.key);
    EXPECT_EQ(view.string(), s.text) << char(s.key);
  }
  EXPECT_EQ(clipboard.text_, u"one");
  // Not the first responder: nothing is handled.
  EXPECT_FALSE(view.performKeyEquivalent(cmd, u"a", false));
}

TEST_F(TextViewTest, TheOwnerMayTakeReturn) {
  view.onCommand = [this](TextCommand c) {
    if (c != TextCommand::insertNewline) return false;
    view.insertText(u"\n- ", view.selection());
    return true;
  };
  type(u"- a");
  view.doCommand(TextCommand::insertNewline);
  EXPECT_EQ(view.string(), u"- a\n- ");
  view.undo();
  EXPECT_EQ(view.string(), u"- a");
}

TEST_F(TextViewTest, PastingNothingChangesNothing) {
  view.setString(u"x");
  view.pasteAsPlainText();
  EXPECT_EQ(view.string(), u"x");
  EXPECT_TRUE(changes.empty());
}

TEST(TextStorageTest, ReplacementsKeepRunsCoveringAndMerged) {
  StyledAttributes plain, other;
  other.strikethrough = true;
  TextStorage s;
  s.replace({0, 0}, u"abcdef", plain);
  s.setRuns({2, 2}, {{0, 2, other}});
  EXPECT_EQ(s.runs(), (std::vector<StyledRun>{{0, 2, plain}, {2, 2, other}, {4, 2, plain}}));
  s.replace({1, 4}, u"", other);
  EXPECT_EQ(s.runs(), (std::vector<StyledRun>{{0, 2, plain}}));
  s.replace({1, 0}, u"XY", other);
  EXPECT_EQ(s.runs(), (std::vector<StyledRun>{{0, 1, plain}, {1, 2, other}, {3, 1, plain}}));
  EXPECT_EQ(s.string(), u"aXYf");
  // Runs that leave a gap are refused whole.
  s.setRuns({0, 4}, {{0, 1, other}, {2, 2, other}});
  EXPECT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.runsIn({1, 3}), (std::vector<StyledRun>{{0, 2, other}, {2, 1, plain}}));
}

}  // namespace
}  // namespace moxel
