// Freehand strokes checked on their geometry: the outline covers the stroke, its half-width
// stays within what the brush allows, ends and sharp turns are round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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

// A point of an outline that a table pins, by its index.
struct OutlineSample {
  std::size_t index;
  Point point;
};

// Expected numbers are worked to six places.
constexpr double kNumberTolerance = 1e-5;

std::string rowName(InkTool tool, bool complete) {
  return std::string(tool == InkTool::pen ? "pen" : "highlighter") +
         (complete ? ", complete" : ", in progress");
}

// The outline has `size` points and passes through every sample.
void expectOutline(const std::vector<Point>& outline, std::size_t size,
                   const std::vector<OutlineSample>& samples) {
  ASSERT_EQ(outline.size(), size);
  for (const OutlineSample& sample : samples) {
    SCOPED_TRACE(sample.index);
    EXPECT_NEAR(outline[sample.index].x, sample.point.x, kNumberTolerance);
    EXPECT_NEAR(outline[sample.index].y, sample.point.y, kNumberTolerance);
  }
}

// The numbers themselves: a stroke with a slow start, a fast middle, a sharp reversal and a
// short tail, shaped by each tool's options. Every constant of the shape shows in it (the
// options, the pull toward the previous point, the first and later pressures, the pressure
// change rate, the end-noise length, the cap angle and the corner and cap steps), so a change
// of any of them moves a point here. Expected values are worked from the rules to six places.
TEST(Freehand, StrokesFollowTheirRulesToTheNumber) {
  struct ExpectedStrokePoint {
    Point point;
    double pressure;
    double distance;
  };
  struct Row {
    InkTool tool;
    bool complete;
    std::vector<ExpectedStrokePoint> strokePoints;
    std::size_t outlineSize;
    std::vector<OutlineSample> outline;
  };
  const std::vector<Point> input = {{100, 100},   {104, 101},     {110, 103},  {130, 108},
                                    {160, 115},   {190, 122},     {170, 117},  {150, 112},
                                    {149, 111.7}, {148.5, 111.6}, {148, 111.5}};
  // The points before the last are the same whether the stroke is complete or not; only the
  // last one differs, pulled toward the pointer or placed on it.
  const std::vector<ExpectedStrokePoint> penBody = {
      {{100.000000, 100.000000}, 0.250000, 0.000000},
      {{117.250000, 104.600000}, 0.500000, 17.852801},
      {{141.831250, 110.580000}, 0.500000, 25.298187},
      {{169.528281, 117.146500}, 0.500000, 28.464793},
      {{169.799520, 117.062263}, 0.500000, 0.284018},
      {{158.414796, 114.151462}, 0.500000, 11.750944},
      {{153.001288, 112.741871}, 0.500000, 5.594016},
      {{150.413047, 112.085295}, 0.500000, 2.670221},
  };
  const std::vector<ExpectedStrokePoint> highlighterBody = {
      {{100.000000, 100.000000}, 0.250000, 0.000000},
      {{114.700000, 103.920000}, 0.500000, 15.213691},
      {{136.897000, 109.349200}, 0.500000, 22.851324},
      {{162.917470, 115.548092}, 0.500000, 26.748666},
      {{166.387910, 116.259527}, 0.500000, 3.542611},
      {{158.357834, 114.172359}, 0.500000, 8.296890},
      {{153.772495, 112.960903}, 0.500000, 4.742674},
      {{151.188973, 112.294061}, 0.500000, 2.668196},
  };
  const auto withLast = [](std::vector<ExpectedStrokePoint> body, ExpectedStrokePoint last) {
    body.push_back(last);
    return body;
  };
  // So is the highlighter's outline along the first side, up to the turn at the far end.
  const std::vector<OutlineSample> highlighterSide = {
      {0, {102.834289, 89.371416}},   {1, {117.534242, 93.291404}},
      {2, {139.510467, 98.664173}},   {3, {165.466504, 104.847514}},
      {5, {171.423921, 106.480028}},  {11, {176.702952, 120.080508}},
      {17, {163.837635, 126.959812}}, {18, {150.962686, 123.595985}},
  };
  const auto joined = [](std::vector<OutlineSample> first, std::vector<OutlineSample> rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  const Row rows[] = {
      {InkTool::pen,
       false,
       withLast(penBody, {{149.025545, 111.748750}, 0.500000, 1.427734}),
       84,
       {{0, {101.050407, 96.060975}},
        {1, {118.200730, 101.034688}},
        {2, {142.635744, 107.273064}},
        {3, {170.030509, 114.047909}},
        {5, {171.285857, 114.168199}},
        {11, {172.851588, 118.189063}},
        {17, {169.048674, 120.227864}},
        {18, {157.662129, 117.095291}},
        {19, {152.138553, 116.055191}},
        {25, {145.513218, 110.692298}},
        {35, {152.402913, 113.179108}},
        {45, {145.822810, 109.961288}},
        {83, {101.050800, 96.061080}}}},
      {InkTool::pen,
       true,
       withLast(penBody, {{148.000000, 111.500000}, 0.500000, 2.483016}),
       84,
       {{0, {101.061443, 96.019588}},
        {1, {118.208949, 101.003865}},
        {2, {142.641307, 107.250198}},
        {3, {170.033224, 114.031158}},
        {5, {171.293645, 114.153036}},
        {11, {172.867580, 118.194967}},
        {17, {169.044740, 120.244451}},
        {18, {157.659005, 117.107509}},
        {19, {152.136003, 116.064987}},
        {25, {144.376894, 110.410228}},
        {35, {151.483889, 112.975471}},
        {45, {144.696251, 109.656162}},
        {83, {101.061841, 96.019694}}}},
      {InkTool::highlighter, false,
       withLast(highlighterBody, {{149.626376, 111.904971}, 0.500000, 1.610310}), 82,
       joined(highlighterSide, {{19, {146.968512, 122.579040}},
                                {25, {140.694590, 105.484442}},
                                {35, {157.810862, 119.254405}},
                                {45, {142.285329, 103.712961}},
                                {81, {102.835352, 89.371699}}})},
      {InkTool::highlighter, true,
       withLast(highlighterBody, {{148.000000, 111.500000}, 0.500000, 3.286347}), 82,
       joined(highlighterSide, {{19, {145.342136, 122.174069}},
                                {25, {139.068214, 105.079471}},
                                {35, {156.184486, 118.849434}},
                                {45, {140.658952, 103.307990}},
                                {81, {102.835352, 89.371699}}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(rowName(row.tool, row.complete));
    const auto points = Freehand::strokePoints(input, Ink::options(row.tool), row.complete);
    ASSERT_EQ(points.size(), row.strokePoints.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(points[i].point.x, row.strokePoints[i].point.x, kNumberTolerance);
      EXPECT_NEAR(points[i].point.y, row.strokePoints[i].point.y, kNumberTolerance);
      EXPECT_NEAR(points[i].pressure, row.strokePoints[i].pressure, kNumberTolerance);
      EXPECT_NEAR(points[i].distance, row.strokePoints[i].distance, kNumberTolerance);
    }
    const auto outline = Freehand::outlinePoints(points, Ink::options(row.tool), row.complete);
    expectOutline(outline, row.outlineSize, row.outline);
  }
}

// A long, even curve: how densely its outline is kept (the smoothing share) and where its
// jittery tail is cut (the end-noise length) show in the number of points and where they lie.
TEST(Freehand, AnEvenCurveKeepsItsSpacingToTheNumber) {
  struct Row {
    InkTool tool;
    bool complete;
    std::size_t strokePoints;
    std::size_t outlineSize;
    std::vector<OutlineSample> outline;
  };
  std::vector<Point> input;
  for (int i = 0; i <= 40; ++i) input.push_back({100.0 + 2.0 * i, 200.0 + 0.02 * i * i});
  // The pen's outline along the curve is the same whether the stroke is complete or not; a
  // complete one only gains a point at its end.
  const std::vector<OutlineSample> penSamples = {{0, {100.212956, 194.676108}},
                                                 {3, {115.227280, 195.208196}},
                                                 {6, {128.111053, 197.312669}},
                                                 {9, {140.888061, 201.138831}},
                                                 {12, {153.589980, 206.592225}}};
  const Row rows[] = {
      {InkTool::pen, false, 38, 78, penSamples},
      {InkTool::pen, true, 38, 79, penSamples},
      {InkTool::highlighter,
       false,
       35,
       59,
       {{0, {100.768120, 189.026851}},
        {3, {130.731021, 193.310232}},
        {6, {163.359723, 207.255271}},
        {9, {187.057934, 224.277705}},
        {12, {188.113644, 234.528774}}}},
      {InkTool::highlighter,
       true,
       35,
       59,
       {{0, {100.768120, 189.026851}},
        {3, {130.731021, 193.310232}},
        {6, {163.359723, 207.255271}},
        {9, {189.139566, 225.878862}},
        {12, {190.195277, 236.129932}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(rowName(row.tool, row.complete));
    const auto points = Freehand::strokePoints(input, Ink::options(row.tool), row.complete);
    EXPECT_EQ(points.size(), row.strokePoints);
    const auto outline = Freehand::outlinePoints(points, Ink::options(row.tool), row.complete);
    expectOutline(outline, row.outlineSize, row.outline);
  }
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
