// Key caps: how a shortcut text is cut into caps, and how a cap sizes and presses.
#include "kit/ui/key_chips.h"

#include <gtest/gtest.h>

#include "kit/ui/settings_ink.h"
#include "support/fixed_advance_measurer.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

TEST(KeyChipsTest, SplitGivesModifierGlyphsACapEachAndKeepsOtherWordsWhole) {
  struct Row {
    std::string text;
    std::vector<std::string> caps;
  };
  const Row rows[] = {
      {"⌘⇧6", {"⌘", "⇧", "6"}},
      {"⌥ scroll", {"⌥", "scroll"}},
      {"⌥⌥", {"⌥", "⌥"}},
      {"Esc", {"Esc"}},
      {"⌘K", {"⌘", "K"}},
      {"", {}},
      {"    ", {}},
      {"  ⌃  ⌫ ", {"⌃", "⌫"}},
      {"⎋ Esc", {"⎋", "Esc"}},
      {"Shift ⇧A", {"Shift", "⇧", "A"}},
      // A mark stays on its letter rather than making a cap of its own.
      {"e\u0301⌘", {"e\u0301", "⌘"}},
      // Bytes that are not UTF-8 still make caps, one each, and nothing fails.
      {"\xff\xfe⌘", {"\xff", "\xfe", "⌘"}},
      {"\xe2\x8c", {"\xe2\x8c"}},
      {"\xe2\x8c⌘", {"\xe2", "\x8c", "⌘"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(KeyChips::split(row.text), row.caps) << row.text;
    EXPECT_EQ(KeyChips::forShortcut(row.text).keys(), row.caps) << row.text;
  }
  EXPECT_EQ(KeyChips({"⌘⇧", "x y"}).keys(), (std::vector<std::string>{"⌘⇧", "x y"}));
}

TEST(KeyChipsTest, CapsAreAtLeastSquareAndAPressedCapSinksOnePoint) {
  FixedAdvanceMeasurer measurer;
  const auto short_ = layoutView(KeyChip{"K", false}.body(), {300, 100}, measurer);
  EXPECT_EQ(short_.frame.size(), (Size{22, 22}));
  const auto wide = layoutView(KeyChip{"scroll", false}.body(), {300, 100}, measurer);
  EXPECT_EQ(wide.frame.width, 6 * 6 + 12);
  EXPECT_EQ(wide.frame.height, 22);

  const auto resting = layoutView(KeyChip{"K", false}.body(), {300, 100}, measurer);
  const auto pressed = layoutView(KeyChip{"K", true}.body(), {300, 100}, measurer);
  ASSERT_EQ(pressed.tag(), "KeyChip:K");
  const LaidOutView& sunk = pressed.children.front();
  ASSERT_NE(sunk.view->as<View::OffsetEffect>(), nullptr);
  EXPECT_EQ(sunk.restingFrame.y, resting.children.front().restingFrame.y + 1);
  EXPECT_EQ(sunk.restingFrame.x, resting.children.front().restingFrame.x);

  // The pressed cap turns dark with a white label.
  bool darkFill = false, whiteText = false;
  std::function<void(const LaidOutView&)> walk = [&](const LaidOutView& node) {
    if (const auto* s = node.view->as<View::ShapeView>()) {
      darkFill = darkFill || std::get<Color>(s->fills.front()) == SettingsInk::primary;
    }
    if (const auto* t = node.view->as<View::Text>()) whiteText = t->style.color == Color::white();
    for (const auto& child : node.children) walk(child);
  };
  walk(pressed);
  EXPECT_TRUE(darkFill);
  EXPECT_TRUE(whiteText);
}

TEST(KeyChipsTest, ARowHoldsOneUnpressedCapPerKeyThreePointsApart) {
  FixedAdvanceMeasurer measurer;
  const auto row = layoutView(KeyChips::forShortcut("⌘⇧ scroll").body(), {400, 100}, measurer);
  const auto caps = row.findAll("KeyChip:⌘");
  ASSERT_EQ(caps.size(), 1u);
  const auto* shift = row.find("KeyChip:⇧");
  const auto* word = row.find("KeyChip:scroll");
  ASSERT_NE(shift, nullptr);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(shift->frame.x - caps[0]->frame.maxX(), 3);
  EXPECT_EQ(word->frame.x - shift->frame.maxX(), 3);
  EXPECT_EQ(row.find(KeyChips::kTag)->frame.width, 22 + 3 + 22 + 3 + 48);
}

}  // namespace
}  // namespace moxel
