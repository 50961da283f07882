// Our own panels on the simulated desktop: one window in the window server, placed by a frame
// in the window system's space, drawn at the scale of the display it is on, shown to the user
// but kept out of captures when its sharing is off, and inert once the service is gone.
#include "platform/sim/own/sim_panels.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class SimPanelsTest : public SimDesktopTest {
 protected:
  std::unique_ptr<Panel> make(Rect frame, WindowSharingType sharing = WindowSharingType::none) {
    return platform().panels.makePanel({.frame = frame,
                                        .level = window_layer::floating,
                                        .nonActivating = true,
                                        .sharingType = sharing,
                                        .ignoresMouseEvents = false});
  }
  const sim::SimWindow* window(const Panel& panel) {
    return sim().desktop().windowServer().find(panel.windowId());
  }
  // The width of the picture the panel shows, drawn first if it waits to be.
  int contentWidth(const Panel& panel) {
    sim().desktop().windowServer().drawPendingContent();
    return window(panel)->appearance.content.width();
  }
  std::size_t rasterCount(const Panel& panel) {
    return sim().panels().rasterCount(panel.windowId());
  }
  static ViewPtr solid(std::uint32_t argb) {
    const Color c =
        Color::rgb255(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
    return shape(Shape::rectangle(), {c});
  }
};

TEST_F(SimPanelsTest, FramesAreInTheWindowSystemsSpaceAndContentFollowsTheDisplaysScale) {
  DisplayInfo second;
  second.id = 2;
  second.bounds = {1440, 0, 1000, 800};
  second.scale = 1;
  sim().desktop().displays().add(second);
  auto panel = make({100, 200, 300, 150});
  panel->setContent(solid(0xFF2060A0));
  // The window list speaks the global display space: y flipped at the primary's 900 points.
  EXPECT_EQ(window(*panel)->bounds, (Rect{100, 900 - 200 - 150, 300, 150}));
  EXPECT_EQ(window(*panel)->ownerPid, platform().runningApplications.currentProcessId());
  EXPECT_EQ(window(*panel)->layer, window_layer::floating);
  EXPECT_EQ(panel->backingScaleFactor(), 2);
  EXPECT_EQ(contentWidth(*panel), 600);

  // Mostly on the second display, drawn again at its scale; moving within it draws nothing.
  const std::size_t draws = sim().panels().drawCount(panel->windowId());
  panel->setFrameOrigin({1400, 100});
  EXPECT_EQ(panel->backingScaleFactor(), 1);
  EXPECT_EQ(contentWidth(*panel), 300);
  EXPECT_EQ(sim().panels().drawCount(panel->windowId()), draws + 1);
  panel->setFrameOrigin({1500, 120});
  EXPECT_EQ(sim().panels().drawCount(panel->windowId()), draws + 1);

  // A new size lays the view out again.
  panel->setFrame({1500, 120, 120, 80});
  EXPECT_EQ(sim().panels().laidOutContent(panel->windowId())->frame.size(), (Size{120, 80}));
  EXPECT_EQ(contentWidth(*panel), 120);
}

// A panel animates by being handed a new view every frame, mostly while nothing looks at the
// screen; its pixels are drawn only when a composite or a capture reads them, as they were at
// the time the view was handed over.
TEST_F(SimPanelsTest, ContentIsRasterizedOnlyWhenItsPixelsAreRead) {
  auto panel = make({100, 600, 100, 100}, WindowSharingType::readOnly);
  panel->orderFrontRegardless();
  for (std::uint32_t colour : {0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu})
    panel->setContent(solid(colour));
  EXPECT_EQ(rasterCount(*panel), 0u);
  EXPECT_EQ(sim().panels().drawCount(panel->windowId()), 3u);

  const auto& framebuffer = sim().framebuffer();
  EXPECT_EQ(framebuffer.screenImage(1)->pixel(300, 500), 0xFF0000FFu);
  EXPECT_EQ(rasterCount(*panel), 1u);
  // Read again with nothing new: the same picture, not drawn again.
  EXPECT_EQ(framebuffer.displayImage(1)->pixel(300, 500), 0xFF0000FFu);
  EXPECT_TRUE(platform().screenCaptureService.windowImage(panel->windowId()).has_value());
  EXPECT_EQ(rasterCount(*panel), 1u);

  panel->setContent(solid(0xFFFFFFFFu));
  EXPECT_EQ(rasterCount(*panel), 1u);
  EXPECT_EQ(framebuffer.screenImage(1)->pixel(300, 500), 0xFFFFFFFFu);
  EXPECT_EQ(rasterCount(*panel), 2u);
}

// A recording's outline is an unshared panel handed a new view on every tick while the capture
// reads the display: the capture leaves it out, so it draws nothing for it, and the screen still
// shows the newest view once something shows the panel.
TEST_F(SimPanelsTest, AContentLeftOutOfACompositeIsNotRasterizedForIt) {
  auto unshared = make({100, 600, 100, 100}, WindowSharingType::none);
  auto omitted = make({300, 600, 100, 100}, WindowSharingType::readOnly);
  auto offDisplay = make({3000, 600, 100, 100}, WindowSharingType::readOnly);
  for (auto* panel : {unshared.get(), omitted.get(), offDisplay.get()}) {
    panel->orderFrontRegardless();
  }
  const auto& framebuffer = sim().framebuffer();
  const sim::SimFramebuffer::Omissions omit{{}, {omitted->windowId()}};
  for (std::uint32_t colour : {0xFF00FF00u, 0xFFFF0000u}) {
    for (auto* panel : {unshared.get(), omitted.get(), offDisplay.get()}) {
      panel->setContent(solid(colour));
    }
    EXPECT_TRUE(framebuffer.displayImage(1, omit).has_value());
  }
  EXPECT_EQ(rasterCount(*unshared), 0u);
  EXPECT_EQ(rasterCount(*omitted), 0u);
  EXPECT_EQ(rasterCount(*offDisplay), 0u);

  // Shown, each is drawn once, as its newest view.
  EXPECT_EQ(framebuffer.screenImage(1)->pixel(300, 500), 0xFFFF0000u);
  EXPECT_EQ(framebuffer.displayImage(1)->pixel(700, 500), 0xFFFF0000u);
  EXPECT_EQ(rasterCount(*unshared), 1u);
  EXPECT_EQ(rasterCount(*omitted), 1u);
  EXPECT_EQ(rasterCount(*offDisplay), 0u);
  EXPECT_EQ(contentWidth(*offDisplay), 200);
  EXPECT_EQ(rasterCount(*offDisplay), 1u);
}

TEST_F(SimPanelsTest, FrameChangesAreToldOnTheMainQueueAfterwards) {
  auto panel = make({0, 0, 50, 50});
  std::vector<Rect> told;
  panel->setFrameChangeHandler([&](Rect frame) { told.push_back(frame); });
  panel->setFrameOrigin({10, 20});
  panel->setFrameOrigin({10, 20});  // no change, no notice
  panel->setFrame({10, 20, 60, 40});
  EXPECT_TRUE(told.empty());
  sim().scheduler().advance(0.001);
  EXPECT_EQ(told, (std::vector<Rect>{{10, 20, 50, 50}, {10, 20, 60, 40}}));

  // A notice still on its way when the panel goes is dropped.
  panel->setFrameOrigin({30, 30});
  panel.reset();
  sim().scheduler().advance(0.001);
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(SimPanelsTest, AnUnsharedPanelIsOnTheScreenButInNoCapture) {
  auto hidden = make({100, 600, 100, 100}, WindowSharingType::none);
  auto shared = make({300, 600, 100, 100}, WindowSharingType::readOnly);
  hidden->setContent(solid(0xFFFF0000));
  shared->setContent(solid(0xFF0000FF));
  const auto& framebuffer = sim().framebuffer();
  const auto before = *framebuffer.screenImage(1);
  hidden->orderFrontRegardless();
  shared->orderFrontRegardless();
  EXPECT_TRUE(hidden->isVisible());
  // Window-system y 600...700 is global y 200...300; sampled at scale 2.
  const auto screen = *framebuffer.screenImage(1);
  const auto capture = *framebuffer.displayImage(1);
  EXPECT_EQ(screen.pixel(300, 500), 0xFFFF0000u);
  EXPECT_EQ(screen.pixel(700, 500), 0xFF0000FFu);
  EXPECT_EQ(capture.pixel(300, 500), before.pixel(300, 500));
  EXPECT_EQ(capture.pixel(700, 500), 0xFF0000FFu);
  EXPECT_FALSE(platform().screenCaptureService.windowImage(hidden->windowId()).has_value());

  hidden->orderOut();
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(framebuffer.screenImage(1)->pixel(300, 500), before.pixel(300, 500));
  // Closing the panel takes its window away.
  const WindowId id = shared->windowId();
  shared.reset();
  EXPECT_EQ(sim().desktop().windowServer().find(id), nullptr);
}

TEST_F(SimPanelsTest, HidingTheApplicationTakesItsVisiblePanelsAwayUntilUnhidden) {
  auto shown = make({0, 0, 40, 40});
  auto neverShown = make({50, 0, 40, 40});
  shown->orderFrontRegardless();
  int notices = 0;
  const auto observer =
      platform().panels.addObserver(WindowSystemNotice::applicationDidHide, [&] { ++notices; });
  sim().panels().hideApplication();
  EXPECT_TRUE(platform().panels.isApplicationHidden());
  EXPECT_FALSE(shown->isVisible());
  EXPECT_EQ(notices, 0);  // told on the main queue, not from inside the hiding
  sim().scheduler().advance(0.001);
  EXPECT_EQ(notices, 1);
  platform().panels.unhideWithoutActivating();
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(neverShown->isVisible());

  platform().panels.removeObserver(observer);
  platform().panels.removeObserver(observer);  // twice is harmless
  sim().panels().hideApplication();
  sim().scheduler().advance(0.001);
  EXPECT_EQ(notices, 1);
}

TEST(SimPanelsLifetimeTest, APanelOutlivingTheDesktopIsInert) {
  std::unique_ptr<Panel> panel;
  {
    auto sim = sim::makePlatform();
    panel = sim->platform().panels.makePanel({.frame = {0, 0, 10, 10}});
    panel->orderFrontRegardless();
  }
  panel->setFrameOrigin({5, 5});
  panel->setContent(spacer());
  panel->orderOut();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->frame(), (Rect{5, 5, 10, 10}));
}

}  // namespace
}  // namespace moxel
