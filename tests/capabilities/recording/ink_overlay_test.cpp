// The ink overlay through the real event path: clicks reach the application below until a tool
// is in hand, the keys' answers and the tool reports, and the keeper that repairs a lost
// mouse-up.
#include "capabilities/recording/ink_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class InkOverlayTest : public SimDesktopTest {
 protected:
  InkOverlayTest()
      : SimDesktopTest(sim::SimConfig{
            .desktop = {.primaryDisplayBounds = {0, 0, 160, 100}, .primaryDisplayScale = 1}}),
        overlay_(platform(), platform().displays.displays().front().id) {
    overlay_.onToolChanged = [this](std::optional<InkTool> tool) { reports_.push_back(tool); };
    overlay_.panel().orderFrontRegardless();
    // What reaches the applications: a tap standing behind every other one.
    below_ = platform().eventTaps.createTap(
        {.kind = TapKind::listenOnly,
         .placement = TapPlacement::tail,
         .mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp)},
        platform().scheduler.mainQueue(), [this](const InputEvent&) {
          ++reachedBelow_;
          return TapVerdict::pass;
        });
  }

  void drag(Point from, Point to) {
    sim().desktop().input().drag(from, to, 6);
    sim().scheduler().advance(0.01);
  }

  InkOverlay overlay_;
  std::vector<std::optional<InkTool>> reports_;
  std::unique_ptr<EventTap> below_;
  int reachedBelow_ = 0;
};

TEST_F(InkOverlayTest, ClicksPassUntilAToolIsInHandAndAfterItIsPutAway) {
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow_, 2);
  EXPECT_TRUE(overlay_.ink().strokes().empty());

  ASSERT_TRUE(overlay_.press(InkKey::pen));
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow_, 2);  // the overlay took the press and the release
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);

  // The same tool's key puts the ink away: no tool, nothing drawn, the mouse given back.
  ASSERT_TRUE(overlay_.press(InkKey::pen));
  EXPECT_EQ(reports_, (std::vector<std::optional<InkTool>>{InkTool::pen, std::nullopt}));
  EXPECT_TRUE(overlay_.ink().strokes().empty());
  drag({20, 20}, {60, 40});
  EXPECT_EQ(reachedBelow_, 4);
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
  EXPECT_FALSE(overlay_.panel().isVisible());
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
  input.mouseUp();
  sim().scheduler().advance(1.0 / 30);
  EXPECT_FALSE(overlay_.ink().current().has_value());
  EXPECT_EQ(overlay_.ink().strokes().size(), 1u);
}

}  // namespace
}  // namespace moxel
