// The settings card's frame: which presses resize from which edges, and how far.
#include "core/card_frame.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

// A 496 × 776 window: the card spans x 28…468 and y 28…748 (y up).
const Rect kBounds{0, 0, 496, 776};

TEST(CardFrameTest, TheBandAroundTheCardsEdgeGrabsEdgesAndEverythingElseMovesOrReachesTheCard) {
  struct Case {
    Point point;
    ResizeEdges edges;
    bool frameTakes;
  };
  const Case cases[] = {
      {{468, 400}, {.right = true}, true},    // on the right edge
      {{474.5, 400}, {.right = true}, true},  // 6.5 outside
      {{476.5, 400}, {}, false},              // beyond the band: moves the window
      {{463.5, 400}, {.right = true}, true},  // 4.5 inside, band still
      {{462.5, 400}, {}, false},              // 5.5 inside: the card
      {{22.5, 400}, {.left = true}, true},
      {{33.5, 400}, {}, false},
      {{248, 24.5}, {.bottom = true}, true},
      {{248, 751.5}, {.top = true}, true},
      {{248, 400}, {}, false},                                 // the card's middle
      {{22.5, 751.5}, {.left = true, .top = true}, true},      // top-left corner
      {{470.5, 24.5}, {.right = true, .bottom = true}, true},  // bottom-right corner
      {{10, 10}, {}, false},                                   // the transparent margin
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grabbedEdges(kBounds, c.point), c.edges) << c.point.x << "," << c.point.y;
    EXPECT_EQ(frameTakesPress(kBounds, c.point), c.frameTakes) << c.point.x << "," << c.point.y;
  }
}

TEST(CardFrameTest, ResizingHoldsTheOppositeEdgesAndStopsAtTheMinimum) {
  const Rect start{100, 200, 496, 600};  // right edge 596, top edge 800
  const Size minimum{416, 356};
  struct Case {
    const char* name;
    ResizeEdges edges;
    double dx, dy;
    Rect expected;
  };
  const Case cases[] = {
      {"right, 50 out", {.right = true}, 50, 0, {100, 200, 546, 600}},
      {"right, far in", {.right = true}, -300, 0, {100, 200, 416, 600}},
      {"left, in beyond the minimum", {.left = true}, 200, 0, {180, 200, 416, 600}},
      {"left, out", {.left = true}, -40, 7, {60, 200, 536, 600}},
      {"top, up", {.top = true}, 10, 30, {100, 200, 496, 630}},
      {"bottom, down", {.bottom = true}, 0, -20, {100, 180, 496, 620}},
      {"bottom, far up", {.bottom = true}, 0, 400, {100, 444, 496, 356}},
      {"top-left corner", {.left = true, .top = true}, -20, 25, {80, 200, 516, 625}},
      {"bottom-right corner", {.right = true, .bottom = true}, 20, -25, {100, 175, 516, 625}},
      {"no edge", {}, 30, 30, start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resizedFrame(start, c.edges, c.dx, c.dy, minimum), c.expected) << c.name;
  }
}

TEST(CardFrameTest, CursorRectanglesLineTheBand) {
  const auto rects = resizeCursorRects(kBounds);
  EXPECT_EQ(rects[0].rect, (Rect{20, 33, 13, 710}));   // left
  EXPECT_EQ(rects[1].rect, (Rect{463, 33, 13, 710}));  // right
  EXPECT_EQ(rects[2].rect, (Rect{33, 20, 430, 13}));   // bottom
  EXPECT_EQ(rects[3].rect, (Rect{33, 743, 430, 13}));  // top
  EXPECT_EQ(rects[4].rect, (Rect{20, 20, 13, 13}));
  EXPECT_EQ(rects[7].rect, (Rect{463, 743, 13, 13}));
  EXPECT_EQ(rects[6].edges, (ResizeEdges{.left = true, .top = true}));
  // Every cursor rectangle grabs the edges it shows.
  for (const auto& r : rects) {
    const Point middle{r.rect.midX(), r.rect.midY()};
    EXPECT_EQ(grabbedEdges(kBounds, middle), r.edges) << middle.x << "," << middle.y;
  }
}

}  // namespace
}  // namespace moxel
