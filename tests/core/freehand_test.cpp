// Freehand strokes checked on their geometry: the outline covers the stroke, its half-width
// stays within what the brush allows, ends and sharp turns are round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/freehand.h"
#include "core/ink.h"

namespace moxel {
namespace {

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  t = std::clamp(t, 0.0, 1.0);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

double distanceToPolyline(Point p, const std::vector<Point>& line) {
  if (line.size() == 1) return distance(p, line[0]);
  double best = INFINITY;
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
  }
  return best;
}

// Nonzero winding, the fill rule the overlay uses: the end cap overlaps the stroke's body.
bool inside(Point p, const std::vector<Point>& polygon) {
  int winding = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y) {
      if (b.y > p.y && cross > 0) ++winding;
    } else if (b.y <= p.y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

std::vector<Point> smoothed(const std::vector<Freehand::StrokePoint>& points) {
  std::vector<Point> line;
  for (const auto& p : points) line.push_back(p.point);
  return line;
}

std::vector<Point> straightLine(Point from, Point to, double spacing) {
  std::vector<Point> points;
  const double length = distance(from, to);
  const int steps = static_cast<int>(std::round(length / spacing));
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  return points;
}

// The pen's half-width over the whole pressure range: 8.5 × sin(t × π/2) for t in 0.2...0.8.
const double penThinnest = 8.5 * std::sin(0.2 * std::numbers::pi / 2);
const double penThickest = 8.5 * std::sin(0.8 * std::numbers::pi / 2);

double widest(InkTool tool) {
  return tool == InkTool::pen ? penThickest : 11;
}

TEST(Freehand, HighlighterIsElevenPointsWideOnEachSideWithRoundEnds) {
  const Point from{100, 200}, to{400, 300};
  const auto options = Ink::options(InkTool::highlighter);
  const auto outline = Freehand::outline(straightLine(from, to, 3), options, true);
  ASSERT_GE(outline.size(), 3u);
  for (Point p : outline) {
    EXPECT_LE(distanceToSegment(p, from, to), 11 + 1e-6) << p.x << "," << p.y;
  }
  const double length = distance(from, to);
  const Point along{(to.x - from.x) / length, (to.y - from.y) / length};
  const Point across{-along.y, along.x};
  const auto at = [&](double s, double offset) {
    return Point{from.x + along.x * s + across.x * offset,
                 from.y + along.y * s + across.y * offset};
  };
  for (double s : {0.0, 20.0, length / 2, length - 20, length}) {
    EXPECT_TRUE(inside(at(s, 10.5), outline)) << s;
    EXPECT_TRUE(inside(at(s, -10.5), outline)) << s;
    EXPECT_FALSE(inside(at(s, 11.5), outline)) << s;
    EXPECT_FALSE(inside(at(s, -11.5), outline)) << s;
  }
  // Round caps reach a radius beyond both ends.
  EXPECT_TRUE(inside(at(-10.5, 0), outline));
  EXPECT_FALSE(inside(at(-11.5, 0), outline));
  EXPECT_TRUE(inside(at(length + 10.5, 0), outline));
  EXPECT_FALSE(inside(at(length + 11.5, 0), outline));
}

TEST(Freehand, PenOutlineEnclosesACurvedStrokeWithinTheBrushWidth) {
  std::vector<Point> input;
  for (int i = 0; i <= 120; ++i) {
    const double a = i * 0.01;
    input.push_back({500 + 150 * std::cos(a), 400 + 150 * std::sin(a)});
  }
  const auto options = Ink::options(InkTool::pen);
  for (bool complete : {true, false}) {
    const auto points = Freehand::strokePoints(input, options, complete);
    const auto outline = Freehand::outlinePoints(points, options, complete);
    const auto line = smoothed(points);
    for (Point p : line) EXPECT_TRUE(inside(p, outline)) << p.x << "," << p.y;
    if (complete) {
      for (Point p : input) EXPECT_TRUE(inside(p, outline)) << p.x << "," << p.y;
    }
    for (Point p : outline) {
      EXPECT_LE(distanceToPolyline(p, line), penThickest + 1e-6) << p.x << "," << p.y;
    }
  }
}

TEST(Freehand, FastPenStrokesAreThinnerThanSlowOnes) {
  const auto options = Ink::options(InkTool::pen);
  // Half-width in the middle of a horizontal stroke from x 0 to 400 at y 0.
  const auto middleHalfWidth = [&](double spacing) {
    const auto outline = Freehand::outline(straightLine({0, 0}, {400, 0}, spacing), options, true);
    double width = 0;
    for (Point p : outline) {
      if (p.x > 150 && p.x < 250) width = std::max(width, std::abs(p.y));
    }
    return width;
  };
  const double slow = middleHalfWidth(1), fast = middleHalfWidth(12);
  EXPECT_LT(fast, slow - 1);
  for (double width : {slow, fast}) {
    EXPECT_GE(width, penThinnest - 1e-9);
    EXPECT_LE(width, penThickest + 1e-9);
  }

  // Within one stroke: slow for 200 points, then fast for 400.
  auto input = straightLine({0, 0}, {200, 0}, 1);
  const auto fastPart = straightLine({200, 0}, {600, 0}, 12);
  input.insert(input.end(), fastPart.begin() + 1, fastPart.end());
  const auto outline = Freehand::outline(input, options, true);
  double slowWidth = 0, fastWidth = 0;
  for (Point p : outline) {
    if (p.x > 100 && p.x < 180) slowWidth = std::max(slowWidth, std::abs(p.y));
    if (p.x > 400 && p.x < 550) fastWidth = std::max(fastWidth, std::abs(p.y));
  }
  EXPECT_LT(fastWidth, slowWidth - 1);
}

TEST(Freehand, ReversalsAreRoundedNotSpiked) {
  // Back and forth three times along a line, each turn a reversal of 180 degrees.
  std::vector<Point> input;
  for (int leg = 0; leg < 4; ++leg) {
    auto part = straightLine({leg % 2 ? 300.0 : 0.0, 100}, {leg % 2 ? 0.0 : 300.0, 100}, 2);
    input.insert(input.end(), part.begin() + (leg ? 1 : 0), part.end());
  }
  for (InkTool tool : allInkTools) {
    const auto options = Ink::options(tool);
    const auto points = Freehand::strokePoints(input, options, true);
    const auto outline = Freehand::outlinePoints(points, options, true);
    const auto line = smoothed(points);
    for (Point p : outline) {
      EXPECT_LE(distanceToPolyline(p, line), widest(tool) + 1e-6) << rawValue(tool);
    }
    // Each turn is drawn as a half circle of 14 points on each side around the turning point.
    int turns = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const Point v = points[i].vector, next = points[i + 1].vector;
      if (v.x * next.x + v.y * next.y >= 0) continue;
      ++turns;
      std::vector<double> radii;
      for (Point p : outline) radii.push_back(distance(p, points[i].point));
      std::sort(radii.begin(), radii.end());
      int mostOnOneCircle = 0;
      for (std::size_t a = 0, b = 0; a < radii.size(); ++a) {
        while (radii[a] - radii[b] > 1e-9) ++b;
        mostOnOneCircle = std::max(mostOnOneCircle, int(a - b + 1));
      }
      EXPECT_GE(mostOnOneCircle, 28) << rawValue(tool) << " turn at " << points[i].point.x;
    }
    EXPECT_EQ(turns, 3) << rawValue(tool);
  }
}

TEST(Freehand, AClickIsASmallBlobAroundThePoint) {
  const Point click{50, 60};
  for (InkTool tool : allInkTools) {
    const auto options = Ink::options(tool);
    const auto outline = Freehand::outline({click}, options, true);
    ASSERT_GE(outline.size(), 3u) << rawValue(tool);
    EXPECT_TRUE(inside(click, outline)) << rawValue(tool);
    // Padded to a stroke one point down and right, capped round at both ends.
    EXPECT_TRUE(inside({51, 61}, outline)) << rawValue(tool);
    for (Point p : outline) EXPECT_LE(distance(p, click), widest(tool) + std::sqrt(2.0));
  }
}

TEST(Freehand, CoincidingPointsMakeADotOfThirteenPoints) {
  const Point p{10, 10};
  for (InkTool tool : allInkTools) {
    const auto options = Ink::options(tool);
    const auto points = Freehand::strokePoints({p, p, p}, options, false);
    ASSERT_EQ(points.size(), 1u);
    const auto outline = Freehand::outlinePoints(points, options, false);
    ASSERT_EQ(outline.size(), 13u);
    const double radius = distance(outline[0], p);
    EXPECT_GT(radius, 1);
    EXPECT_LE(radius, widest(tool) + 1e-9);
    for (Point q : outline) EXPECT_NEAR(distance(q, p), radius, 1e-9);
    EXPECT_TRUE(inside(p, outline));
  }
}

TEST(Freehand, TwoPointsAreDensifiedToFiveAndCompleteStrokesEndOnTheLastPoint) {
  const auto options = Ink::options(InkTool::pen);
  const auto points = Freehand::strokePoints({{0, 0}, {100, 0}}, options, true);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.front().point, (Point{0, 0}));
  EXPECT_EQ(points.back().point, (Point{100, 0}));
  for (std::size_t i = 1; i < points.size(); ++i) {
    EXPECT_GT(points[i].point.x, points[i - 1].point.x);
    EXPECT_EQ(points[i].point.y, 0);
    EXPECT_NEAR(points[i].runningLength, points[i].point.x, 1e-9);
  }
}

TEST(Freehand, AStrokeInProgressLagsThePointer) {
  const auto input = straightLine({0, 0}, {200, 0}, 5);
  for (InkTool tool : allInkTools) {
    const auto options = Ink::options(tool);
    const auto done = Freehand::strokePoints(input, options, true);
    const auto drawing = Freehand::strokePoints(input, options, false);
    EXPECT_EQ(done.back().point, input.back());
    const Point lagging = drawing.back().point;
    EXPECT_LT(lagging.x, input.back().x);
    EXPECT_GT(lagging.x, drawing[drawing.size() - 2].point.x);
    EXPECT_EQ(lagging.y, 0);
  }
}

TEST(Freehand, StrokePointsCarryUnitVectorsBackToThePreviousPoint) {
  std::vector<Point> input;
  for (int i = 0; i < 60; ++i) input.push_back({i * 4.0, 30 * std::sin(i * 0.2)});
  const auto points = Freehand::strokePoints(input, Ink::options(InkTool::pen), true);
  ASSERT_GT(points.size(), 2u);
  EXPECT_EQ(points[0].vector, points[1].vector);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point back{points[i - 1].point.x - points[i].point.x,
                     points[i - 1].point.y - points[i].point.y};
    const double length = std::hypot(back.x, back.y);
    EXPECT_NEAR(points[i].distance, length, 1e-9);
    EXPECT_NEAR(points[i].vector.x, back.x / length, 1e-9);
    EXPECT_NEAR(points[i].vector.y, back.y / length, 1e-9);
    EXPECT_NEAR(points[i].runningLength, points[i - 1].runningLength + length,
                i == 1 ? 100 : 1e-9);  // the first step also counts the skipped jitter
  }
}

TEST(Freehand, NothingToDrawGivesNoShape) {
  const auto options = Ink::options(InkTool::pen);
  EXPECT_TRUE(Freehand::outline({}, options, true).empty());
  auto sizeless = options;
  sizeless.size = 0;
  EXPECT_TRUE(Freehand::outline({{0, 0}, {50, 0}}, sizeless, true).empty());
  EXPECT_TRUE(Freehand::path({}).isEmpty());
  EXPECT_TRUE(Freehand::path({{0, 0}, {10, 0}}).isEmpty());
}

TEST(Freehand, PathCurvesThroughTheMidpointsOfTheOutline) {
  const std::vector<Point> outline{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Path path = Freehand::path(outline);
  const auto& elements = path.elements();
  ASSERT_EQ(elements.size(), outline.size() + 2);
  EXPECT_EQ(elements.front().kind, Path::Kind::moveTo);
  EXPECT_EQ(elements.front().point, outline[0]);
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const auto& curve = elements[k + 1];
    const Point next = outline[(k + 1) % outline.size()];
    EXPECT_EQ(curve.kind, Path::Kind::quadCurveTo);
    EXPECT_EQ(curve.control, outline[k]);
    EXPECT_EQ(curve.point, (Point{(outline[k].x + next.x) / 2, (outline[k].y + next.y) / 2}));
  }
  EXPECT_EQ(elements.back().kind, Path::Kind::close);
}

}  // namespace
}  // namespace moxel
