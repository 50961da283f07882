// The ink overlay through the real event path: clicks reach the window below until a tool is in
// hand, the keys' answers and the tool reports, the keeper that repairs a lost mouse-up, the log
// lines, and a drag that draws only its own stroke again.
#include "capabilities/recording/ink_overlay.h"

#include "capabilities/recording/cursor_scale.h"
#include "capabilities/recording/ink_pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

// A window of ours under the overlay, counting the presses and releases that reach it.
class CountingDelegate final : public WindowDelegate {
 public:
  void pointerDown(const PointerEvent&) override { ++reached; }
  void pointerUp(const PointerEvent&) override { ++reached; }
  int reached = 0;
};

class InkOverlayTest : public SimDesktopTest {
 protected:
  InkOverlayTest()
      : SimDesktopTest(sim::SimConfig{
            .environment = {{"MOXEL_DEBUG", "1"}},
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}),
        overlay_(platform(), platform().displays.displays().front().id) {
    overlay_.onToolChanged = [this](std::optional<InkTool> tool) { reports_.push_back(tool); };
    overlay_.window().orderFront();
    below_ = platform().windows.makeWindow({.frame = {0, 0, 160, 100}}, belowDelegate_);
    below_->orderFront();
  }

  void drag(Point from, Point to) {
    sim().desktop().input().drag(from, to, 6);
    sim().scheduler().advance(0.01);
  }

  // The most opaque pixel the overlay shows: a pen stroke's inside is opaque, so this is the
  // opacity the picture is shown at, in 0...255.
  int shownAlpha() {
    const auto image = sim().framebuffer().windowImage(overlay_.window().windowId(), 1);
    if (!image) return 0;
    int most = 0;
    for (int y = 0; y < image->height(); ++y) {
      for (int x = 0; x < image->width(); ++x) most = std::max(most, int(image->pixel(x, y) >> 24));
    }
    return most;
  }

  int reachedBelow() const { return belowDelegate_.reached; }

  InkOverlay overlay_;
  std::vector<std::optional<InkTool>> reports_;
  CountingDelegate belowDelegate_;
  std::unique_ptr<Window> below_;
};

TEST_F(InkOverlayTest, ClicksPassUntilAToolIsInHandAndAfterItIsPutAway) {
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow(), 2);
  EXPECT_TRUE(overlay_.ink().strokes().empty());

  ASSERT_TRUE(overlay_.press(InkKey::pen));
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow(), 2);  // the overlay took the press and the release
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);

  // The same tool's key puts the ink away: no tool, nothing drawn, the mouse given back.
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  EXPECT_EQ(reports_, (std::vector<std::optional<InkTool>>{InkTool::pen, std::nullopt}));
  EXPECT_TRUE(overlay_.ink().strokes().empty());
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow(), 4);
}

TEST_F(InkOverlayTest, KeysAnswerWhetherTheyWereUsed) {
  // With no tool, every key but a tool's is refused, so it reaches the application in front.
  for (const InkKey key : {InkKey::done, InkKey::undo, InkKey::clear}) {
    EXPECT_FALSE(overlay_.press(key));
  }
  EXPECT_TRUE(reports_.empty());

  ASSERT_TRUE(overlay_.press(InkKey::pen));
  EXPECT_TRUE(overlay_.press(InkKey::undo));  // nothing drawn: accepted, nothing changes
  drag({20, 20}, {60, 40});
  ASSERT_TRUE(overlay_.press(InkKey::highlighter));  // switching keeps the strokes
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);
  drag({30, 60}, {90, 60});
  EXPECT_EQ(overlay_.ink().strokes().size(), 2u);
  EXPECT_TRUE(overlay_.press(InkKey::undo));
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);
  EXPECT_TRUE(overlay_.press(InkKey::clear));  // clears at once and keeps the tool
  EXPECT_TRUE(overlay_.ink().strokes().empty());
  EXPECT_EQ(overlay_.ink().tool(), InkTool::highlighter);
  EXPECT_TRUE(sim().privateFrameworks().connectionProperty("SetsCursorInBackground"));

  // Closing with a tool in hand puts it away first, then hides the panel.
  overlay_.close();
  EXPECT_EQ(reports_.back(), std::nullopt);
  EXPECT_FALSE(overlay_.window().isVisible());
  EXPECT_FALSE(sim().privateFrameworks().connectionProperty("SetsCursorInBackground"));
}

TEST_F(InkOverlayTest, UndoDuringADragAndALostMouseUp) {
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  auto& input = sim().desktop().input();
  input.moveTo({20, 20});
  input.mouseDown();
  input.moveTo({40, 30});
  sim().scheduler().advance(0.001);
  ASSERT_TRUE(overlay_.ink().current().has_value());
  EXPECT_TRUE(overlay_.press(InkKey::undo));  // drops the stroke in progress
  EXPECT_FALSE(overlay_.ink().current().has_value());
  input.moveTo({60, 40});  // the next drag event begins a new stroke there
  sim().scheduler().advance(0.001);
  ASSERT_TRUE(overlay_.ink().current().has_value());

  // The release never reaches the overlay: the keeper finishes the stroke within 1/30 s.
  auto swallowUp = platform().eventTaps.createTap(
      {.kind = TapKind::active,
       .placement = TapPlacement::head,
       .mask = eventMaskBit(EventType::leftMouseUp)},
      platform().scheduler.mainQueue(), [](const InputEvent&) { return TapVerdict::swallow; });
  sim().systemLog().clear();
  input.mouseUp();
  sim().scheduler().advance(1.0 / 30);
  EXPECT_FALSE(overlay_.ink().current().has_value());
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);
  EXPECT_EQ(sim().systemLog().lines(),
            std::vector<std::string>{"[MoxelCursor] ink: lost the mouse-up, finishing the stroke"});
}

// Each press and release says so in the log, with the tool and the points of the stroke.
TEST_F(InkOverlayTest, PressesAndReleasesAreLogged) {
  ASSERT_TRUE(overlay_.press(InkKey::highlighter));
  auto& input = sim().desktop().input();
  input.moveTo({20, 20});
  input.mouseDown();
  for (const double x : {30.0, 40.0, 50.0}) input.moveTo({x, 20});
  input.mouseUp();
  sim().scheduler().advance(0.01);
  ASSERT_EQ(overlay_.ink().strokes().size(), 1u);
  const auto points = overlay_.ink().strokes().front().points.size();
  EXPECT_EQ(points, 4u);
  EXPECT_EQ(sim().systemLog().lines(),
            (std::vector<std::string>{"[MoxelCursor] ink: down (highlighter)",
                                      "[MoxelCursor] ink: up after 4 points"}));
}

// A drag event draws the stroke in progress and nothing else, and what is shown then holds the
// same pixels as drawing every stroke again: over highlighter and pen strokes, for a stroke of
// either tool.
TEST_F(InkOverlayTest, ADragDrawsOnlyItsStrokeAndShowsWhatDrawingEverythingShows) {
  ASSERT_TRUE(overlay_.press(InkKey::highlighter));
  drag({10, 80}, {150, 82});
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  drag({20, 20}, {60, 40});
  drag({30, 70}, {40, 10});
  ASSERT_EQ(overlay_.ink().strokes().size(), 3u);

  auto& input = sim().desktop().input();
  for (const InkKey tool : {InkKey::highlighter, InkKey::pen}) {
    SCOPED_TRACE(tool == InkKey::pen ? "pen" : "highlighter");
    ASSERT_TRUE(overlay_.press(tool));
    input.moveTo({15, 50});
    input.mouseDown();
    sim().scheduler().advance(0.001);
    for (int step = 1; step <= 6; ++step) {
      const std::size_t before = overlay_.canvas().strokesFilled();
      input.moveTo({15.0 + step * 20, 50.0 + (step % 2) * 15});
      sim().scheduler().advance(0.001);
      EXPECT_EQ(overlay_.canvas().strokesFilled(), before + 1) << "step " << step;

      const InkCanvas& shown = overlay_.canvas();
      InkCanvas everything(shown.width(), shown.height(), shown.scale());
      everything.redraw(overlay_.ink());
      for (std::size_t layer = 0; layer < InkCanvas::layerCount; ++layer) {
        const InkPicture& a = shown.layers()[layer];
        const InkPicture& b = everything.layers()[layer];
        ASSERT_EQ(a.image.isNull(), b.image.isNull()) << "layer " << layer;
        if (a.image.isNull()) continue;
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        ASSERT_EQ(a.image.width(), b.image.width());
        ASSERT_EQ(a.image.height(), b.image.height());
        EXPECT_TRUE(std::equal(a.image.pixels(),
                               a.image.pixels() + std::size_t(a.image.width()) * a.image.height(),
                               b.image.pixels()))
            << "layer " << layer << " step " << step;
      }
    }
    input.mouseUp();
    sim().scheduler().advance(0.001);
  }
  EXPECT_EQ(overlay_.ink().strokes().size(), 5u);
}

// Putting the ink away fades the picture out over 0.25 s on the ease-out curve, frame by frame
// at 60 Hz, starting from full opacity; at 0.3 s the emptied picture is gone.
TEST_F(InkOverlayTest, PuttingTheInkAwayFadesItOut) {
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  drag({20, 20}, {60, 40});
  ASSERT_EQ(shownAlpha(), 255);
  ASSERT_TRUE(overlay_.press(InkKey::done));
  EXPECT_TRUE(overlay_.ink().strokes().empty());  // the model is empty at once

  struct Row {
    int frame;  // 1/60 s since the key
    int alpha;  // 255 × the opacity shown
  };
  const Row rows[] = {{0, 255}, {3, 176}, {6, 109}, {9, 55}, {12, 16}, {14, 2}, {15, 0}};
  double at = 0;
  for (const Row& row : rows) {
    // Just past the frame, which shows the opacity of its own moment.
    const double target = row.frame / 60.0 + 0.002;
    sim().scheduler().advance(target - at);
    at = target;
    EXPECT_NEAR(shownAlpha(), row.alpha, 2) << "frame " << row.frame;
  }
  sim().scheduler().advance(InkOverlay::fadeClearSeconds);
  EXPECT_EQ(shownAlpha(), 0);
}

// Taking a tool again in the middle of a fade ends it: what is drawn then shows in full at once
// and stays past the moment the fade would have emptied the picture; undo and clear act at once.
TEST_F(InkOverlayTest, DrawingUndoAndClearAreRightDuringAFade) {
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  drag({20, 20}, {60, 40});
  ASSERT_TRUE(overlay_.press(InkKey::pen));  // the same tool's key: put away, fading
  sim().scheduler().advance(0.06);
  EXPECT_GT(shownAlpha(), 0);
  EXPECT_LT(shownAlpha(), 255);

  ASSERT_TRUE(overlay_.press(InkKey::pen));
  EXPECT_EQ(shownAlpha(), 0);  // the faded strokes are gone, nothing is drawn yet
  drag({30, 60}, {120, 60});
  EXPECT_EQ(shownAlpha(), 255);
  sim().scheduler().advance(InkOverlay::fadeClearSeconds);
  EXPECT_EQ(shownAlpha(), 255);
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);

  ASSERT_TRUE(overlay_.press(InkKey::undo));
  EXPECT_EQ(shownAlpha(), 0);
  drag({30, 60}, {120, 60});
  ASSERT_EQ(shownAlpha(), 255);
  ASSERT_TRUE(overlay_.press(InkKey::clear));
  EXPECT_EQ(shownAlpha(), 0);
  EXPECT_EQ(overlay_.ink().tool(), InkTool::pen);
}

// The pointers are drawn smaller by the enlargement so they show at their own size, never below
// 4 points either way, with the hot spot in the middle of the picture.
TEST(InkStyleTest, PointerSizesAndHotSpots) {
  struct Row {
    InkTool tool;
    double enlargement;
    Size size;
  };
  const Row rows[] = {
      {InkTool::pen, 1, {13, 13}},        {InkTool::pen, 2, {8.5, 8.5}},
      {InkTool::pen, 4, {8, 8}},          {InkTool::highlighter, 1, {12, 26}},
      {InkTool::highlighter, 2, {8, 15}}, {InkTool::highlighter, 4, {8, 9.5}},
      {InkTool::pen, 0, {13, 13}},  // cannot be told: as if not enlarged
  };
  for (const Row& row : rows) {
    const auto pointer = InkStyle::pointer(row.tool, row.enlargement);
    EXPECT_EQ(pointer.size, row.size) << row.enlargement;
    EXPECT_EQ(pointer.hotSpot, (Point{row.size.width / 2, row.size.height / 2}));
    EXPECT_TRUE(pointer.picture);
  }
}

// While a tool is in hand the screen and the captures show its pointer, centred on the
// pointer's position and enlarged with every pointer; putting the ink away brings the arrow
// back.
TEST_F(InkOverlayTest, TheToolsPointerReplacesTheArrowWhileInking) {
  CursorScale(sim().privateFrameworks(), platform().defaults).enlarge(1.75);
  const DisplayId display = platform().displays.displays().front().id;
  auto& input = sim().desktop().input();
  input.moveTo({80, 50});
  sim().scheduler().advance(0.01);
  const auto arrowPixel = [&] {
    // Inside the arrow, down and to the right of its tip.
    const auto screen = sim().framebuffer().screenImage(display);
    return screen->pixel(83, 58) & 0xFFFFFF;
  };
  const std::uint32_t background = [&] {
    const auto screen = sim().framebuffer().displayImage(display);
    return screen->pixel(83, 58) & 0xFFFFFF;
  }();
  ASSERT_NE(arrowPixel(), background);

  ASSERT_TRUE(overlay_.press(InkKey::pen));
  const auto shown = sim().desktop().windowServer().shownPointerImage();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size, (Size{8.5, 8.5}));
  EXPECT_EQ(shown->hotSpot, (Point{4.25, 4.25}));
  // The dot's middle sits on the pointer's position, on the screen and in a capture.
  const auto blue = [](std::uint32_t p) { return (p & 0xFF) > 180 && ((p >> 16) & 0xFF) < 110; };
  EXPECT_TRUE(blue(sim().framebuffer().screenImage(display)->pixel(80, 50)));
  const auto captured =
      sim().framebuffer().region(display, {0, 0, 160, 100}, 160, 100, {}, input.location());
  ASSERT_TRUE(captured);
  EXPECT_TRUE(blue(captured->pixel(80, 50)));
  EXPECT_EQ(arrowPixel(), background);  // no arrow beside the dot

  ASSERT_TRUE(overlay_.press(InkKey::highlighter));
  EXPECT_EQ(sim().desktop().windowServer().shownPointerImage()->size, (Size{8, 15}));

  ASSERT_TRUE(overlay_.press(InkKey::done));
  EXPECT_FALSE(sim().desktop().windowServer().shownPointerImage());
  EXPECT_NE(arrowPixel(), background);
}

// Without the private function that lets a background application set the pointer, the window
// server keeps the arrow while another application is in front.
TEST_F(InkOverlayTest, ABackgroundApplicationsPointerNeedsTheConnectionProperty) {
  sim().privateFrameworks().removeSymbol("CGSSetConnectionProperty");
  InkOverlay overlay(platform(), platform().displays.displays().front().id);
  ASSERT_TRUE(overlay.press(InkKey::pen));
  EXPECT_FALSE(sim().desktop().windowServer().shownPointerImage());
  overlay.close();
}

}  // namespace
}  // namespace moxel
