// A press in a window is resolved against the laid-out tree: the deepest view under it, the
// front-most where views overlap, where an offset shows it, and the point in its own terms.
#include "ui/view_hit_test.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fixed_advance_measurer.h"
#include "ui/view.h"

namespace moxel {
namespace {

ViewPtr box(double width, double height, std::string tag) {
  return shape(Shape::rectangle(), {Color::black()})->frame(width, height)->tagged(std::move(tag));
}

TEST(ViewHitTest, FindsTheDeepestFrontMostViewAndThePointInIt) {
  // A 200 × 100 card; a column of two rows in its top-left corner; a badge over the corner
  // that an offset moved 10 points right.
  const ViewPtr root =
      zstack(Alignment::topLeading(),
             {box(200, 100, "card"),
              vstack(HorizontalAlignment::leading, 0, {box(120, 20, "row1"), box(120, 20, "row2")})
                  ->tagged("column"),
              box(30, 30, "badge")->offset(10, 0)})
          ->tagged("root");
  FixedAdvanceMeasurer measurer;
  const LaidOutView laid = layoutView(root, {200, 100}, measurer);

  struct Row {
    Point point;
    const char* tag;
    Point local;
  };
  const Row rows[] = {
      {{50, 30}, "row2", {50, 10}},    // a row of the column
      {{5, 5}, "row1", {5, 5}},        // the badge moved away from here
      {{15, 5}, "badge", {5, 5}},      // the badge lies in front, where its offset shows it
      {{5, 25}, "row2", {5, 5}},       // left of the badge's resting place
      {{150, 80}, "card", {150, 80}},  // nothing but the card
  };
  for (const Row& row : rows) {
    const auto hit = hitTest(laid, row.point);
    ASSERT_TRUE(hit) << row.tag;
    // The tag sits on a node wrapping the shape that was hit, with the same frame.
    const LaidOutView* tagged = nullptr;
    for (const LaidOutView* node : hit->path) {
      if (!node->tag().empty()) tagged = node;
    }
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->tag(), row.tag) << row.point.x << "," << row.point.y;
    EXPECT_EQ(tagged->restingFrame, hit->node->restingFrame) << row.tag;
    EXPECT_EQ(hit->local, row.local) << row.tag;
    EXPECT_EQ(hit->path.front(), &laid);
    EXPECT_EQ(hit->path.back(), hit->node);
  }
  EXPECT_FALSE(hitTest(laid, {200, 50})) << "the right edge lies outside";
  EXPECT_FALSE(hitTest(laid, {-1, 50}));
}

TEST(ViewHitTest, ABackgroundLiesBehindItsContentAndAnOverlayInFront) {
  const ViewPtr root =
      vstack(HorizontalAlignment::leading, 0,
             {box(100, 20, "button")->background(box(100, 20, "capsule"))->tagged("behind"),
              box(100, 20, "label")->overlay(box(100, 20, "cover"))->tagged("over")});
  FixedAdvanceMeasurer measurer;
  const LaidOutView laid = layoutView(root, {100, 40}, measurer);
  const std::pair<Point, const char*> rows[] = {{{50, 10}, "button"}, {{50, 30}, "cover"}};
  for (const auto& [point, tag] : rows) {
    const auto hit = hitTest(laid, point);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->path.at(hit->path.size() - 2)->tag(), tag) << point.y;
  }
}

}  // namespace
}  // namespace moxel
