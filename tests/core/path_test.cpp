// A path is the list of steps it was given, in order: lines through points open or closed,
// and curves that keep their control points apart from their end points.
#include "core/path.h"

#include <gtest/gtest.h>

#include <vector>

namespace moxel {
namespace {

using PathKind = Path::Kind;

std::vector<PathKind> kinds(const Path& path) {
  std::vector<PathKind> out;
  for (const auto& element : path.elements()) out.push_back(element.kind);
  return out;
}

TEST(PathTest, LinesThroughPointsAreOpenOrClosed) {
  const std::vector<Point> points{{3, 3}, {9, 21.6}, {12.3, 13.3}};
  struct Row {
    const char* name;
    Path path;
    std::vector<PathKind> expected;
  };
  const std::vector<Row> rows = {
      {"polyline", Path::polyline(points), {PathKind::moveTo, PathKind::lineTo, PathKind::lineTo}},
      {"polygon",
       Path::polygon(points),
       {PathKind::moveTo, PathKind::lineTo, PathKind::lineTo, PathKind::close}},
      {"one point", Path::polyline({{1, 2}}), {PathKind::moveTo}},
      {"no points", Path::polygon({}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kinds(row.path), row.expected);
    EXPECT_EQ(row.path.isEmpty(), row.expected.empty());
  }
  const Path line = Path::polyline(points);
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(line.elements()[i].point, points[i]);
}

TEST(PathTest, CurvesKeepTheirControlPoints) {
  Path path;
  path.moveTo({0, 0});
  path.quadCurveTo({5, -5}, {10, 0});
  path.curveTo({12, 4}, {18, 4}, {20, 0});
  ASSERT_EQ(path.elements().size(), 3u);
  EXPECT_EQ(path.elements()[1].control, (Point{5, -5}));
  EXPECT_EQ(path.elements()[1].point, (Point{10, 0}));
  EXPECT_EQ(path.elements()[2].control, (Point{12, 4}));
  EXPECT_EQ(path.elements()[2].control2, (Point{18, 4}));
  EXPECT_EQ(path.elements()[2].point, (Point{20, 0}));
  Path same = path;
  EXPECT_EQ(same, path);
  same.close();
  EXPECT_NE(same, path);
}

}  // namespace
}  // namespace moxel
