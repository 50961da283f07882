// The mark's curve is flattened finely enough that at menu-bar sizes (a few dozen pixels) the
// straight pieces cannot be told from the curve.
#include "app/companion/logo_mark.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moxel {

namespace {

constexpr int kStepsPerCurve = 48;
constexpr double kStrokeWidth = 96;
constexpr double kEllipseRotation = -0.12;

Point cubic(Point p0, Point c1, Point c2, Point p1, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
}

double squaredDistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// An ellipse as four cubic arcs, each a quarter turn, turned by its rotation.
Path ellipsePath(const LogoMark::Ellipse& e) {
  // How far a quarter circle's control points lie along its end tangents.
  constexpr double kQuarter = 0.5522847498;
  const double c = std::cos(e.rotation), s = std::sin(e.rotation);
  const auto at = [&](double x, double y) {
    return Point{e.centre.x + x * c - y * s, e.centre.y + x * s + y * c};
  };
  const double a = e.radiusX, b = e.radiusY, ka = kQuarter * a, kb = kQuarter * b;
  Path path;
  path.moveTo(at(a, 0));
  path.curveTo(at(a, kb), at(ka, b), at(0, b));
  path.curveTo(at(-ka, b), at(-a, kb), at(-a, 0));
  path.curveTo(at(-a, -kb), at(-ka, -b), at(0, -b));
  path.curveTo(at(ka, -b), at(a, -kb), at(a, 0));
  path.close();
  return path;
}

}  // namespace

bool LogoMark::Shape::contains(Point p) const {
  for (const Ellipse& e : ellipses) {
    if (e.radiusX <= 0 || e.radiusY <= 0) continue;
    const double dx = p.x - e.centre.x, dy = p.y - e.centre.y;
    const double c = std::cos(e.rotation), s = std::sin(e.rotation);
    const double x = dx * c + dy * s, y = -dx * s + dy * c;
    if ((x * x) / (e.radiusX * e.radiusX) + (y * y) / (e.radiusY * e.radiusY) <= 1) return true;
  }
  const double half = strokeWidth / 2;
  for (std::size_t i = 1; i < centreLine.size(); ++i) {
    if (squaredDistanceToSegment(p, centreLine[i - 1], centreLine[i]) <= half * half) return true;
  }
  return false;
}

Rect LogoMark::Shape::bounds() const {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  const auto grow = [&](double x0, double y0, double x1, double y1) {
    minX = std::min(minX, x0), minY = std::min(minY, y0);
    maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
  };
  const double half = strokeWidth / 2;
  for (const Point& p : centreLine) grow(p.x - half, p.y - half, p.x + half, p.y + half);
  for (const Ellipse& e : ellipses) {
    const double c = std::cos(e.rotation), s = std::sin(e.rotation);
    const double ex = std::hypot(e.radiusX * c, e.radiusY * s);
    const double ey = std::hypot(e.radiusX * s, e.radiusY * c);
    grow(e.centre.x - ex, e.centre.y - ey, e.centre.x + ex, e.centre.y + ey);
  }
  if (minX > maxX) return {};
  return {minX, minY, maxX - minX, maxY - minY};
}

LogoMark::Shape LogoMark::outline() {
  struct Curve {
    Point c1, c2, end;
  };
  const Point start{618, 842};
  const Curve curves[] = {
      {{570, 902}, {535, 968}, {479, 963}}, {{420, 955}, {404, 640}, {419, 520}},
      {{428, 455}, {480, 432}, {545, 460}}, {{660, 512}, {792, 598}, {864, 659}},
      {{922, 710}, {880, 768}, {774, 773}},
  };
  Shape shape;
  shape.strokeWidth = kStrokeWidth;
  shape.centreLine.push_back(start);
  Point from = start;
  for (const Curve& curve : curves) {
    for (int step = 1; step <= kStepsPerCurve; ++step)
      shape.centreLine.push_back(
          cubic(from, curve.c1, curve.c2, curve.end, double(step) / kStepsPerCurve));
    from = curve.end;
  }
  // Inscribed in a 48 x 80 box about the origin, then tilted and moved into place.
  shape.ellipses = {Ellipse{{568, 683}, 24, 40, kEllipseRotation},
                    Ellipse{{652, 658}, 24, 40, kEllipseRotation}};
  return shape;
}

LogoMark::Shape LogoMark::path(Rect rect, bool yUp) {
  Shape shape = outline();
  const Rect box = shape.bounds();
  if (box.isEmpty()) return shape;
  const double s = std::min(rect.width / box.width, rect.height / box.height);
  const double t = yUp ? -s : s;
  const auto map = [&](Point p) {
    return Point{rect.midX() + s * (p.x - box.midX()), rect.midY() + t * (p.y - box.midY())};
  };
  for (Point& p : shape.centreLine) p = map(p);
  shape.strokeWidth *= s;
  for (Ellipse& e : shape.ellipses) {
    e.centre = map(e.centre);
    e.radiusX *= s;
    e.radiusY *= s;
    // A flip of the y axis turns the tilt the other way.
    if (yUp) e.rotation = -e.rotation;
  }
  return shape;
}

ViewPtr LogoMark::view(Size size, Color color) {
  const Shape mark = path({0, 0, size.width, size.height}, false);
  std::vector<ViewPtr> parts;
  parts.push_back(pathShape(Path::polyline(mark.centreLine), {},
                            {Stroke{.paint = color,
                                    .lineWidth = mark.strokeWidth,
                                    .join = LineJoin::round,
                                    .cap = LineCap::round}}));
  for (const Ellipse& e : mark.ellipses) {
    if (e.radiusX > 0 && e.radiusY > 0) parts.push_back(pathShape(ellipsePath(e), {color}));
  }
  return zstack(Alignment::topLeading(), std::move(parts))
      ->frame(size.width, size.height, Alignment::topLeading());
}

}  // namespace moxel
