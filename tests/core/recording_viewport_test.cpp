// The recorded area's zoom and centre, stepped as the recorder steps them, checked on the crop
// they give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/recording_viewport.h"

namespace moxel {
namespace {

const Rect kDisplay{0, 0, 1000, 800};

// Steps until the zoom has settled on its target (it snaps there once close).
void settleZoom(RecordingViewport& viewport, Point cursor = {}, bool following = false) {
  for (int i = 0; i < 1000 && viewport.zoom() != viewport.targetZoom(); ++i) {
    viewport.step(cursor, following, 1.0 / 60);
  }
  ASSERT_EQ(viewport.zoom(), viewport.targetZoom());
}

bool within(const Rect& area, const Rect& display) {
  const double e = 1e-9;
  return area.minX() >= display.minX() - e && area.minY() >= display.minY() - e &&
         area.maxX() <= display.maxX() + e && area.maxY() <= display.maxY() + e;
}

TEST(RecordingViewportZoom, StepsMultiplyWithinTheBounds) {
  struct Row {
    std::vector<double> steps;
    double expected;
  };
  const Row rows[] = {
      {{-1}, 1},
      {{std::log(3.5), 1}, 4},  // 3.5 × e would overshoot
      {{std::log(2.0)}, 2},
      {{0.3, 0.2, -0.2, -0.3}, 1},
      {{std::log(2.0), 0.4, -0.4}, 2},
      {{10, -0.1}, 4 * std::exp(-0.1)},
      {{std::log(2.0), std::numeric_limits<double>::quiet_NaN()}, 2},
      {{std::log(2.0), -std::numeric_limits<double>::infinity()}, 2},
  };
  for (const auto& row : rows) {
    RecordingViewport viewport(kDisplay);
    for (double s : row.steps) viewport.zoomBy(s);
    EXPECT_NEAR(viewport.targetZoom(), row.expected, 1e-12) << row.steps.size();
    EXPECT_EQ(viewport.zoom(), 1);  // only the target moves
  }
}

TEST(RecordingViewportArea, AtZoomOneTheWholeDisplayWhereverTheCursor) {
  const Rect display{-1440, -200, 1440, 900};  // a display left of and above the primary
  RecordingViewport viewport(display);
  EXPECT_EQ(viewport.area(), display);
  for (Point cursor : {Point{-5000, -5000}, Point{0, 0}, Point{-1440, 700}}) {
    viewport.step(cursor, true, 0.25);
    EXPECT_EQ(viewport.area(), display);
  }
}

TEST(RecordingViewportArea, CentreIsKeptFarEnoughInsideForTheCrop) {
  struct Row {
    Point cursor;
    Rect expected;
  };
  const Row rows[] = {
      {{0, 0}, {0, 0, 500, 400}},  // raised to (250, 200)
      {{1000, 800}, {500, 400, 500, 400}},
      {{600, 300}, {350, 100, 500, 400}},
      {{-300, 790}, {0, 400, 500, 400}},
  };
  for (const auto& row : rows) {
    RecordingViewport viewport(kDisplay);
    viewport.zoomBy(std::log(2.0));
    settleZoom(viewport);
    for (int i = 0; i < 600; ++i) viewport.step(row.cursor, true, 1.0 / 60);
    const Rect area = viewport.area();
    EXPECT_NEAR(area.x, row.expected.x, 1e-6) << row.cursor.x << "," << row.cursor.y;
    EXPECT_NEAR(area.y, row.expected.y, 1e-6) << row.cursor.x << "," << row.cursor.y;
    EXPECT_EQ(area.width, row.expected.width);
    EXPECT_EQ(area.height, row.expected.height);
  }
}

TEST(RecordingViewportStep, LongGapsMoveNoFurtherThanAQuarterSecond) {
  // From zoom 1 toward 4, and (once settled at 4) the centre toward a cursor.
  const auto zoomAfter = [](double dt) {
    RecordingViewport viewport(kDisplay);
    viewport.zoomBy(std::log(4.0));
    viewport.step({500, 400}, false, dt);
    return viewport.zoom();
  };
  const auto centreAfter = [](double dt) {
    RecordingViewport viewport(kDisplay);
    viewport.zoomBy(std::log(4.0));
    settleZoom(viewport);
    viewport.step({700, 400}, true, dt);
    return viewport.center().x;
  };
  const double zoomCovered = (zoomAfter(0.25) - 1) / 3;
  const double centreCovered = (centreAfter(0.25) - 500) / 200;
  EXPECT_NEAR(zoomCovered, 1 - std::exp(-2.25), 1e-12);    // about 0.895
  EXPECT_NEAR(centreCovered, 1 - std::exp(-1.75), 1e-12);  // about 0.826
  for (double dt : {1.0, 10.0, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(zoomAfter(dt), zoomAfter(0.25)) << dt;
    EXPECT_EQ(centreAfter(dt), centreAfter(0.25)) << dt;
  }
  for (double dt : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(zoomAfter(dt), 1) << dt;
    EXPECT_EQ(centreAfter(dt), 500) << dt;
  }
}

TEST(RecordingViewportStep, AtSixtyFramesASecondZoomAndCentreSettleInAboutAThirdOfASecond) {
  struct Row {
    const char* what;
    int steps;
    bool reached95;
  };
  // Zoom: 13.9 % of the rest per frame, 95 % after 20 frames (0.33 s).
  // Centre: 11.0 % of the rest per frame, 95 % after 26 frames (0.43 s).
  const Row rows[] = {
      {"zoom", 19, false}, {"zoom", 20, true}, {"centre", 25, false}, {"centre", 26, true}};
  for (const auto& row : rows) {
    RecordingViewport viewport(kDisplay);
    double covered = 0;
    if (std::string_view(row.what) == "zoom") {
      viewport.zoomBy(std::log(4.0));
      viewport.step({}, false, 1.0 / 60);
      EXPECT_NEAR((viewport.zoom() - 1) / 3, 1 - std::exp(-9.0 / 60), 1e-12);
      for (int i = 1; i < row.steps; ++i) viewport.step({}, false, 1.0 / 60);
      covered = (viewport.zoom() - 1) / 3;
    } else {
      viewport.zoomBy(std::log(4.0));
      settleZoom(viewport, {500, 400});
      viewport.step({700, 400}, true, 1.0 / 60);
      EXPECT_NEAR((viewport.center().x - 500) / 200, 1 - std::exp(-7.0 / 60), 1e-12);
      for (int i = 1; i < row.steps; ++i) viewport.step({700, 400}, true, 1.0 / 60);
      covered = (viewport.center().x - 500) / 200;
    }
    EXPECT_EQ(covered >= 0.95, row.reached95) << row.what << " after " << row.steps;
  }
}

TEST(RecordingViewportStep, ZoomSnapsOntoATargetCloserThanHalfAThousandth) {
  RecordingViewport viewport(kDisplay);
  viewport.zoomBy(std::log(1.0004));
  viewport.step({500, 400}, false, 0.0001);
  EXPECT_EQ(viewport.zoom(), viewport.targetZoom());

  RecordingViewport farther(kDisplay);
  farther.zoomBy(std::log(1.0006));
  farther.step({500, 400}, false, 0.0001);
  EXPECT_NE(farther.zoom(), farther.targetZoom());
}

TEST(RecordingViewportStep, WithoutFollowingTheCursorHasNoEffect) {
  RecordingViewport a(kDisplay), b(kDisplay);
  for (auto* viewport : {&a, &b}) {
    viewport->zoomBy(std::log(3.0));
    for (int i = 0; i < 30; ++i) viewport->step({900, 700}, true, 1.0 / 60);
  }
  for (int i = 0; i < 60; ++i) {
    a.step({0, 0}, false, 1.0 / 60);
    b.step({1000, 800}, false, 1.0 / 60);
    ASSERT_EQ(a.area(), b.area()) << i;
  }
}

TEST(RecordingViewportStep, ResetEasesBackToTheWholeDisplay) {
  RecordingViewport viewport(kDisplay);
  viewport.zoomBy(std::log(4.0));
  for (int i = 0; i < 120; ++i) viewport.step({990, 790}, true, 1.0 / 60);
  ASSERT_GT(viewport.zoom(), 3.9);
  viewport.reset();
  EXPECT_EQ(viewport.targetZoom(), 1);
  double previousZoom = viewport.zoom();
  double previousWidth = viewport.area().width;
  for (int i = 0; i < 120; ++i) {
    viewport.step({990, 790}, false, 1.0 / 60);
    EXPECT_LE(viewport.zoom(), previousZoom);
    EXPECT_GE(viewport.area().width, previousWidth);
    EXPECT_TRUE(within(viewport.area(), kDisplay)) << i;
    previousZoom = viewport.zoom();
    previousWidth = viewport.area().width;
  }
  EXPECT_EQ(viewport.zoom(), 1);
  EXPECT_EQ(viewport.center(), (Point{500, 400}));
  EXPECT_EQ(viewport.area(), kDisplay);
}

TEST(RecordingViewportStep, AnyMixOfStepsKeepsTheCropOnTheDisplay) {
  const Rect display{1920, -300, 2560, 1440};
  RecordingViewport viewport(display);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> scroll(-0.6, 0.6), dt(-0.05, 0.4);
  std::uniform_real_distribution<double> x(1000, 5500), y(-1000, 2000);
  std::bernoulli_distribution chance(0.5);
  for (int i = 0; i < 5000; ++i) {
    if (chance(random)) viewport.zoomBy(scroll(random));
    if (i % 500 == 0) viewport.reset();
    Point cursor{x(random), y(random)};
    if (i % 97 == 0) cursor.x = std::numeric_limits<double>::quiet_NaN();
    const double before = viewport.zoom();
    viewport.step(cursor, chance(random), dt(random));
    const double target = viewport.targetZoom();
    EXPECT_GE(target, RecordingViewport::minZoom);
    EXPECT_LE(target, RecordingViewport::maxZoom);
    EXPECT_LE(viewport.zoom(), std::max(before, target) + 1e-12) << i;
    EXPECT_GE(viewport.zoom(), std::min(before, target) - 1e-12) << i;
    ASSERT_TRUE(within(viewport.area(), display)) << i;
    ASSERT_TRUE(std::isfinite(viewport.center().x) && std::isfinite(viewport.center().y)) << i;
  }
}

}  // namespace
}  // namespace moxel
