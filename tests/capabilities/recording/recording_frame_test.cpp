// The outline and the timer pill: the time text and the hints as tables, and the panel that no
// capture sees, with the outline following the recorded area on the 60 Hz timer.
#include "capabilities/recording/recording_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

TEST(RecordingPill, TimeTextHasMinutesAndTwoDigitSeconds) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "0:00"}, {9, "0:09"}, {59, "0:59"}, {65, "1:05"}, {600, "10:00"}, {3725, "62:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(pillTimeText(c.seconds), c.text) << c.seconds;
}

TEST(RecordingPill, HintsNameTheOtherToolAndTheSharedKeys) {
  EXPECT_EQ(pillIdleHints(), "⌥ scroll to zoom · ⌘⇧7 pen · ⌘⇧8 highlighter · ⌘⇧6 to stop");
  const std::string shared = " · ⌘Z undo · ⌫ clear · esc done";
  EXPECT_EQ(pillHints(InkTool::pen), "⌘⇧8 highlighter" + shared);
  EXPECT_EQ(pillHints(InkTool::highlighter), "⌘⇧7 pen" + shared);
}

class RecordingFrameTest : public SimDesktopTest {
 protected:
  RecordingFrameTest() : display_(platform().displays.displays().front()) {}
  DisplayInfo display_;
};

TEST_F(RecordingFrameTest, TheOutlineFollowsTheAreaAndThePanelStaysOutOfCaptures) {
  RecordingFrame frame(platform(), display_.id);
  EXPECT_FALSE(frame.panel().isVisible());
  EXPECT_EQ(frame.panel().sharingType(), WindowSharingType::none);
  EXPECT_EQ(frame.panel().level(), 26);

  // Before the recorder has set up, the area is zero and nothing is outlined.
  Rect area{};
  frame.show([&area] { return area; });
  EXPECT_TRUE(frame.panel().isVisible());
  EXPECT_FALSE(frame.outline().has_value());

  const Rect bounds = display_.bounds;
  area = bounds;
  sim().scheduler().advance(1.0 / 60);
  ASSERT_TRUE(frame.outline().has_value());
  EXPECT_EQ(*frame.outline(), (Rect{1, 1, bounds.width - 2, bounds.height - 2}));

  // Zoomed to 2 around the middle: half the display, inset by a point.
  area = {bounds.x + bounds.width / 4, bounds.y + bounds.height / 4, bounds.width / 2,
          bounds.height / 2};
  sim().scheduler().advance(1.0 / 60);
  EXPECT_EQ(*frame.outline(), (Rect{bounds.width / 4 + 1, bounds.height / 4 + 1,
                                    bounds.width / 2 - 2, bounds.height / 2 - 2}));
  // A zero area (the recorder gone) leaves the last outline.
  const Rect last = *frame.outline();
  area = {};
  sim().scheduler().advance(1.0 / 60);
  EXPECT_EQ(*frame.outline(), last);

  // The pill sits centred 8 points below the menu bar and counts whole seconds.
  const double menuBar = display_.visibleBounds.y - display_.bounds.y;
  EXPECT_EQ(frame.pillFrame(), (Rect{(bounds.width - 640) / 2, menuBar + 8, 640, 44}));
  EXPECT_EQ(frame.model().elapsed, 0);
  sim().scheduler().advance(65);
  EXPECT_EQ(frame.model().elapsed, 65);

  frame.setTool(InkTool::highlighter);
  EXPECT_EQ(frame.model().tool, InkTool::highlighter);
  frame.close();
  EXPECT_FALSE(frame.panel().isVisible());
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

// The pill's dot breathes from the moment the frame shows: 0.45 opaque at first, fully opaque
// 1.3 s later, back at 0.45 after 2.6 s, easing in and out between, for as long as it runs. The
// opacity is read off the dot's middle pixel against the glass beside it.
TEST_F(RecordingFrameTest, ThePillsDotBreathes) {
  RecordingFrame frame(platform(), display_.id);
  frame.show([this] { return display_.bounds; });
  const double scale = display_.scale;
  const auto* tree = sim().panels().laidOutContent(frame.panel().windowId());
  ASSERT_TRUE(tree);
  const auto* dot = tree->find("pill.dot");
  ASSERT_TRUE(dot);
  const Rect box = dot->restingFrame;
  const auto red = [&](double x, double y) {
    // What the user sees: no capture shows the panel.
    const auto image = sim().framebuffer().screenImage(display_.id);
    return double((image->pixel(int(x * scale), int(y * scale)) >> 16) & 0xFF);
  };
  const double dotRed = 83;
  const struct {
    double at;  // seconds since shown
    double opacity;
  } rows[] = {{0, 0.45}, {0.65, 0.725}, {1.3, 1}, {1.95, 0.725}, {2.6, 0.45}, {63.7, 1}};
  double now = 0;
  for (const auto& row : rows) {
    sim().scheduler().advance(row.at - now);
    now = row.at;
    // The dot's share of its middle against the glass beside it.
    const double glass = red(box.x - 4, box.midY());
    const double middle = red(box.midX(), box.midY());
    EXPECT_NEAR((glass - middle) / (glass - dotRed), row.opacity, 0.03) << "at " << row.at;
  }
  frame.close();
}

TEST_F(RecordingFrameTest, AnUnknownDisplayTakesTheMainOneWithThePillAtItsTop) {
  RecordingFrame frame(platform(), 0xDEAD);
  EXPECT_EQ(frame.pillFrame().y, 8);
  EXPECT_EQ(frame.panel().frame().size(), display_.bounds.size());
}

}  // namespace
}  // namespace moxel
