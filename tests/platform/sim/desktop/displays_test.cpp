// The displays and the flip between the global display space and the window system's space,
// which every piece that places a panel at the pointer depends on.
#include "platform/displays.h"

#include <gtest/gtest.h>

#include "platform/sim/desktop/sim_displays.h"

namespace moxel {
namespace {

sim::SimDisplays twoDisplays() {
  sim::SimDisplays displays;
  DisplayInfo primary;
  primary.bounds = {0, 0, 1440, 900};
  primary.scale = 2;
  displays.add(primary);
  // A larger display standing above the primary one: negative y in the global space.
  DisplayInfo above;
  above.bounds = {-240, -1080, 1920, 1080};
  above.scale = 1;
  displays.add(above);
  return displays;
}

TEST(DisplaysTest, PointsFlipAgainstThePrimaryDisplaysHeight) {
  const auto displays = twoDisplays();
  struct Row {
    Point global;
    Point windowSystem;
  };
  const Row rows[] = {
      {{0, 0}, {0, 900}},  // top-left of the primary display
      {{0, 900}, {0, 0}},  // its bottom-left, the window system's origin
      {{100, 200}, {100, 700}},
      {{50, -500}, {50, 1400}},       // on the display above
      {{-240, -1080}, {-240, 1980}},  // that display's top-left
  };
  for (const auto& row : rows) {
    EXPECT_EQ(displays.windowSystemFromGlobal(row.global), row.windowSystem)
        << row.global.x << "," << row.global.y;
    EXPECT_EQ(displays.globalFromWindowSystem(row.windowSystem), row.global);
  }
}

TEST(DisplaysTest, RectanglesKeepTheirSizeAndFlipTheirOrigin) {
  const auto displays = twoDisplays();
  const Rect global{10, 20, 100, 50};
  const Rect windowSystem{10, 830, 100, 50};  // bottom edge at 900 - 70
  EXPECT_EQ(displays.windowSystemFromGlobal(global), windowSystem);
  EXPECT_EQ(displays.globalFromWindowSystem(windowSystem), global);
  // The primary display itself covers the same area in both spaces.
  EXPECT_EQ(displays.windowSystemFromGlobal(Rect{0, 0, 1440, 900}), (Rect{0, 0, 1440, 900}));
}

TEST(DisplaysTest, WithoutDisplaysTheFlipUsesHeightZero) {
  sim::SimDisplays none;
  EXPECT_EQ(none.primaryHeight(), 0);
  EXPECT_EQ(none.windowSystemFromGlobal(Point{5, 7}), (Point{5, -7}));
  EXPECT_FALSE(none.primaryDisplay());
}

TEST(DisplaysTest, FindsTheDisplayUnderAPointWithTheWindowSystemsEdges) {
  const auto displays = twoDisplays();
  struct Row {
    Point global;
    std::optional<double> scale;  // which display, told by its scale
  };
  const Row rows[] = {
      {{0, 0}, 2},
      {{1439.5, 899.5}, 2},
      {{1440, 10}, std::nullopt},  // right edge of the primary lies outside it
      {{0, -1}, 1},                // just above the primary: the display above
      {{1600, -1}, 1},
      {{1700, -1}, std::nullopt},  // beyond the display above
  };
  for (const auto& row : rows) {
    const auto found = displays.displayContaining(row.global);
    ASSERT_EQ(found.has_value(), row.scale.has_value()) << row.global.x << "," << row.global.y;
    if (found) {
      EXPECT_EQ(found->scale, *row.scale);
    }
  }
}

TEST(DisplaysTest, ThePrimaryDisplayComesFirstAndAnchorsTheFlip) {
  auto displays = twoDisplays();
  const auto list = displays.displays();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].isPrimary);
  EXPECT_FALSE(list[1].isPrimary);
  // The menu bar is left out of the primary display's visible area only.
  EXPECT_EQ(list[0].visibleBounds, (Rect{0, 24, 1440, 876}));
  EXPECT_EQ(list[1].visibleBounds, list[1].bounds);

  displays.makePrimary(list[1].id);
  EXPECT_EQ(displays.displays().front().id, list[1].id);
  EXPECT_EQ(displays.primaryHeight(), 1080);
  displays.remove(list[1].id);
  ASSERT_TRUE(displays.primaryDisplay());
  EXPECT_EQ(displays.primaryDisplay()->id, list[0].id);
}

}  // namespace
}  // namespace moxel
