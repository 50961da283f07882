// Turns the points of one dragged stroke into the closed outline of a brush stroke: the width
// follows a pressure simulated from the speed of the movement (fast strokes are thinner), both
// ends are round, and sharp turns are rounded. Callers may recompute a growing stroke on every
// drag, so everything is linear in the number of points and keeps no caches.
#pragma once

#include <vector>

#include "core/geometry.h"
#include "core/path.h"

namespace moxel::Freehand {

struct Options {
  double size = 0;        // nominal stroke width
  double thinning = 0;    // how much pressure changes the width; 0 keeps it constant
  double smoothing = 0;   // least spacing of outline points, as a share of size
  double streamline = 0;  // 0...1: how strongly each point is pulled toward the previous one
  double (*easing)(double) = [](double t) { return t; };  // applied to the width factor
};

struct StrokePoint {
  Point point;  // smoothed
  double pressure = 0.5;
  Point vector;              // unit vector from this point back to the previous one
  double distance = 0;       // from the previous point
  double runningLength = 0;  // of the smoothed polyline up to here
};

// Pressure simulation and outline constants.
inline constexpr double pressureChangeRate = 0.275;
inline constexpr double firstPointPressure = 0.25;
inline constexpr double laterPointPressure = 0.5;
inline constexpr double endNoiseLength = 3;  // trailing points this close to the end are jitter
inline constexpr double minimumRadius = 0.01;
inline constexpr double capAngleUnit = 3.14159265358979323846 + 0.0001;
inline constexpr double cornerStep = 1.0 / 13;  // also the start cap's
inline constexpr double endCapStep = 1.0 / 29;

// `complete` false leaves the last point lagging the pointer like the others; true ends the
// stroke exactly at the last input point.
std::vector<StrokePoint> strokePoints(const std::vector<Point>& points, const Options& options,
                                      bool complete);
// The outline as a polygon that is not closed explicitly.
std::vector<Point> outlinePoints(const std::vector<StrokePoint>& points, const Options& options,
                                 bool complete);
std::vector<Point> outline(const std::vector<Point>& points, const Options& options, bool complete);
// A smooth closed path through the outline; empty for fewer than three points.
Path path(const std::vector<Point>& outlinePoints);

}  // namespace moxel::Freehand
