// The welcome guide's window: its pages, keys, dots and buttons through the desktop's real
// input path, its permission poll that runs only while it is shown, and the scene's clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/app_delegate.h"
#include "app/host/windows/guide_scene_view.h"
#include "app/host/windows/guide_window_controller.h"
#include "app/test_capability.h"
#include "card_clicks.h"
#include "support/fixed_advance_measurer.h"
#include "support/sim_desktop_test.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

class GuideWindowTest : public SimDesktopTest {
 protected:
  std::shared_ptr<TestCapability::Journal> journal = std::make_shared<TestCapability::Journal>();
  std::shared_ptr<AppDelegate> app = AppDelegate::make(
      platform(), {std::make_shared<TestCapability>(
                       testManifest("moxel.screenshots", {Permission::screenRecording}), journal),
                   std::make_shared<TestCapability>(testManifest("moxel.notes"), journal)});
  GuideWindowController guide{GuideModel(app->capabilities(), app->permissions()), platform()};

  const LaidOutView* find(const std::string& tag) { return guide.window()->laidOut().find(tag); }
  void click(const std::string& tag) { clickTag(sim(), *guide.window(), tag); }
  void key(std::int64_t code) {
    sim().desktop().input().keyDown(code);
    sim().desktop().input().keyUp(code);
    sim().scheduler().advance(0.05);
  }
};

TEST_F(GuideWindowTest, KeysAndButtonsPageThroughTheStepsAndTheLastOneCloses) {
  guide.show();
  ASSERT_TRUE(guide.window());
  EXPECT_EQ(guide.window()->window().title(), "Welcome to Moxel Dazuvu");
  EXPECT_EQ(guide.window()->window().frame().size(), (Size{576, 556}));
  EXPECT_TRUE(find("GuideWelcome"));
  EXPECT_TRUE(find("InkButton:Show me"));
  EXPECT_FALSE(find("QuietButton:Back"));

  key(key_code::leftArrow);
  EXPECT_EQ(guide.model().page(), 0);
  click("InkButton:Show me");
  EXPECT_EQ(guide.model().page(), 1);
  EXPECT_TRUE(find("GuideStep:screenshot"));
  EXPECT_TRUE(find("QuietButton:Back"));
  key(key_code::rightArrow);
  key(key_code::returnKey);
  EXPECT_EQ(guide.model().page(), 3);
  key(key_code::rightArrow);
  EXPECT_EQ(guide.model().page(), 4);
  EXPECT_TRUE(find("GuideStep:note"));
  EXPECT_TRUE(find("InkButton:Done"));
  key(key_code::rightArrow);
  EXPECT_EQ(guide.model().page(), 4);
  click("QuietButton:Back");
  EXPECT_EQ(guide.model().page(), 3);
  key(key_code::rightArrow);
  key(key_code::returnKey);
  EXPECT_FALSE(guide.window()->isVisible());

  // Showing it again starts over at the welcome page.
  guide.show();
  EXPECT_EQ(guide.model().page(), 0);
  EXPECT_TRUE(find("GuideWelcome"));
}

TEST_F(GuideWindowTest, ADotJumpsToItsPageAndFewerStepsDrawTheLastOne) {
  guide.show();
  click("GuideDot:2");
  EXPECT_EQ(guide.model().page(), 2);
  EXPECT_TRUE(find("GuideStep:drop"));

  guide.model().setPage(4);
  app->capabilities().setEnabled("moxel.notes", false);
  guide.window()->refresh();
  EXPECT_EQ(guide.model().current(), 3);
  EXPECT_TRUE(find("GuideStep:shake"));
  EXPECT_TRUE(find("InkButton:Done"));
  EXPECT_FALSE(find("GuideDot:4"));
}

TEST_F(GuideWindowTest, WithNothingEnabledTheOnlyPageClosesOnItsButton) {
  app->capabilities().setEnabled("moxel.screenshots", false);
  app->capabilities().setEnabled("moxel.notes", false);
  guide.show();
  EXPECT_TRUE(find("GuideDot:0"));
  EXPECT_FALSE(find("GuideDot:1"));
  EXPECT_TRUE(find("GuidePermission:accessibility"));
  EXPECT_FALSE(find("GuidePermission:screenRecording"));
  key(key_code::returnKey);
  EXPECT_FALSE(guide.window()->isVisible());
}

TEST_F(GuideWindowTest, AGrantShowsWithinASecondAndAHiddenGuidePollsNothing) {
  sim().permissions().setScreenCaptureAccess(false);
  guide.show();
  EXPECT_TRUE(guide.isPolling());
  EXPECT_TRUE(find("PermissionState.allow:screenRecording"));
  sim().permissions().setScreenCaptureAccess(true);
  sim().scheduler().advance(1.05);
  EXPECT_TRUE(find("PermissionState.allowed:screenRecording"));

  click("PaperCloseButton");
  EXPECT_FALSE(guide.window()->isVisible());
  EXPECT_FALSE(guide.isPolling());
  // With nothing due, the desktop comes to rest: no timer of the guide keeps it going.
  sim().scheduler().runUntilIdle();

  guide.show();
  key(key_code::escape);
  EXPECT_FALSE(guide.isPolling());
}

// "Allow…" asks the system; its prompt's default button opens System Settings at the pane, and
// a second click in the same run opens the pane through the application's own link.
TEST_F(GuideWindowTest, AllowOpensThePermissionsPaneOfSystemSettings) {
  sim().permissions().setAccessibilityTrusted(false);
  sim().permissions().setScreenCaptureAccess(false);
  guide.show();
  struct Row {
    std::string button;
    std::vector<std::string> panes;
  };
  const std::vector<Row> rows = {
      {"PermissionState.allow:screenRecording", {"Privacy_ScreenCapture"}},
      {"PermissionState.allow:accessibility", {"Privacy_ScreenCapture", "Privacy_Accessibility"}},
      {"PermissionState.allow:accessibility",
       {"Privacy_ScreenCapture", "Privacy_Accessibility", "Privacy_Accessibility"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    ASSERT_TRUE(find(row.button));
    click(row.button);
    EXPECT_EQ(sim().workspace().settingsPanes(), row.panes);
  }
}

// The welcome page's icon is the application's mark on its tile; its name is tracked tight and
// its two lines are centred, as is a step's wrapped line.
TEST_F(GuideWindowTest, TheIconIsDrawnFromTheMarkAndTheTextIsCentredAndTracked) {
  guide.show();
  const LaidOutView* icon = find("GuideIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->frame.size(), (Size{64, 64}));
  int paths = 0;
  std::vector<const View::Text*> texts;
  const std::function<void(const LaidOutView&)> visit = [&](const LaidOutView& node) {
    if (const auto* path = node.view->as<View::PathView>()) {
      ++paths;
      EXPECT_TRUE(icon->frame.insetBy(-1, -1).contains(node.frame.origin()));
      EXPECT_FALSE(path->path.isEmpty());
    }
    for (const auto& child : node.children) visit(child);
  };
  visit(*icon);
  EXPECT_EQ(paths, 3);  // the stroke and its two ellipses
  const auto textOf = [&](const LaidOutView& root, const std::string& prefix) {
    const View::Text* found = nullptr;
    const std::function<void(const LaidOutView&)> search = [&](const LaidOutView& node) {
      const auto* t = node.view->as<View::Text>();
      if (t && !found && t->string.starts_with(prefix)) found = t;
      for (const auto& child : node.children) search(child);
    };
    search(root);
    return found;
  };
  const LaidOutView& welcome = *find("GuideWelcome");
  const View::Text* name = textOf(welcome, "Moxel Dazuvu");
  const View::Text* intro = textOf(welcome, "a cursor that helps");
  ASSERT_TRUE(name && intro);
  EXPECT_EQ(name->style.tracking, -0.4);
  EXPECT_EQ(intro->style.alignment, TextAlignment::center);
  EXPECT_NE(intro->string.find('\n'), std::string::npos);

  key(key_code::rightArrow);
  sim().scheduler().advance(1);
  const LaidOutView& step = *find("GuideStep:screenshot");
  const View::Text* stepName = textOf(step, "Screenshot");
  const View::Text* line = textOf(step, "take a screenshot.");
  ASSERT_TRUE(stepName && line);
  EXPECT_EQ(stepName->style.tracking, -0.25);
  EXPECT_EQ(line->style.alignment, TextAlignment::center);
}

// A playing scene is laid out anew for every frame of the display, not every other one.
TEST_F(GuideWindowTest, APlayingSceneIsDrawnOnEveryDisplayFrame) {
  guide.show();
  key(key_code::rightArrow);
  sim().scheduler().advance(1);
  int drawn = 0;
  // Held, so that a view built later cannot take its place in memory.
  ViewPtr last = find("GuideSceneView")->view;
  for (int frame = 0; frame < 30; ++frame) {
    sim().scheduler().advance(KitWindow::kDisplayFrameSeconds);
    const LaidOutView* now = find("GuideSceneView");
    ASSERT_TRUE(now);
    if (now->view != last) ++drawn;
    last = now->view;
  }
  EXPECT_EQ(drawn, 30);
}

TEST(GuideSceneViewTest, ThePointerIsTheArrowOutlineFilledAndRimmed) {
  const Path arrow = Path::polygon({{3, 3}, {9, 21.6}, {12.3, 13.3}, {20.6, 10}});
  for (const GuideSceneKind scene : {GuideSceneKind::screenshot, GuideSceneKind::drop,
                                     GuideSceneKind::shake, GuideSceneKind::note}) {
    std::vector<const View::PathView*> arrows;
    const std::function<void(const View&)> visit = [&](const View& view) {
      const auto* path = view.as<View::PathView>();
      if (path && path->path == arrow) arrows.push_back(path);
      for (const auto& child : view.children()) visit(*child);
    };
    const ViewPtr frame = GuideSceneView::frame(scene, 0.5);  // held while its paths are read
    visit(*frame);
    ASSERT_EQ(arrows.size(), 2u) << int(scene);
    // Filled and rimmed in white with round joins, then filled again over the inner half.
    ASSERT_EQ(arrows[0]->strokes.size(), 1u);
    EXPECT_EQ(arrows[0]->strokes[0].join, LineJoin::round);
    EXPECT_EQ(arrows[0]->strokes[0].lineWidth, 1.8);
    EXPECT_TRUE(arrows[1]->strokes.empty());
    EXPECT_EQ(arrows[1]->fills.size(), 1u);
  }
}

// The record scene's pill is drawn where the scene puts it, the whole screen's corner, however
// far the outline has zoomed.
TEST(GuideSceneViewTest, TheRecordPillStaysAtTheWholeScreensCorner) {
  FixedAdvanceMeasurer measurer;
  for (const double t : {1.0, 2.0, 3.5, 5.2, 6.0}) {
    const LaidOutView laid =
        layoutView(GuideSceneView::frame(GuideSceneKind::record, t), kGuideCanvas, measurer);
    const LaidOutView* pill = laid.find("GuideRecordPill");
    ASSERT_NE(pill, nullptr) << t;
    EXPECT_EQ(pill->restingFrame.origin(), (Point{356, 11})) << t;
  }
}

TEST(GuideSceneViewTest, PlaysInALoopOrHoldsAStillFrame) {
  struct Case {
    GuideSceneView view;
    double time;
    double opacity;
  };
  const Case cases[] = {
      {{.scene = GuideSceneKind::screenshot, .elapsedSeconds = 0}, 0, 0},
      {{.scene = GuideSceneKind::screenshot, .elapsedSeconds = 2}, 2, 1},
      {{.scene = GuideSceneKind::screenshot, .elapsedSeconds = 7.4}, 2.2, 1},
      {{.scene = GuideSceneKind::shake, .elapsedSeconds = 3.15}, 0.15, 0.5},
      {{.scene = GuideSceneKind::screenshot, .reduceMotion = true, .elapsedSeconds = 1}, 2.86, 1},
      {{.scene = GuideSceneKind::note, .pinned = 0.0, .reduceMotion = true}, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.view.time(), c.time, 1e-9);
    EXPECT_NEAR(c.view.opacity(), c.opacity, 1e-9);
    EXPECT_TRUE(c.view.body());
  }
}

// A page change eases out over 0.2 s: the page coming fades in over the page going, which
// takes no clicks, and the dots spring to the new page. Reduce motion keeps the cross-fade, a
// dissolve, but the dots jump.
TEST_F(GuideWindowTest, APageChangeCrossFadesThePagesAndSpringsTheDots) {
  guide.show();
  EXPECT_FALSE(find("GuidePageChange"));
  EXPECT_EQ(find("GuideDot:0")->frame.width, 28);
  key(key_code::rightArrow);
  const LaidOutView* change = find("GuidePageChange");
  ASSERT_TRUE(change);
  ASSERT_EQ(change->children.size(), 2u);
  const auto* coming = change->children[0].view->as<View::OpacityEffect>();
  const auto* going = change->children[1].view->as<View::OpacityEffect>();
  ASSERT_TRUE(coming && going);
  EXPECT_TRUE(change->children[0].find("GuideStep:screenshot"));
  EXPECT_TRUE(change->children[1].find("GuideWelcome"));
  const double start = coming->opacity.startSeconds;
  const struct {
    double at;
    double coming;
  } fades[] = {{0, 0}, {0.1, Animation::easeOut(0.2).progress(0.1)}, {0.2, 1}, {0.5, 1}};
  for (const auto& fade : fades) {
    EXPECT_NEAR(coming->opacity.valueAt(start + fade.at), fade.coming, 1e-9) << fade.at;
    EXPECT_NEAR(going->opacity.valueAt(start + fade.at), 1 - fade.coming, 1e-9) << fade.at;
  }
  // Mid-spring the dots are between their widths (5 and 18, padded 5 about); once settled, the
  // new page's is the long one.
  const double midway = find("GuideDot:1")->frame.width;
  EXPECT_GT(midway, 15);
  EXPECT_LT(midway, 28);
  sim().scheduler().advance(1);
  EXPECT_FALSE(find("GuidePageChange"));
  EXPECT_FALSE(find("GuideWelcome"));
  EXPECT_NEAR(find("GuideDot:1")->frame.width, 28, 1e-9);
  EXPECT_NEAR(find("GuideDot:0")->frame.width, 15, 1e-9);

  sim().accessibilityDisplay().setReduceMotion(true);
  key(key_code::rightArrow);
  EXPECT_TRUE(find("GuidePageChange"));
  EXPECT_EQ(find("GuideDot:2")->frame.width, 28);
  EXPECT_EQ(find("GuideDot:1")->frame.width, 15);
  sim().scheduler().advance(0.3);
  EXPECT_FALSE(find("GuidePageChange"));
}

}  // namespace
}  // namespace moxel
