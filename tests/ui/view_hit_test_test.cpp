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

// Asked only for views with an action, the front-most such view wins, and views without one
// lying over it (a spacer across the row, a label on the button) do not hide it.
TEST(ViewHitTest, OnlyViewsThatTakeThePressAreFoundThroughThoseOverThem) {
  const ViewPtr root =
      zstack(Alignment::topLeading(),
             {box(200, 100, "card"), box(80, 30, "button")->overlay(box(40, 10, "label")),
              spacer()->frame(200, 30)->tagged("cover"),
              scrollView(box(60, 300, "scrolled"), 0)
                  ->frame(60, 40)
                  ->tagged("scroll")
                  ->padding(EdgeInsets{0, 140, 0, 0})});
  FixedAdvanceMeasurer measurer;
  const LaidOutView laid = layoutView(root, {200, 100}, measurer);
  const auto takes = [](const LaidOutView& node) {
    return node.tag() == "button" || node.tag() == "scrolled";
  };
  const struct {
    Point point;
    const char* tag;  // empty: nothing takes it
  } rows[] = {
      {{70, 20}, "button"},    // under the cover
      {{40, 15}, "button"},    // under the cover and the label
      {{150, 5}, "scrolled"},  // the scroll view lies in front of the cover
      {{170, 35}, "scrolled"},
      {{170, 45}, ""},  // what the scroll view moved out of its box is out of reach
      {{150, 80}, ""},  // only the card
  };
  for (const auto& row : rows) {
    const auto hit = hitTest(laid, row.point, takes);
    EXPECT_EQ(hit ? hit->node->tag() : std::string(), row.tag) << row.point.x << "," << row.point.y;
  }
  // Unasked, what lies over the button hides it.
  const auto plain = hitTest(laid, {70, 20});
  ASSERT_TRUE(plain);
  for (const LaidOutView* node : plain->path) EXPECT_NE(node->tag(), "button");
}

// A 100-point window over five 40-point rows under a 20-point header: the scroll view takes
// the 80 points left, its content moves up by the offset (never beyond its 120 points of
// overflow), and a row moved out of the box is neither laid where it would be hit nor hit.
TEST(ViewHitTest, AScrollViewMovesItsContentAndHidesWhatLeftItsBox) {
  const auto build = [](double offset) {
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(box(100, 40, "row" + std::to_string(i)));
    return vstack(HorizontalAlignment::leading, 0,
                  {box(100, 20, "header"),
                   scrollView(vstack(HorizontalAlignment::leading, 0, std::move(rows)), offset)
                       ->tagged("scroll")});
  };
  FixedAdvanceMeasurer measurer;
  // The innermost tag on the way to what the point hits.
  const auto hitTag = [](const LaidOutView& laid, Point point) {
    std::string tag;
    const auto hit = hitTest(laid, point);
    if (!hit) return tag;
    for (const LaidOutView* node : hit->path) {
      if (!node->tag().empty()) tag = node->tag();
    }
    return tag;
  };
  const struct {
    double offset;
    double shown;       // the offset applied
    double row2Y;       // where the third row lies
    const char* atY30;  // what a press 10 points into the scroll view hits
    const char* atY10;  // what a press on the header hits
  } cases[] = {
      {0, 0, 100, "row0", "header"},     {45, 45, 55, "row1", "header"},
      {120, 120, -20, "row3", "header"}, {500, 120, -20, "row3", "header"},
      {-30, 0, 100, "row0", "header"},
  };
  for (const auto& c : cases) {
    const LaidOutView laid = layoutView(build(c.offset), {100, 100}, measurer);
    const LaidOutView* scroll = laid.find("scroll");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->frame, (Rect{0, 20, 100, 80})) << c.offset;
    EXPECT_EQ(scrollRange(*scroll), 120) << c.offset;
    EXPECT_EQ(laid.find("row2")->restingFrame.y, c.row2Y) << c.offset;
    EXPECT_EQ(hitTag(laid, {50, 30}), c.atY30) << c.offset;
    EXPECT_EQ(hitTag(laid, {50, 10}), c.atY10) << c.offset;
  }
  // Content shorter than the box does not scroll at all.
  const LaidOutView short_ = layoutView(scrollView(box(100, 30, "only"), 50), {100, 100}, measurer);
  EXPECT_EQ(scrollRange(short_), 0);
  EXPECT_EQ(short_.find("only")->frame.y, 0);
}

}  // namespace
}  // namespace moxel
