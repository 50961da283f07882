// Gestures in the screenshot overlay and the selection the tracker rebuilds from them. A wrong
// row here is a capture of a region other than the one the user drew.
#include "screenshot-monitor/rect_heuristic_tracker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace moxel {

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Step {
  enum Kind { down, drag, up } kind;
  Point at;
};
Step down(double x, double y) {
  return {Step::down, {x, y}};
}
Step drag(double x, double y) {
  return {Step::drag, {x, y}};
}
Step up(double x, double y) {
  return {Step::up, {x, y}};
}

struct TrackerRow {
  const char* name;
  // Drawn by a plain drag from its top-left to its bottom-right corner before the steps.
  std::optional<Rect> drawnBefore;
  std::vector<Step> steps;
  std::vector<Rect> emitted;
  std::optional<Rect> current;
  // What the last release answered.
  double distance;
};

std::ostream& operator<<(std::ostream& out, const TrackerRow& row) {
  return out << row.name;
}

// A gesture that leaves one rectangle, told once.
TrackerRow endsAt(const char* name, std::optional<Rect> drawnBefore, std::vector<Step> steps,
                  Rect rect, double distance) {
  return {name, drawnBefore, std::move(steps), {rect}, rect, distance};
}

std::string rowName(const ::testing::TestParamInfo<TrackerRow>& info) {
  return info.param.name;
}

class RectHeuristicTrackerTable : public ::testing::TestWithParam<TrackerRow> {};

TEST_P(RectHeuristicTrackerTable, FollowsTheGesture) {
  const TrackerRow& row = GetParam();
  RectHeuristicTracker tracker;
  std::vector<Rect> emitted;
  tracker.setOnRectChanged([&emitted](const Rect& r) { emitted.push_back(r); });
  if (const auto& r = row.drawnBefore) {
    tracker.handleMouseDown({r->minX(), r->minY()});
    tracker.handleMouseDragged({r->maxX(), r->maxY()});
    tracker.handleMouseUp({r->maxX(), r->maxY()});
    ASSERT_EQ(tracker.currentRect(), r);
    emitted.clear();
  }
  double distance = -1;
  for (const Step& step : row.steps) {
    switch (step.kind) {
      case Step::down:
        tracker.handleMouseDown(step.at);
        break;
      case Step::drag:
        tracker.handleMouseDragged(step.at);
        break;
      case Step::up:
        distance = tracker.handleMouseUp(step.at);
        break;
    }
  }
  EXPECT_EQ(emitted, row.emitted);
  EXPECT_EQ(tracker.currentRect(), row.current);
  EXPECT_DOUBLE_EQ(distance, row.distance);
  EXPECT_EQ(tracker.dragMode(), std::nullopt);
}

constexpr Rect kDrawn{100, 100, 200, 150};
constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    NewRectangles, RectHeuristicTrackerTable,
    ::testing::Values(
        endsAt("Drag", none, {down(100, 100), drag(300, 250), up(300, 250)}, {100, 100, 200, 150},
               250),
        endsAt("DragUpAndLeft", none, {down(300, 250), drag(100, 100), up(100, 100)},
               {100, 100, 200, 150}, 250),
        // The release applies its own position.
        TrackerRow{"ReleaseElsewhere",
                   none,
                   {down(100, 100), drag(300, 250), up(310, 260)},
                   {{100, 100, 200, 150}, {100, 100, 210, 160}},
                   Rect{100, 100, 210, 160},
                   std::hypot(210, 160)},
        // Empty rectangles are never emitted; the distance keeps the farthest point reached.
        endsAt("DragBackToTheStart", none,
               {down(100, 100), drag(300, 250), drag(100, 100), up(100, 100)}, {100, 100, 200, 150},
               250),
        TrackerRow{
            "StraightLine", none, {down(100, 100), drag(300, 100), up(300, 100)}, {}, none, 200},
        TrackerRow{"Click", none, {down(100, 100), up(100, 100)}, {}, none, 0},
        // Rounded to whole points, and only changes are told.
        endsAt("SubPointJitter", none,
               {down(100, 100), drag(200.2, 200.2), drag(200.4, 200.4), up(200.4, 200.4)},
               {100, 100, 100, 100}, std::hypot(100.4, 100.4)),
        endsAt("HalvesAwayFromZero", none, {down(-2.5, 0.5), drag(10, 10), up(10, 10)},
               {-3, 1, 13, 10}, std::hypot(12.5, 9.5)),
        TrackerRow{"ThinnerThanHalfAPoint",
                   none,
                   {down(10, 10), drag(10.4, 50), up(10.4, 50)},
                   {},
                   none,
                   std::hypot(0.4, 40)},
        // Nothing without a press.
        TrackerRow{"DragWithoutPress", none, {drag(300, 300), up(300, 300)}, {}, none, 0}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    OnADrawnRectangle, RectHeuristicTrackerTable,
    ::testing::Values(
        endsAt("MoveFromInside", kDrawn, {down(200, 175), drag(210, 185), up(210, 185)},
               {110, 110, 200, 150}, std::hypot(10, 10)),
        TrackerRow{"ClickInsideKeepsIt", kDrawn, {down(200, 175), up(200, 175)}, {}, kDrawn, 0},
        endsAt("NewRectangleOutside", kDrawn, {down(50, 50), drag(60, 70), up(60, 70)},
               {50, 50, 10, 20}, std::hypot(10, 20)),
        TrackerRow{"ClickOutsideKeepsIt", kDrawn, {down(50, 50), up(50, 50)}, {}, kDrawn, 0},
        // Edges and corners, up to 12 points off.
        endsAt("LeftFromOutside", kDrawn, {down(95, 150), drag(80, 150), up(80, 150)},
               {80, 100, 220, 150}, 15),
        endsAt("LeftAtTheSlop", kDrawn, {down(88, 150), drag(80, 150), up(80, 150)},
               {80, 100, 220, 150}, 8),
        endsAt("JustBeyondTheSlop", kDrawn, {down(87, 150), drag(80, 160), up(80, 160)},
               {80, 150, 7, 10}, std::hypot(7, 10)),
        endsAt("RightFromInside", kDrawn, {down(290, 175), drag(320, 175), up(320, 175)},
               {100, 100, 220, 150}, 30),
        endsAt("Top", kDrawn, {down(200, 95), drag(200, 90), up(200, 90)}, {100, 90, 200, 160}, 5),
        endsAt("Bottom", kDrawn, {down(200, 255), drag(200, 270), up(200, 270)},
               {100, 100, 200, 170}, 15),
        // Corners are tested before edges.
        endsAt("TopLeftOutside", kDrawn, {down(95, 110), drag(90, 90), up(90, 90)},
               {90, 90, 210, 160}, std::hypot(5, 20)),
        endsAt("TopLeftInside", kDrawn, {down(111, 111), drag(120, 120), up(120, 120)},
               {120, 120, 180, 130}, std::hypot(9, 9)),
        endsAt("TopRight", kDrawn, {down(305, 95), drag(320, 80), up(320, 80)}, {100, 80, 220, 170},
               std::hypot(15, 15)),
        endsAt("BottomLeft", kDrawn, {down(95, 255), drag(90, 260), up(90, 260)},
               {90, 100, 210, 160}, std::hypot(5, 5)),
        endsAt("BottomRight", kDrawn, {down(300, 250), drag(310, 260), up(310, 260)},
               {100, 100, 210, 160}, std::hypot(10, 10)),
        // Dragging an edge across the opposite one flips the rectangle.
        endsAt("RightPastLeft", kDrawn, {down(300, 175), drag(60, 175), up(60, 175)},
               {60, 100, 40, 150}, 240),
        endsAt("BottomRightPastTopLeft", kDrawn, {down(300, 250), drag(50, 60), up(50, 60)},
               {50, 60, 50, 40}, std::hypot(250, 190)),
        // A click on a handle pulls the grabbed edges to the click.
        endsAt("ClickOnAHandle", kDrawn, {down(95, 150), up(95, 150)}, {95, 100, 205, 150}, 0),
        // Resizes to nothing are told; after one, any press draws anew.
        TrackerRow{"ResizeToNothingThenDrawAnew",
                   kDrawn,
                   {down(300, 175), drag(100, 175), up(100, 175), down(150, 150), drag(160, 160),
                    up(160, 160)},
                   {{100, 100, 0, 150}, {150, 150, 10, 10}},
                   Rect{150, 150, 10, 10},
                   std::hypot(10, 10)},
        // A release without a press answers the previous drag's distance.
        TrackerRow{"ReleaseWithoutPress", kDrawn, {up(0, 0)}, {}, kDrawn, 250}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    OnANarrowRectangle, RectHeuristicTrackerTable,
    ::testing::Values(
        // Narrower than two slops: the left edge and the top-left corner win.
        endsAt("LeftWinsOverRight", Rect{100, 100, 20, 100},
               {down(110, 150), drag(105, 150), up(105, 150)}, {105, 100, 15, 100}, 5),
        endsAt("TopLeftWinsOverTopRight", Rect{100, 100, 20, 100},
               {down(110, 100), drag(105, 95), up(105, 95)}, {105, 95, 15, 105}, std::hypot(5, 5))),
    rowName);

TEST(RectHeuristicTrackerTest, ResetForgetsTheRectangleButKeepsTheCallback) {
  RectHeuristicTracker tracker;
  std::vector<Rect> emitted;
  tracker.setOnRectChanged([&emitted](const Rect& r) { emitted.push_back(r); });
  tracker.handleMouseDown({100, 100});
  tracker.handleMouseDragged({300, 250});
  tracker.reset();
  EXPECT_EQ(tracker.currentRect(), std::nullopt);
  EXPECT_EQ(tracker.dragMode(), std::nullopt);
  EXPECT_EQ(tracker.dragStart(), std::nullopt);
  EXPECT_EQ(tracker.dragDistance(), 0);
  EXPECT_EQ(tracker.handleMouseUp({0, 0}), 0);

  // A press where the old rectangle's inside was now draws a new one.
  tracker.handleMouseDown({200, 175});
  EXPECT_TRUE(std::holds_alternative<RectHeuristicTracker::Creating>(*tracker.dragMode()));
  tracker.handleMouseDragged({210, 185});
  EXPECT_THAT(emitted, ElementsAre(Rect{100, 100, 200, 150}, Rect{200, 175, 10, 10}));
}

TEST(RectHeuristicTrackerTest, TheModeOfADragIsChosenAtThePress) {
  RectHeuristicTracker tracker;
  tracker.handleMouseDown({100, 100});
  EXPECT_EQ(tracker.dragMode(),
            RectHeuristicTracker::DragMode(RectHeuristicTracker::Creating{{100, 100}}));
  tracker.handleMouseUp({300, 250});
  tracker.handleMouseDown({300, 175});
  EXPECT_EQ(tracker.dragMode(), RectHeuristicTracker::DragMode(RectHeuristicTracker::Resizing{
                                    RectHeuristicTracker::ResizeHandle::right, kDrawn}));
  tracker.handleMouseUp({300, 175});
  tracker.handleMouseDown({200, 175});
  EXPECT_EQ(tracker.dragMode(),
            RectHeuristicTracker::DragMode(RectHeuristicTracker::Moving{kDrawn, Point{200, 175}}));
}

TEST(RectHeuristicTrackerTest, ACallbackThatResetsTheTrackerEndsTheDragCleanly) {
  RectHeuristicTracker tracker;
  std::vector<Rect> emitted;
  tracker.setOnRectChanged([&](const Rect& r) {
    emitted.push_back(r);
    tracker.reset();
  });
  tracker.handleMouseDown({100, 100});
  EXPECT_EQ(tracker.handleMouseUp({300, 250}), 0);
  EXPECT_THAT(emitted, ElementsAre(Rect{100, 100, 200, 150}));
  EXPECT_EQ(tracker.currentRect(), std::nullopt);
  EXPECT_EQ(tracker.dragMode(), std::nullopt);
  tracker.handleMouseDragged({400, 400});
  EXPECT_THAT(emitted, ElementsAre(Rect{100, 100, 200, 150}));
}

}  // namespace
}  // namespace moxel
