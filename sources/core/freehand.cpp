// Smoothing, simulated pressure and the outline with its rounded caps and corners.
#include "core/freehand.h"

#include <algorithm>
#include <cmath>

namespace moxel::Freehand {

namespace {

Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
Point operator-(Point a) {
  return {-a.x, -a.y};
}
Point operator*(Point a, double k) {
  return {a.x * k, a.y * k};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
double length(Point a) {
  return std::hypot(a.x, a.y);
}
double distanceSquared(Point a, Point b) {
  const Point d = a - b;
  return dot(d, d);
}
Point unit(Point a) {
  const double l = length(a);
  return l == 0 ? a : a * (1 / l);
}
Point per(Point v) {
  return {v.y, -v.x};
}
Point lerp(Point a, Point b, double t) {
  return a + (b - a) * t;
}
Point rotated(Point a, Point centre, double angle) {
  const double dx = a.x - centre.x, dy = a.y - centre.y;
  const double c = std::cos(angle), s = std::sin(angle);
  return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// How pressure drifts toward what the speed suggests: a step as long as the stroke's size
// means full speed and no pressure.
double nextPressure(double previous, double distance, double size) {
  const double speed = std::min(1.0, distance / size);
  const double rest = std::min(1.0, 1 - speed);
  return std::min(1.0, previous + (rest - previous) * speed * pressureChangeRate);
}

}  // namespace

std::vector<StrokePoint> strokePoints(const std::vector<Point>& input, const Options& options,
                                      bool complete) {
  if (input.empty()) return {};

  // Too few points to smooth: a click becomes a tiny stroke, a single segment is densified.
  std::vector<Point> points;
  if (input.size() == 1) {
    points = {input[0], input[0] + Point{1, 1}};
  } else if (input.size() == 2) {
    const Point a = input[0], b = input[1];
    points = {a, lerp(a, b, 0.25), lerp(a, b, 0.5), lerp(a, b, 0.75), b};
  }
  const std::vector<Point>& source = points.empty() ? input : points;

  std::vector<StrokePoint> result;
  result.reserve(source.size());
  result.push_back({source[0], firstPointPressure, {1, 1}, 0, 0});
  const double pull = 0.15 + (1 - options.streamline) * 0.85;
  double runningLength = 0;
  bool reachedMinimum = false;
  const std::size_t last = source.size() - 1;
  for (std::size_t i = 1; i <= last; ++i) {
    const Point prev = result.back().point;
    const Point candidate = complete && i == last ? source[i] : lerp(prev, source[i], pull);
    if (candidate == prev) continue;
    const double distance = length(candidate - prev);
    runningLength += distance;
    // Points within the first stroke width are jitter of the press itself.
    if (i < last && !reachedMinimum) {
      if (runningLength < options.size) continue;
      reachedMinimum = true;
    }
    result.push_back(
        {candidate, laterPointPressure, unit(prev - candidate), distance, runningLength});
  }
  result[0].vector = result.size() > 1 ? result[1].vector : Point{0, 0};
  return result;
}

std::vector<Point> outlinePoints(const std::vector<StrokePoint>& points, const Options& options,
                                 bool /*complete*/) {
  const double size = options.size;
  if (points.empty() || !(size > 0)) return {};
  const auto radiusFor = [&](double pressure) {
    return size * options.easing(0.5 - options.thinning * (0.5 - pressure));
  };

  const double totalLength = points.back().runningLength;
  const double minDistance = (size * options.smoothing) * (size * options.smoothing);
  std::vector<Point> left, right;
  left.reserve(points.size() + 16);
  right.reserve(points.size() + 16);

  // Start from the pressure the first few steps suggest, so the stroke does not begin with a
  // blob.
  double acc = points[0].pressure;
  for (std::size_t i = 0; i < std::min<std::size_t>(10, points.size()); ++i) {
    acc = (acc + nextPressure(acc, points[i].distance, size)) / 2;
  }
  double prevPressure = acc;

  double radius = radiusFor(points.back().pressure);
  double firstRadius = 0;
  bool hasFirstRadius = false;
  Point prevVector = points[0].vector;
  Point pl = points[0].point, pr = points[0].point;
  bool isPrevSharp = false;

  const std::size_t max = points.size() - 1;
  for (std::size_t i = 0; i <= max; ++i) {
    const StrokePoint& sp = points[i];
    const Point p = sp.point, v = sp.vector;
    if (i < max && totalLength - sp.runningLength < endNoiseLength) continue;

    double pressure = sp.pressure;
    if (options.thinning != 0) {
      pressure = nextPressure(prevPressure, sp.distance, size);
      radius = radiusFor(pressure);
    } else {
      radius = size / 2;
    }
    if (!hasFirstRadius) {
      firstRadius = radius;
      hasFirstRadius = true;
    }
    radius = std::max(minimumRadius, radius);

    const Point nextVector = i < max ? points[i + 1].vector : v;
    const double nextDot = i < max ? dot(v, nextVector) : 1;
    const double prevDot = dot(v, prevVector);

    // A reversal sharper than a right angle: draw a half turn around the point instead of
    // offsets that would cross each other.
    if ((prevDot < 0 && !isPrevSharp) || nextDot < 0) {
      const Point offset = per(prevVector) * radius;
      for (double t = 0; t <= 1; t += cornerStep) {
        pl = rotated(p - offset, p, capAngleUnit * t);
        pr = rotated(p + offset, p, -capAngleUnit * t);
        left.push_back(pl);
        right.push_back(pr);
      }
      if (nextDot < 0) isPrevSharp = true;
      continue;
    }
    isPrevSharp = false;

    if (i == max) {
      const Point offset = per(v) * radius;
      left.push_back(p - offset);
      right.push_back(p + offset);
      break;
    }

    const Point offset = per(nextVector + (v - nextVector) * nextDot) * radius;
    const Point tl = p - offset, tr = p + offset;
    if (i <= 1 || distanceSquared(pl, tl) > minDistance) {
      left.push_back(tl);
      pl = tl;
    }
    if (i <= 1 || distanceSquared(pr, tr) > minDistance) {
      right.push_back(tr);
      pr = tr;
    }
    prevPressure = pressure;
    prevVector = v;
  }

  const Point first = points[0].point;
  const Point last = points.size() > 1 ? points.back().point : first + Point{1, 1};

  if (points.size() == 1) {
    const double r = hasFirstRadius ? firstRadius : radius;
    const Point start = first - unit(per(first - last)) * r;
    std::vector<Point> blob;
    for (double t = cornerStep; t <= 1; t += cornerStep) {
      blob.push_back(rotated(start, first, 2 * capAngleUnit * t));
    }
    return blob;
  }

  std::vector<Point> startCap;
  if (!right.empty()) {
    for (double t = cornerStep; t <= 1; t += cornerStep) {
      startCap.push_back(rotated(right[0], first, capAngleUnit * t));
    }
  }

  std::vector<Point> endCap;
  const Point direction = per(-points.back().vector);
  const Point endStart = last + direction * radius;
  for (double t = endCapStep; t < 1; t += endCapStep) {
    endCap.push_back(rotated(endStart, last, 3 * capAngleUnit * t));
  }

  std::vector<Point> result;
  result.reserve(left.size() + endCap.size() + right.size() + startCap.size());
  result.insert(result.end(), left.begin(), left.end());
  result.insert(result.end(), endCap.begin(), endCap.end());
  result.insert(result.end(), right.rbegin(), right.rend());
  result.insert(result.end(), startCap.begin(), startCap.end());
  return result;
}

std::vector<Point> outline(const std::vector<Point>& points, const Options& options,
                           bool complete) {
  return outlinePoints(strokePoints(points, options, complete), options, complete);
}

Path path(const std::vector<Point>& points) {
  Path shape;
  const std::size_t n = points.size();
  if (n < 3) return shape;
  shape.moveTo(points[0]);
  for (std::size_t k = 0; k < n; ++k) {
    const Point a = points[k], b = points[(k + 1) % n];
    shape.quadCurveTo(a, {(a.x + b.x) / 2, (a.y + b.y) / 2});
  }
  shape.close();
  return shape;
}

}  // namespace moxel::Freehand
