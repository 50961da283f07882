// The folder row and its quiet buttons: the shortened path with the full one as its tooltip,
// the buttons' places, the detail's ink, and the hover fade of a button.
#include "kit/ui/folder_row.h"

#include <gtest/gtest.h>

#include "kit/ui/settings_ink.h"
#include "support/fixed_advance_measurer.h"
#include "support/sim_desktop_test.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

class FolderRowTest : public SimDesktopTest {
 protected:
  LaidOutView layout(const FolderRow& row, double now = 0) {
    ViewContext context{animator, now};
    return layoutView(row.body(context), {420, 200}, measurer);
  }

  Folders folders{platform().clock, platform().workspace, platform().folderChooser,
                  platform().locations};
  ViewAnimator animator;
  FixedAdvanceMeasurer measurer;
};

TEST_F(FolderRowTest, ShowsTheHomeShortenedPathOnOneLineWithTheFullPathAsTooltip) {
  const auto home = sim().locations().homeFolder();
  const FolderRow row(folders, "Captures folder", home / "Pictures" / "Shots", std::nullopt);
  const auto tree = layout(row);
  const auto* path = tree.find(row.pathTag());
  ASSERT_NE(path, nullptr);
  const auto* text = path->view->as<View::Text>();
  EXPECT_EQ(text->string, "~/Pictures/Shots");
  EXPECT_EQ(text->style.lineLimit, 1);
  EXPECT_EQ(text->style.truncation, TextTruncation::middle);
  EXPECT_EQ(row.helpText(), (home / "Pictures" / "Shots").string());
  // The buttons sit on the trailing side, "Open" last.
  const auto* change = tree.find("FolderRow.change:Captures folder");
  const auto* open = tree.find("FolderRow.open:Captures folder");
  ASSERT_NE(change, nullptr);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->frame.maxX(), tree.frame.maxX());
  EXPECT_EQ(open->frame.x - change->frame.maxX(), 6);
}

TEST_F(FolderRowTest, TheDetailIsFaintUnderThePath) {
  const auto folder = sim().locations().homeFolder() / "Notes";
  const FolderRow row(folders, "Notes folder", folder, "Notes are Markdown files");
  const auto tree = layout(row);
  bool faintDetail = false;
  std::function<void(const LaidOutView&)> walk = [&](const LaidOutView& node) {
    if (const auto* t = node.view->as<View::Text>()) {
      faintDetail = faintDetail || (t->string == "Notes are Markdown files" &&
                                    t->style.color == SettingsInk::faint);
    }
    for (const auto& child : node.children) walk(child);
  };
  walk(tree);
  EXPECT_TRUE(faintDetail);
  // Showing the row makes nothing on the disk; "Open" does, through the window's action.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FolderRowTest, AQuietButtonLightensWhileHoveredAndItsCapsuleIsItsHitArea) {
  const QuietButton button("Open");
  const auto hoverOpacity = [&](double now, std::string_view hovered) {
    ViewContext context{animator, now, hovered};
    const auto tree = layoutView(button.body(context), {200, 100}, measurer);
    // The capsule takes the padded label's size: 11 each side, 4.5 above and below.
    EXPECT_EQ(tree.frame.size(), (Size{4 * 6 + 22, 12 * 1.2 + 9}));
    EXPECT_EQ(tree.tag(), button.tag());
    const auto& capsules = tree.children[1];
    return capsules.children[1].view->as<View::OpacityEffect>()->opacity;
  };
  EXPECT_EQ(hoverOpacity(1, "").valueAt(1), 0);
  const AnimatedValue entering = hoverOpacity(2, button.tag());
  EXPECT_EQ(entering.valueAt(2), 0);
  EXPECT_EQ(entering.animation->curve, AnimationCurve::easeOut);
  EXPECT_EQ(entering.valueAt(2.15), 1);
  // The pointer rests over another button before the fade is over.
  const AnimatedValue leaving = hoverOpacity(2.05, "FolderRow.change:Notes folder");
  EXPECT_GT(leaving.valueAt(2.05), 0);
  EXPECT_LT(leaving.valueAt(2.05), 1);
  EXPECT_EQ(leaving.valueAt(2.2), 0);
}

}  // namespace
}  // namespace moxel
