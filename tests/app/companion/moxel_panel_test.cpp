// The companion panel in the simulated window server: a window of our own process at the
// status-bar level that clicks pass through, left out of captures unless MOXEL_CAPTURABLE is
// "1", drawn on the screen above other applications' windows, drawn again only when what it
// shows has changed, and drawn from kept layers exactly as it would be drawn from nothing.
#include "app/companion/moxel_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// The largest difference of one channel between two pictures of one size; 256 when their sizes
// differ.
int largestDifference(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        largest = std::max(largest, std::abs(int((a.pixel(x, y) >> shift) & 0xFF) -
                                             int((b.pixel(x, y) >> shift) & 0xFF)));
      }
    }
  }
  return largest;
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

  // The refresh that finds the card has its layers drawn on the worker; the next one draws.
  state.pile().push(redCard(platform()));
  sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
  EXPECT_EQ(draws(), resting);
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
      const Image kept = sim().desktop().windowServer().find(window)->appearance.content.image();
      const Image fresh = sim::SimViewRenderer(sim().fonts())
                              .render(*tree, MoxelPanel::kSize, panel.panel().backingScaleFactor(),
                                      platform().clock.monotonicSeconds());
      ASSERT_LE(largestDifference(kept, fresh), 1) << what << " at " << elapsed << " s";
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

// A capture larger than the card it shows as, so the card's picture is shrunk to its size, in
// a colour of its own.
HeldScreenshot capture(Platform& platform, std::uint32_t colour, double tilt,
                       std::optional<double> movieSeconds = std::nullopt) {
  std::optional<std::filesystem::path> movie;
  if (movieSeconds) movie = "/tmp/recording.mov";
  return HeldScreenshot(platform.random.uuid(),
                        Image(640, 400, std::vector<std::uint32_t>(640 * 400, colour)), 2,
                        platform.clock.now(), false, tilt, movie, movieSeconds);
}

// The cards' shadows and shrunk pictures are drawn by the worker when the cards drawn change,
// never by a frame: until the worker hands them back the panel shows what it showed, and the
// frames that follow draw exactly what a renderer drawing everything itself draws.
TEST_F(MoxelPanelTest, NewCardsLayersComeFromTheWorkerAndDrawWhatThePlainPathDraws) {
  sim().desktop().input().moveTo({400, 300});
  const WindowId window = panel.panel().windowId();
  auto& windows = sim().desktop().windowServer();
  const auto cardsShown = [&] {
    const LaidOutView* tree = sim().panels().laidOutContent(window);
    return tree ? tree->findAll(MoxelView::kCardTag).size() : 0;
  };
  const auto pixels = [&] {
    windows.drawPendingContent();
    return windows.find(window)->appearance.content.image();
  };
  // The window's pixels beside those of a renderer that keeps nothing, drawing the same tree.
  const auto fromThePlainPath = [&] {
    const Image kept = pixels();
    return largestDifference(
        kept, sim::SimViewRenderer(sim().fonts())
                  .render(*sim().panels().laidOutContent(window), MoxelPanel::kSize,
                          panel.panel().backingScaleFactor(), platform().clock.monotonicSeconds()));
  };

  struct Row {
    const char* what;
    std::function<void()> change;
    // A card is made: the frame right after shows the cards shown before until the worker is
    // done.
    bool madeCard;
    // A new hint's line, shadowed too, is drawn by the frame that first shows it.
    std::size_t hintLayers = 0;
  };
  std::uint32_t colour = 0xFF203040u;
  double tilt = 9;
  const auto push = [&](std::optional<double> movieSeconds = std::nullopt) {
    colour += 0x00201010u;
    tilt = -tilt;
    state.pile().push(capture(platform(), colour, tilt, movieSeconds));
  };
  const Row rows[] = {
      {"the first card", [&] { push(); }, true},
      {"a second card, both leaning", [&] { push(); }, true},
      {"a third card", [&] { push(); }, true},
      {"a fourth card", [&] { push(); }, true},
      {"a fifth card, the lowest going out of sight", [&] { push(); }, true},
      {"a recording's card with its badge", [&] { push(12.5); }, true},
      {"the top card dissolving, the others moving up and one coming back into sight",
       [&] { state.dissolve(); }, false},
      {"a refused drop shaking the top card and its hint", [&] { state.reject("not here"); }, false,
       1},
      {"every card let go", [&] { state.discardAll(); }, false},
  };
  sim().scheduler().advance(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t layerDraws = sim().panels().layerDraws(window);
    const std::size_t shrinks = sim().panels().pictureShrinks(window);
    const std::size_t shownBefore = cardsShown();
    const Image before = pixels();
    row.change();
    panel.refresh();
    if (row.madeCard) {
      // The worker has not run yet: the panel shows what it showed.
      EXPECT_TRUE(panel.isPreparing());
      EXPECT_EQ(cardsShown(), shownBefore);
      const Image now = pixels();
      EXPECT_TRUE(now.sharesPixelsWith(before) ||
                  std::equal(now.pixels(), now.pixels() + std::size_t(now.width()) * now.height(),
                             before.pixels()));
    }
    // Every frame is drawn, through the arrival or the leaving and until everything rests.
    for (int frame = 0; frame < 120; ++frame) {
      sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
      pixels();
      if (frame == 6) {
        EXPECT_LE(fromThePlainPath(), 1) << "while moving";
      }
    }
    EXPECT_FALSE(panel.isPreparing());
    EXPECT_EQ(sim().panels().layerDraws(window), layerDraws + row.hintLayers);
    EXPECT_EQ(sim().panels().pictureShrinks(window), shrinks);
    EXPECT_EQ(fromThePlainPath(), 0) << "at rest";
  }
  EXPECT_EQ(cardsShown(), 0u);
}

// Frames are drawn only when something reads the screen. A card let go takes along what was
// drawn of it and no longer holds its picture once it is gone from the panel, and cards that
// come while nothing reads the screen leave one stack's worth of layers, not every stack's.
TEST_F(MoxelPanelTest, WhatWasDrawnOfACardGoesWithItWhetherOrNotFramesAreDrawn) {
  sim().desktop().input().moveTo({400, 300});
  const WindowId window = panel.panel().windowId();
  const auto settle = [&](bool readPixels) {
    for (int frame = 0; frame < 120; ++frame) {
      sim().scheduler().advance(MoxelPanel::kRefreshIntervalSeconds);
      if (readPixels) sim().desktop().windowServer().drawPendingContent();
    }
  };
  for (const bool readPixels : {true, false}) {
    SCOPED_TRACE(readPixels ? "frames drawn" : "nothing reads the screen");
    std::vector<Image> pictures;
    double tilt = 9;
    for (int made = 0; made < 3 * int(MoxelView::kShownCards); ++made) {
      tilt = -tilt;
      HeldScreenshot card = capture(platform(), 0xFF203040u + 0x00100810u * made, tilt);
      pictures.push_back(card.image());
      state.pile().push(std::move(card));
      settle(readPixels);
      // What the last frame drew and what the worker drew for the stack as it rests, at most;
      // each card's picture shrunk to its size and the step it was shrunk through.
      EXPECT_LE(sim().panels().keptLayers(window), 2 * MoxelView::kShownCards);
      EXPECT_LE(sim().panels().keptPictures(window), 4 * MoxelView::kShownCards);
    }
    EXPECT_GT(sim().panels().keptLayers(window), 0u);
    state.discardAll();
    settle(readPixels);
    EXPECT_EQ(sim().panels().keptPictures(window), 0u);
    // Once the memory behind Restore has forgotten them, nothing holds the pictures.
    state.pile().prune(platform().clock.monotonicSeconds() + 3600);
    for (const Image& picture : pictures) EXPECT_TRUE(picture.holdsPixelsAlone());
  }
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
