// The guide's scenes at their key times, each sampled a little off the moments where one phase
// hands over to the next so no assertion rests on a floating-point tie.
#include "core/guide_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace moxel {
namespace {

constexpr double kNear = 1e-3;

void expectNear(Point actual, Point expected, double tolerance = kNear) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(GuideScenesTest, SettleOvershootsABarelyVisibleTouch) {
  const std::pair<double, double> cases[] = {{0, 0},          {0.25, 0.0625}, {0.5, 0.5},
                                             {0.75, 0.98789}, {0.9, 1.00668}, {1, 1}};
  for (const auto& [x, expected] : cases) EXPECT_NEAR(Ease::settle(x), expected, 1e-4) << x;
  EXPECT_DOUBLE_EQ(Ease::settle(1), 1);
  EXPECT_NEAR(Ease::inOut(0.75), 0.9375, 1e-9);
}

TEST(GuideScenesTest, TracksHoldTheirEndsAndPassThroughEveryKeyframe) {
  const Track track{{1, {0, 0}}, {2, {100, 50}}, {4, {100, -50}}};
  const std::pair<double, Point> cases[] = {
      {-3, {0, 0}},  {1, {0, 0}},     {1.5, {50, 25}}, {2, {100, 50}},
      {3, {100, 0}}, {4, {100, -50}}, {9, {100, -50}},
  };
  for (const auto& [t, point] : cases) expectNear(track.at(t), point);
  expectNear(Track{}.at(1), {0, 0});
  expectNear(Track{{0, {7, 8}}}.at(5), {7, 8});
}

TEST(GuideScenesTest, ALoopFadesAtBothEndsAndHoldsStillAtFiftyFivePercent) {
  EXPECT_NEAR(GuideScenes::loopOpacity(0, 5.2), 0, kNear);
  EXPECT_NEAR(GuideScenes::loopOpacity(0.15, 5.2), 0.5, kNear);
  EXPECT_NEAR(GuideScenes::loopOpacity(2.5, 5.2), 1, kNear);
  EXPECT_NEAR(GuideScenes::loopOpacity(5.2 - 0.175, 5.2), 0.5, kNear);
  EXPECT_LT(GuideScenes::loopOpacity(5.199, 5.2), 0.01);
  EXPECT_NEAR(GuideScenes::stillTime(GuideSceneKind::screenshot), 2.86, 1e-9);
  EXPECT_NEAR(GuideScenes::stillTime(GuideSceneKind::record), 4.07, 1e-9);
}

TEST(GuideScenesTest, ScreenshotSelectionBecomesTheCarriedCard) {
  const ScreenshotFrame before = GuideScenes::screenshot(0.95);
  EXPECT_FALSE(before.selection);
  EXPECT_FALSE(before.card);
  expectNear(GuideScenes::screenshot(0.4).cursor.tip, {154, 94});

  const ScreenshotFrame dragging = GuideScenes::screenshot(1.4);
  ASSERT_TRUE(dragging.selection);
  expectNear(dragging.selection->origin(), {38, 28});
  expectNear({dragging.selection->width, dragging.selection->height}, {90, 60});
  EXPECT_DOUBLE_EQ(dragging.cursor.scale, 0.86);
  EXPECT_FALSE(dragging.card);
  // Just after the press the selection is already a point wide.
  EXPECT_EQ(GuideScenes::screenshot(1.02).selection->size(), (Size{1, 1}));

  const ScreenshotFrame both = GuideScenes::screenshot(1.9);
  ASSERT_TRUE(both.selection);
  ASSERT_TRUE(both.card);
  EXPECT_EQ(*both.selection, (Rect{38, 28, 180, 120}));
  EXPECT_NEAR(both.selectionOpacity, 1 - 0.05 / 0.3, kNear);
  EXPECT_DOUBLE_EQ(both.cursor.scale, 1);
  EXPECT_GT(both.card->size.width, 150);

  const ScreenshotFrame carried = GuideScenes::screenshot(4.0);
  EXPECT_FALSE(carried.selection);
  EXPECT_EQ(carried.card->size, (Size{84, 54}));
  expectNear(carried.card->topLeft, {335, 104});
  EXPECT_NEAR(carried.card->tilt, -5, kNear);
  expectNear(carried.cursor.tip, {318, 84});
  EXPECT_NEAR(carried.cursor.lean, 0, kNear);
}

TEST(GuideScenesTest, DropLandsTheCardAndMovesTheCaretOnceItIsHalfway) {
  struct Case {
    double t;
    double caretX;
    bool caretShown;
    double scale;
  };
  const Case cases[] = {
      {1.0, 14, true, 1},  {1.8, 14, true, 0.84}, {1.9, 14, true, 1},  {2.0, 14, true, 0.84},
      {2.32, 14, true, 1}, {2.33, 60, true, 1},   {2.59, 60, true, 1}, {2.65, 60, false, 1},
      {3.2, 60, true, 1},  {3.7, 60, false, 1},
  };
  for (const Case& c : cases) {
    const DropFrame frame = GuideScenes::drop(c.t);
    EXPECT_EQ(frame.caretX, c.caretX) << c.t;
    EXPECT_EQ(frame.caretShown, c.caretShown) << c.t;
    EXPECT_DOUBLE_EQ(frame.cursor.scale, c.scale) << c.t;
  }
  const DropFrame resting = GuideScenes::drop(0.3);
  expectNear(resting.card.topLeft, {113, 152});
  EXPECT_NEAR(resting.card.tilt, -5, kNear);
  // Moving right swings the card.
  EXPECT_GT(GuideScenes::drop(1.0).card.tilt, -5);
  EXPECT_GT(GuideScenes::drop(1.0).cursor.lean, 0);

  const DropFrame landed = GuideScenes::drop(3.0);
  expectNear(landed.card.topLeft, {255, 88.5});
  EXPECT_EQ(landed.card.size, (Size{42, 27}));
  EXPECT_NEAR(landed.card.tilt, 0, kNear);
}

TEST(GuideScenesTest, ShakeSwingsTheCursorAndTheCardFallsAway) {
  const ShakeFrame rest = GuideScenes::shake(0.5);
  expectNear(rest.cursor.tip, {196, 78});
  expectNear(rest.card.topLeft, {213, 98});
  EXPECT_NEAR(rest.card.tilt, -5, kNear);

  const ShakeFrame shaking = GuideScenes::shake(1.0);
  const double a = 0.2 / 1.1;
  EXPECT_NEAR(shaking.cursor.tip.x, 196 + 44 * (1 - a / 4) * std::sin(7 * M_PI * a), kNear);
  EXPECT_NE(shaking.cursor.lean, 0);

  // The card lets go where it hung.
  EXPECT_NEAR(GuideScenes::shake(1.3999).card.topLeft.x, 177.35, 0.05);
  EXPECT_NEAR(GuideScenes::shake(1.4001).card.topLeft.x, 177.35, 0.05);

  const ShakeFrame gone = GuideScenes::shake(2.0);
  expectNear(gone.cursor.tip, {196, 78});
  EXPECT_DOUBLE_EQ(gone.card.opacity, 0);
  EXPECT_DOUBLE_EQ(gone.card.blur, 8);
  expectNear(gone.card.topLeft, {183.35, 124});
  EXPECT_DOUBLE_EQ(GuideScenes::shake(1.92).cursor.tip.x, 196);
}

TEST(GuideScenesTest, NoteOpensAndTypesItsLine) {
  struct Case {
    double t;
    const char* typed;
    bool caretShown;
  };
  const Case cases[] = {
      {1.2, "", true},
      {1.7, "", false},
      {2.36, "", true},
      {2.39, "l", true},
      {3.05, "look at th", true},
      {3.6, "look at this again", true},
      {3.8, "look at this again", false},
      {5.2, "look at this again", true},
  };
  for (const Case& c : cases) {
    const NoteFrame frame = GuideScenes::note(c.t);
    EXPECT_EQ(frame.typed, c.typed) << c.t;
    EXPECT_EQ(frame.caretShown, c.caretShown) << c.t;
  }
  EXPECT_FALSE(GuideScenes::note(1.25).note);
  EXPECT_DOUBLE_EQ(GuideScenes::note(1.2).cursor.scale, 0.84);
  const NoteFrame opening = GuideScenes::note(1.5);
  ASSERT_TRUE(opening.note);
  EXPECT_NEAR(opening.note->opacity, 0.5, kNear);
  EXPECT_NEAR(opening.note->scale, 0.65, kNear);
  EXPECT_NEAR(GuideScenes::note(1.8).chipOpacity, 0.5, kNear);
  EXPECT_NEAR(GuideScenes::note(2.5).note->scale, 1, kNear);
  expectNear(GuideScenes::note(3.0).cursor.tip, {412, 176});
}

TEST(GuideScenesTest, RecordZoomsDrawsAFaceAndCountsSeconds) {
  struct Case {
    double t;
    const char* time;
    bool pen;
  };
  const Case cases[] = {
      {0.3, "0:00", false}, {1.55, "0:00", false}, {1.65, "0:01", false}, {2.8, "0:02", true},
      {4.25, "0:03", true}, {4.35, "0:03", false}, {7.3, "0:06", false},  {30, "0:09", false},
  };
  for (const Case& c : cases) {
    const RecordFrame frame = GuideScenes::record(c.t);
    EXPECT_EQ(frame.pillTime, c.time) << c.t;
    EXPECT_EQ(frame.pen, c.pen) << c.t;
  }
  const RecordFrame starting = GuideScenes::record(0.7);
  EXPECT_NEAR(starting.outlineOpacity, 0.4, kNear);
  EXPECT_NEAR(starting.cursor.scale, 1.12, kNear);
  EXPECT_EQ(starting.outline, (Rect{22, 20, 396, 176}));

  const RecordFrame zoomed = GuideScenes::record(2.95);
  EXPECT_EQ(zoomed.outline, (Rect{22, 32, 252, 112}));
  expectNear(zoomed.point, {119, 74});
  EXPECT_NEAR(zoomed.leftEye, 1.0 / 3, kNear);
  EXPECT_EQ(zoomed.rightEye, 0);
  EXPECT_TRUE(zoomed.smile.empty());

  const RecordFrame smiling = GuideScenes::record(3.8);
  EXPECT_NEAR(std::hypot(smiling.point.x - 128, smiling.point.y - 83), 20, kNear);
  EXPECT_EQ(smiling.leftEye, 1);
  EXPECT_EQ(smiling.rightEye, 1);
  EXPECT_NEAR(smiling.cursor.lean, 0, kNear);  // the arrow leans only along its first track

  const RecordFrame done = GuideScenes::record(4.1);
  expectNear(done.point, {146.54, 90.49}, 0.01);
  ASSERT_EQ(done.smile.size(), 26u);
  expectNear(done.smile.front(), {109.46, 90.49}, 0.01);
  expectNear(done.smile.back(), done.point);

  EXPECT_EQ(GuideScenes::record(6.0).outline, (Rect{22, 20, 396, 176}));
  EXPECT_NEAR(GuideScenes::record(6.75).inkOpacity, 0.5, kNear);
  expectNear(GuideScenes::record(6.0).point, {310, 150});
}

// The pill stands at the whole screen's top-right corner, as the real pill never follows the
// recorded area: still while the outline zooms in, stays zoomed and zooms back out.
TEST(GuideScenesTest, TheRecordScenesPillStaysPutWhileTheOutlineZooms) {
  for (const double t : {0.7, 1.7, 2.0, 2.3, 3.5, 4.9, 5.2, 5.5, 7.3}) {
    const RecordFrame frame = GuideScenes::record(t);
    EXPECT_EQ(frame.pill, (Point{356, 11})) << t << " s, outline " << frame.outline.x << ", "
                                            << frame.outline.y << " " << frame.outline.width;
  }
  EXPECT_EQ(GuideScenes::record(3.5).outline, (Rect{22, 32, 252, 112}));
}

}  // namespace
}  // namespace moxel
