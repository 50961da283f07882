// The ink layer's response to ink keys and mouse events.
#include <gtest/gtest.h>

#include "core/ink.h"

namespace moxel {
namespace {

std::vector<Point> pointsOf(const std::optional<Ink::Stroke>& stroke) {
  return stroke ? stroke->points : std::vector<Point>{};
}

TEST(InkTool, RawValuesRoundTrip) {
  for (InkTool tool : allInkTools) EXPECT_EQ(inkToolFromRawValue(rawValue(tool)), tool);
  EXPECT_EQ(rawValue(InkTool::pen), "pen");
  EXPECT_EQ(rawValue(InkTool::highlighter), "highlighter");
  EXPECT_EQ(inkToolFromRawValue("Pen"), std::nullopt);
  EXPECT_EQ(inkToolFromRawValue(""), std::nullopt);
}

TEST(Ink, WithoutAToolEverythingButAToolKeyIsIgnored) {
  Ink ink;
  ink.beginStroke({1, 1});
  ink.extendStroke({5, 5});
  ink.endStroke();
  EXPECT_FALSE(ink.current());
  EXPECT_TRUE(ink.strokes().empty());
  EXPECT_FALSE(ink.press(InkKey::done));
  EXPECT_FALSE(ink.press(InkKey::undo));
  EXPECT_FALSE(ink.press(InkKey::clear));
  EXPECT_FALSE(ink.isDrawing());
  EXPECT_TRUE(ink.press(InkKey::highlighter));
  EXPECT_EQ(ink.tool(), InkTool::highlighter);
}

TEST(Ink, DragsCloserThanOnePointAreDropped) {
  Ink ink;
  ink.press(InkKey::pen);
  ink.beginStroke({0, 0});
  ink.extendStroke({0.6, 0.6});  // 0.85 away
  ink.extendStroke({1, 0});      // exactly 1 away
  ink.extendStroke({1, 0.999});
  ink.extendStroke({1.6, 0.8});  // exactly 1 away
  EXPECT_EQ(pointsOf(ink.current()), (std::vector<Point>{{0, 0}, {1, 0}, {1.6, 0.8}}));
  ink.endStroke();
  ASSERT_EQ(ink.strokes().size(), 1u);
  EXPECT_EQ(ink.strokes()[0].tool, InkTool::pen);
  EXPECT_FALSE(ink.current());
  ink.extendStroke({9, 9});  // a drag after the mouse-up
  EXPECT_EQ(ink.strokes()[0].points.size(), 3u);
}

TEST(Ink, ANewPressWithoutMouseUpFinishesTheOldStroke) {
  Ink ink;
  ink.press(InkKey::pen);
  ink.beginStroke({0, 0});
  ink.extendStroke({10, 0});
  ink.beginStroke({50, 50});
  ASSERT_EQ(ink.strokes().size(), 1u);
  EXPECT_EQ(ink.strokes()[0].points, (std::vector<Point>{{0, 0}, {10, 0}}));
  EXPECT_EQ(pointsOf(ink.current()), (std::vector<Point>{{50, 50}}));
}

TEST(Ink, SwitchingToolsKeepsStrokesAndTheSameToolKeyPutsEverythingDown) {
  Ink ink;
  EXPECT_TRUE(ink.press(InkKey::pen));
  ink.beginStroke({0, 0});
  ink.extendStroke({10, 0});
  EXPECT_TRUE(ink.press(InkKey::highlighter));  // mid-stroke: the stroke is kept as finished
  EXPECT_EQ(ink.tool(), InkTool::highlighter);
  ASSERT_EQ(ink.strokes().size(), 1u);
  EXPECT_EQ(ink.strokes()[0].tool, InkTool::pen);
  ink.beginStroke({0, 20});
  ink.endStroke();
  EXPECT_EQ(ink.strokes().size(), 2u);
  EXPECT_EQ(ink.strokes()[1].tool, InkTool::highlighter);

  EXPECT_TRUE(ink.press(InkKey::highlighter));
  EXPECT_FALSE(ink.isDrawing());
  EXPECT_TRUE(ink.strokes().empty());
  EXPECT_FALSE(ink.current());
}

TEST(Ink, UndoTakesTheStrokeInProgressThenFinishedOnes) {
  Ink ink;
  ink.press(InkKey::pen);
  for (double y : {0.0, 10.0}) {
    ink.beginStroke({0, y});
    ink.extendStroke({10, y});
    ink.endStroke();
  }
  ink.beginStroke({0, 20});
  EXPECT_TRUE(ink.press(InkKey::undo));
  EXPECT_FALSE(ink.current());
  EXPECT_EQ(ink.strokes().size(), 2u);
  EXPECT_TRUE(ink.press(InkKey::undo));
  ASSERT_EQ(ink.strokes().size(), 1u);
  EXPECT_EQ(ink.strokes()[0].points[0], (Point{0, 0}));
  EXPECT_TRUE(ink.press(InkKey::undo));
  EXPECT_TRUE(ink.press(InkKey::undo));  // nothing left, but a tool is in hand
  EXPECT_TRUE(ink.strokes().empty());
  EXPECT_TRUE(ink.isDrawing());
}

TEST(Ink, ClearKeepsTheToolDoneAndPutDownDropIt) {
  Ink ink;
  ink.press(InkKey::highlighter);
  ink.beginStroke({0, 0});
  ink.endStroke();
  ink.beginStroke({5, 5});
  EXPECT_TRUE(ink.press(InkKey::clear));
  EXPECT_TRUE(ink.strokes().empty());
  EXPECT_FALSE(ink.current());
  EXPECT_EQ(ink.tool(), InkTool::highlighter);

  ink.beginStroke({0, 0});
  ink.endStroke();
  EXPECT_TRUE(ink.press(InkKey::done));
  EXPECT_FALSE(ink.isDrawing());
  EXPECT_TRUE(ink.strokes().empty());

  ink.press(InkKey::pen);
  ink.beginStroke({0, 0});
  ink.putDown();
  EXPECT_FALSE(ink.isDrawing());
  EXPECT_FALSE(ink.current());
}

TEST(Ink, EveryStrokeHasAClosedShapeEvenAClick) {
  for (InkTool tool : allInkTools) {
    const Ink::Stroke click{tool, {{100, 100}}};
    const Ink::Stroke line{tool, {{0, 0}, {40, 10}, {80, 0}, {120, 30}}};
    for (const auto& stroke : {click, line}) {
      for (bool complete : {false, true}) {
        const Path shape = Ink::shape(stroke, complete);
        ASSERT_FALSE(shape.isEmpty()) << rawValue(tool);
        EXPECT_EQ(shape.elements().front().kind, Path::Kind::moveTo);
        EXPECT_EQ(shape.elements().back().kind, Path::Kind::close);
      }
    }
  }
}

}  // namespace
}  // namespace moxel
