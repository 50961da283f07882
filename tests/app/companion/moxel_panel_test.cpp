// The companion panel in the simulated window server: a window of our own process at the
// status-bar level that clicks pass through, left out of captures unless MOXEL_CAPTURABLE is
// "1", drawn on the screen above other applications' windows, drawn again only when what it
// shows has changed, and drawn from kept layers exactly as it would be drawn from nothing.
#include "app/companion/moxel_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/follower.h"
#include "platform/sim/render/sim_view_renderer.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr std::uint32_t kCardColour = 0xFFE0301Eu;
constexpr std::uint32_t kEditorColour = 0x3C8C50u;

HeldScreenshot redCard(Platform& platform) {
  return HeldScreenshot(platform.random.uuid(),
                        Image(320, 200, std::vector<std::uint32_t>(320 * 200, kCardColour)), 2,
                        platform.clock.now(), false, 10, std::nullopt, std::nullopt);
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

TEST(MoxelPanelSettingsTest, AWindowOfOurOwnAtTheStatusBarLevelSharedOnlyWhenAskedFor) {
  struct Row {
    std::optional<std::string> capturable;
    WindowSharingType sharing;
  };
  const Row rows[] = {{std::nullopt, WindowSharingType::none},
                      {"1", WindowSharingType::readOnly},
                      {"0", WindowSharingType::none},
                      {"true", WindowSharingType::none},
                      {"1 ", WindowSharingType::none}};
  for (const auto& row : rows) {
    sim::SimConfig config;
    if (row.capturable) config.environment["MOXEL_CAPTURABLE"] = *row.capturable;
    auto sim = sim::makePlatform(config);
    MoxelState state(sim->platform().clock, sim->platform().scheduler, sim->platform().random);
    MoxelPanel panel(sim->platform(), state);
    const auto* window = sim->desktop().windowServer().find(panel.panel().windowId());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->sharingType, row.sharing) << row.capturable.value_or("(unset)");
    EXPECT_EQ(window->ownerPid, sim->platform().runningApplications.currentProcessId());
    EXPECT_EQ(window->layer, window_layer::statusBar);
    EXPECT_TRUE(window->ignoresMouseEvents);
    // Made off the screen, 200 × 170 at the window system's origin; the follower shows it.
    EXPECT_FALSE(window->isOnScreen);
    EXPECT_EQ(panel.panel().frame(), (Rect{0, 0, 200, 170}));
    EXPECT_EQ(window->bounds, (Rect{0, 900 - 170, 200, 170}));
    EXPECT_EQ(panel.panel().backingScaleFactor(), 2);
  }
}

class MoxelPanelTest : public SimDesktopTest {
 protected:
  std::size_t draws() { return sim().panels().drawCount(panel.panel().windowId()); }

  MoxelState state{platform().clock, platform().scheduler, platform().random};
  MoxelPanel panel{platform(), state};
};

TEST_F(MoxelPanelTest, DrawsAgainOnlyWhenWhatItShowsChangesOrMoves) {
  sim().scheduler().advance(1);
  const std::size_t resting = draws();
  sim().scheduler().advance(1);
  EXPECT_EQ(draws(), resting);

  state.pile().push(redCard(platform()));
  sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
  EXPECT_EQ(draws(), resting + 1);
  // The card's arrival is animated, a frame per refresh, until it rests.
  sim().scheduler().advance(0.1);
  EXPECT_GT(draws(), resting + 5);
  sim().scheduler().advance(1);
  const std::size_t arrived = draws();
  sim().scheduler().advance(1);
  EXPECT_EQ(draws(), arrived);
  const auto* tree = sim().panels().laidOutContent(panel.panel().windowId());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->findAll(MoxelView::kCardTag).size(), 1u);

  state.flashHint("shake to discard", 0.5);
  sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
  EXPECT_GT(draws(), arrived);
  EXPECT_NE(sim().panels().laidOutContent(panel.panel().windowId())->find(MoxelView::kHintTag),
            nullptr);
  sim().scheduler().advance(2);  // the hint clears itself and fades out
  EXPECT_EQ(sim().panels().laidOutContent(panel.panel().windowId())->find(MoxelView::kHintTag),
            nullptr);
}

// Every frame of the companion is composited from the layers its renderer kept; a renderer that
// kept nothing must draw the very same frame, through cards arriving, a hover hint fading in,
// a refused drop shaking the top card and the top card dissolving.
TEST_F(MoxelPanelTest, FramesFromKeptLayersEqualFramesDrawnFromNothing) {
  sim().desktop().input().moveTo({400, 300});
  const WindowId window = panel.panel().windowId();
  // Every frame is drawn; every third is drawn again from nothing, which is slow.
  const auto play = [&](const char* what, double seconds) {
    int frame = 0;
    for (double elapsed = 0; elapsed < seconds; elapsed += MoxelPanel::kRefreshIntervalSeconds) {
      sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
      panel.refresh();
      if (frame++ % 3 != 0) continue;
      const LaidOutView* tree = sim().panels().laidOutContent(window);
      ASSERT_NE(tree, nullptr) << what;
      sim().desktop().windowServer().drawPendingContent();
      const Image& kept = sim().desktop().windowServer().find(window)->appearance.content;
      const Image fresh = sim::SimViewRenderer(sim().fonts())
                              .render(*tree, MoxelPanel::kSize, panel.panel().backingScaleFactor(),
                                      platform().clock.monotonicSeconds());
      ASSERT_EQ(kept.width(), fresh.width()) << what;
      ASSERT_EQ(kept.height(), fresh.height()) << what;
      int largest = 0;
      for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
          for (int shift = 0; shift < 32; shift += 8) {
            largest = std::max(largest, std::abs(int((kept.pixel(x, y) >> shift) & 0xFF) -
                                                 int((fresh.pixel(x, y) >> shift) & 0xFF)));
          }
        }
      }
      ASSERT_LE(largest, 1) << what << " at " << elapsed << " s";
    }
  };

  state.pile().push(redCard(platform()));
  play("the first card arriving", 0.3);
  HeldScreenshot blue(platform().random.uuid(),
                      Image(320, 200, std::vector<std::uint32_t>(320 * 200, 0xFF2040E0u)), 2,
                      platform().clock.now(), false, -8, std::nullopt, std::nullopt);
  state.pile().push(blue);
  play("a second card arriving, both leaning", 0.4);
  state.setHoverHint("double-click to paste here");
  play("the hover hint fading in", 0.25);
  state.reject("not here");
  play("the top card shaking", 0.5);
  state.dissolve();
  play("the top card dissolving", 0.4);
}

// What the user sees and what a capture sees at the same spot, with the pointer over a text
// editor and the companion beside it.
struct Pixels {
  std::uint32_t before;   // the screen before the companion showed
  std::uint32_t screen;   // the screen with the companion
  std::uint32_t capture;  // a capture of the display at the same time
};

Pixels companionPixels(sim::SimPlatform& sim) {
  Platform& platform = sim.platform();
  RunningApplication editorApplication;
  editorApplication.bundleIdentifier = "com.example.editor";
  editorApplication.localizedName = "Editor";
  const ProcessId editor = sim.desktop().launch(editorApplication);
  sim::SimWindow window;
  window.ownerPid = editor;
  window.bounds = {200, 150, 800, 500};
  window.appearance.fill = kEditorColour;
  sim.desktop().windowServer().open(window);

  MoxelState state(platform.clock, platform.scheduler, platform.random);
  state.pile().push(redCard(platform));
  MoxelPanel panel(platform, state);
  Follower follower(platform, panel);
  const Point pointer{400, 300};  // global display space
  sim.desktop().input().moveTo(pointer);
  // The middle of the card's picture: the card area begins 14 right of and 18 below the
  // pointer; its 112 × 70 picture sits in a 112 × 84 box.
  const int x = int(2 * (pointer.x + 14 + 56)), y = int(2 * (pointer.y + 18 + 42));

  Pixels pixels{};
  pixels.before = sim.framebuffer().screenImage(1)->pixel(x, y);
  follower.start();
  sim.scheduler().advance(2);
  pixels.screen = sim.framebuffer().screenImage(1)->pixel(x, y);
  std::optional<Image> captured;
  platform.screenCaptureService.captureImage(ContentFilter::displayExcluding(1, {}),
                                             CaptureConfiguration{},
                                             [&](CaptureResult<Image> result) {
                                               if (result.ok()) captured = result.value();
                                             });
  sim.scheduler().advance(0.5);
  EXPECT_TRUE(captured.has_value());
  pixels.capture = captured ? captured->pixel(x, y) : 0;
  follower.stop();
  return pixels;
}

TEST(MoxelPanelPixelsTest, TheCompanionIsOnTheScreenAboveOtherWindowsAndOutOfCaptures) {
  auto sim = sim::makePlatform();
  const Pixels pixels = companionPixels(*sim);
  EXPECT_TRUE(near(pixels.before, 0xFF000000u | kEditorColour)) << std::hex << pixels.before;
  EXPECT_TRUE(near(pixels.screen, kCardColour)) << std::hex << pixels.screen;
  EXPECT_EQ(pixels.capture, pixels.before) << std::hex << pixels.capture;

  auto capturable = sim::makePlatform({.environment = {{"MOXEL_CAPTURABLE", "1"}}});
  const Pixels shared = companionPixels(*capturable);
  EXPECT_TRUE(near(shared.capture, kCardColour)) << std::hex << shared.capture;
}

}  // namespace
}  // namespace moxel
