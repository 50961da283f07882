#include <gtest/gtest.h>

#include "core/card_frame.h"
#include "core/flow_layout.h"
#include "core/resize_grip.h"

namespace moxel {
namespace {

TEST(ResizeGripTest, FollowsThePointerWithTheTopLeftCornerHeld) {
  struct Case {
    Point pointer;  // from a start at (500, 500), window-system space (y up)
    Rect expected;
  };
  const Rect start{100, 200, 392, 312};  // top edge at 512
  const Case cases[] = {
      {{600, 450}, {100, 150, 492, 362}},         // 100 right, 50 down
      {{500, 500}, start},                        // not moved
      {{0, 2000}, {100, 304, 278, 208}},          // far up and left: the minimum
      {{5000, -5000}, {100, -5300, 4892, 5812}},  // no maximum
      {{390, 500}, {100, 200, 282, 312}},
  };
  for (const Case& c : cases) {
    // The grip moves the right and bottom edges; the pointer's travel is measured from the press.
    const Rect frame = resizedFrame(start, {.right = true, .bottom = true}, c.pointer.x - 500,
                                    c.pointer.y - 500, resizeGripMinimum);
    EXPECT_EQ(frame, c.expected) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(frame.maxY(), start.maxY());
    EXPECT_EQ(frame.minX(), start.minX());
  }
}

TEST(FlowLayoutTest, WrapsChildrenIntoRows) {
  struct Case {
    std::optional<double> width;
    std::vector<Size> children;
    std::vector<std::vector<std::size_t>> rows;
    std::vector<double> rowWidths;
    Size size;
  };
  const Case cases[] = {
      {300, {{100, 10}, {100, 10}, {100, 10}}, {{0, 1}, {2}}, {206, 100}, {300, 26}},
      {300, {{400, 30}}, {{0}}, {400}, {300, 30}},
      {300, {}, {}, {}, {300, 0}},
      {std::nullopt, {}, {}, {}, {0, 0}},
      {std::nullopt, {{100, 10}, {200, 40}, {50, 5}}, {{0, 1, 2}}, {362}, {362, 40}},
      {150, {{100, 10}, {200, 40}, {50, 20}}, {{0}, {1}, {2}}, {100, 200, 50}, {150, 82}},
  };
  for (const Case& c : cases) {
    const auto rows = arrangeFlowRows(c.width.value_or(1e300), c.children, 6);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].indices, c.rows[i]);
      EXPECT_EQ(rows[i].width, c.rowWidths[i]);
    }
    EXPECT_EQ(flowLayoutSize(c.width, c.children, 6), c.size);
  }
}

TEST(FlowLayoutTest, PlacesRowsTopAlignedBelowTheTallestChild) {
  const std::vector<Size> children{{100, 20}, {100, 50}, {100, 30}, {400, 10}};
  const auto places = flowLayoutPlacements({10, 20, 300, 500}, children, 6);
  EXPECT_EQ(places, (std::vector<Point>{{10, 20}, {116, 20}, {10, 76}, {10, 112}}));
}

}  // namespace
}  // namespace moxel
