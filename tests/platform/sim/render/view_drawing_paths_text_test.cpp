// Drawing what cards and scenes need beyond plain shapes: paths filled and stroked with their
// joins and caps, wrapped text aligned line by line and spaced by its tracking, a card whose
// content is cut to its shape while its paper's shadow falls outside, and glass that asks the
// window server to blur what lies behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "view_drawing_fixture.h"

namespace moxel::sim {
namespace {

bool inked(std::uint32_t pixel) {
  return alpha(pixel) > 100;
}

TEST_F(ViewDrawingTest, PathsFillAlongTheirLinesAndCurves) {
  struct Row {
    const char* name;
    Path path;
    Point filled;
    Point empty;
  };
  Path quad;
  quad.moveTo({0, 20});
  quad.quadCurveTo({20, -20}, {40, 20});
  quad.close();
  Path cubic;
  cubic.moveTo({0, 20});
  cubic.curveTo({0, -20.0 / 3}, {40, -20.0 / 3}, {40, 20});
  cubic.close();
  const std::vector<Row> rows = {
      // The guide's arrow: inside near its tip, nothing past its long edge.
      {"polygon", Path::polygon({{3, 3}, {9, 21.6}, {12.3, 13.3}, {20.6, 10}}), {7, 9}, {3, 12}},
      // Both curves peak at y = 0 halfway, far above the straight chord at y = 20.
      {"quadratic curve", quad, {20, 3}, {2, 3}},
      {"cubic curve", cubic, {20, 3}, {2, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Image image = draw(pathShape(row.path, {Color::black()})->padding(10), {60, 40});
    EXPECT_EQ(at(image, row.filled.x + 10, row.filled.y + 10), 0xff000000u);
    EXPECT_EQ(alpha(at(image, row.empty.x + 10, row.empty.y + 10)), 0);
  }
  // A path paints only where it runs, whatever box it is given.
  const Image image = draw(pathShape(rows[0].path, {Color::black()}), {60, 40});
  EXPECT_EQ(alpha(at(image, 40, 30)), 0);
}

TEST_F(ViewDrawingTest, StrokedPathsMeetAtTheirJoinsAndEndInTheirCaps) {
  // A sharp V with its apex at (20, 10): a miter reaches about 9.5 points above the apex, a
  // round join 3, a bevel less than 1.
  Path vee;
  vee.moveTo({10, 40});
  vee.lineTo({20, 10});
  vee.lineTo({30, 40});
  struct JoinRow {
    LineJoin join;
    bool fiveAbove;  // at (20, 5)
    bool twoAbove;   // at (20, 8)
  };
  for (const JoinRow& row :
       {JoinRow{LineJoin::miter, true, true}, JoinRow{LineJoin::round, false, true},
        JoinRow{LineJoin::bevel, false, false}}) {
    SCOPED_TRACE(int(row.join));
    const Image image = draw(
        pathShape(vee, {}, {Stroke{.paint = Color::black(), .lineWidth = 6, .join = row.join}}),
        {50, 50});
    EXPECT_EQ(inked(at(image, 20, 5)), row.fiveAbove);
    EXPECT_EQ(inked(at(image, 20, 8)), row.twoAbove);
    EXPECT_TRUE(inked(at(image, 15, 25)));   // along the line
    EXPECT_FALSE(inked(at(image, 20, 30)));  // inside the V nothing is filled
  }

  // A line from x 10 to 30 ends flush, in a half disc, or in a half square.
  Path line;
  line.moveTo({10, 20});
  line.lineTo({30, 20});
  struct CapRow {
    LineCap cap;
    bool pastEnd;     // at (31.5, 20)
    bool pastCorner;  // at (32.5, 22.5), outside the half disc
  };
  for (const CapRow& row :
       {CapRow{LineCap::butt, false, false}, CapRow{LineCap::round, true, false},
        CapRow{LineCap::square, true, true}}) {
    SCOPED_TRACE(int(row.cap));
    const Image image =
        draw(pathShape(line, {}, {Stroke{.paint = Color::black(), .lineWidth = 6, .cap = row.cap}}),
             {50, 40});
    EXPECT_EQ(inked(at(image, 31.5, 20)), row.pastEnd);
    EXPECT_EQ(inked(at(image, 32.5, 22.5)), row.pastCorner);
    EXPECT_TRUE(inked(at(image, 20, 20)));
  }
}

// The columns of the image that hold ink between two heights of the window.
struct InkSpan {
  double left = 0;
  double right = 0;
};
InkSpan inkBetween(const Image& image, double top, double bottom) {
  int left = image.width(), right = -1;
  for (int y = int(top * kRetina); y < int(bottom * kRetina); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (alpha(image.pixel(x, y)) < 60) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left / kRetina, (right + 1) / kRetina};
}

TEST_F(ViewDrawingTest, WrappedLinesSitWhereTheirAlignmentPutsThem) {
  TextStyle style{.font = {"Barlow", FontWeight::regular, 14}, .color = Color::black()};
  // A long line, then a short one that shows where the alignment puts it.
  const std::string words = "wwwwwwwwwwwwww\nii";
  struct Row {
    TextAlignment alignment;
    double leftShare;  // of the room the short line leaves, how much lies on its left
  };
  for (const Row& row : {Row{TextAlignment::leading, 0}, Row{TextAlignment::center, 0.5},
                         Row{TextAlignment::trailing, 1}}) {
    SCOPED_TRACE(int(row.alignment));
    style.alignment = row.alignment;
    const Image image = draw(text(words, style)->tagged("text")->padding(10), {220, 80});
    const LaidOutView* node = tree.find("text");
    ASSERT_NE(node, nullptr);
    const Rect f = node->frame;
    const InkSpan longLine = inkBetween(image, f.y, f.midY());
    const InkSpan shortLine = inkBetween(image, f.midY() + 2, f.maxY());
    const double room = (longLine.right - longLine.left) - (shortLine.right - shortLine.left);
    ASSERT_GT(room, 60);
    EXPECT_NEAR(shortLine.left - longLine.left, row.leftShare * room, 2.5);
  }
}

TEST_F(ViewDrawingTest, TrackingSpacesTheLettersByItsPoints) {
  const std::string word = "tracking";  // eight letters
  TextStyle style{.font = {"Barlow", FontWeight::semibold, 19}, .color = Color::black()};
  const Image plain = draw(text(word, style)->tagged("text")->padding(10), {220, 50});
  const double plainWidth = tree.find("text")->frame.width;
  const InkSpan plainInk = inkBetween(plain, 0, 50);
  for (const double tracking : {-0.4, 1.5, 4.0}) {
    SCOPED_TRACE(tracking);
    style.tracking = tracking;
    const Image image = draw(text(word, style)->tagged("text")->padding(10), {220, 50});
    const double width = tree.find("text")->frame.width;
    // The room goes between the eight letters, and layout measures it, so the frame holds
    // the spaced ink on one line.
    EXPECT_NEAR(width - plainWidth, 7 * tracking, 0.5);
    const InkSpan ink = inkBetween(image, 0, 50);
    EXPECT_NEAR((ink.right - ink.left) - (plainInk.right - plainInk.left), 7 * tracking, 1);
    EXPECT_LE(ink.right, 10 + width + 1);
  }
}

TEST_F(ViewDrawingTest, ACardCutToItsShapeKeepsItsPapersShadowOutside) {
  const Shape card = Shape::roundedRectangle(8);
  const auto paper = [&] {
    return shape(card, {Color::white()})
        ->background(shape(card, {Color::black()})
                         ->shadow({ShadowLayer{Color::black(0.4), 4, 0, 8}}, false));
  };
  // Content that reaches past the card's right edge.
  const auto content = [] {
    return shape(Shape::rectangle(), {Color{1, 0, 0, 1}})->frame(40, 40)->offset(20, 0);
  };
  struct Row {
    const char* order;
    ViewPtr view;
    bool shadowBelow;
  };
  const std::vector<Row> rows = {
      {"cut, then paper behind", content()->frame(40, 40)->clip(card)->background(paper()), true},
      {"paper behind, then cut", content()->frame(40, 40)->background(paper())->clip(card), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.order);
    const Image image = draw(row.view->padding(20), {100, 100});
    EXPECT_EQ(at(image, 50, 40), kOpaqueRed);                   // the content inside the card
    EXPECT_EQ(red(at(image, 70, 40)), 0);                       // past the edge it is cut off
    EXPECT_EQ(at(image, 24, 40), 0xffffffffu);                  // paper where content is not
    EXPECT_EQ(alpha(at(image, 40, 66)) > 20, row.shadowBelow);  // the shadow under the card
  }
}

TEST_F(ViewDrawingTest, GlassWithABackdropIsTintOnlyAndNamesWhereTheServerBlurs) {
  const Glass frosted{Color::white(0.3)};
  const Glass backdrop{Color::white(0.3), 12};
  // The window's own picture holds the tint alone where the backdrop will show.
  const Image image =
      draw(shape(Shape::capsule(), {backdrop})->frame(80, 30)->padding(10), {100, 50});
  EXPECT_NEAR(alpha(at(image, 50, 25)), 0.3 * 255, 2);
  const Image stand =
      draw(shape(Shape::capsule(), {frosted})->frame(80, 30)->padding(10), {100, 50});
  EXPECT_GT(alpha(at(stand, 50, 25)), alpha(at(image, 50, 25)));

  struct Row {
    const char* name;
    ViewPtr view;
    std::vector<SimBackdrop> expected;
  };
  const std::vector<Row> rows = {
      {"moved capsule",
       shape(Shape::capsule(), {backdrop})->frame(80, 30)->offset(15, 5),
       {{{15, 5, 80, 30}, 15, 12}}},
      {"rounded rectangle scaled to half",
       shape(Shape::roundedRectangle(6), {backdrop})
           ->frame(80, 30)
           ->scale(0.5, UnitPoint::topLeading()),
       {{{0, 0, 40, 15}, 3, 6}}},
      {"frosted stand-in", shape(Shape::capsule(), {frosted})->frame(80, 30), {}},
      {"faded out", shape(Shape::capsule(), {backdrop})->frame(80, 30)->opacity(0), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LaidOutView laid =
        layoutView(row.view->frame(200, 100, Alignment::topLeading()), {200, 100}, measurer);
    EXPECT_EQ(backdropsOf(laid, 0), row.expected);
  }
}

}  // namespace
}  // namespace moxel::sim
