// Curves are cut into short chords; at the sizes of a pen stroke eight chords per curve are
// finer than a pixel. Every stroke works only in its own neighbourhood: its outline's bounds
// and, for a pen, the reach of its shadow.
#include "capabilities/recording/ink_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace moxel {
namespace {

struct Edge {
  double x0, y0, x1, y1;
};

// A rectangle of whole pixels of the canvas.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  int maxX() const { return x + width; }
  int maxY() const { return y + height; }
};

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelBox unite(const PixelBox& a, const PixelBox& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

std::uint32_t premultiplied(double r, double g, double b, double a) {
  const auto channel = [a](double c) { return std::uint32_t(std::lround(c * a * 255)); };
  return (std::uint32_t(std::lround(a * 255)) << 24) | (channel(r) << 16) | (channel(g) << 8) |
         channel(b);
}

std::vector<Edge> flatten(const Path& path, double scale) {
  std::vector<Edge> edges;
  Point start{}, at{};
  const auto lineTo = [&](Point to) {
    edges.push_back({at.x * scale, at.y * scale, to.x * scale, to.y * scale});
    at = to;
  };
  for (const auto& element : path.elements()) {
    switch (element.kind) {
      case Path::Kind::moveTo:
        if (at != start) lineTo(start);
        start = at = element.point;
        break;
      case Path::Kind::lineTo:
        lineTo(element.point);
        break;
      case Path::Kind::quadCurveTo: {
        const Point from = at;
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) {
          const double t = double(i) / steps, u = 1 - t;
          lineTo({u * u * from.x + 2 * u * t * element.control.x + t * t * element.point.x,
                  u * u * from.y + 2 * u * t * element.control.y + t * t * element.point.y});
        }
        break;
      }
      case Path::Kind::curveTo: {
        const Point from = at;
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i) {
          const double t = double(i) / steps, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          lineTo(
              {a * from.x + b * element.control.x + c * element.control2.x + d * element.point.x,
               a * from.y + b * element.control.y + c * element.control2.y + d * element.point.y});
        }
        break;
      }
      case Path::Kind::close:
        lineTo(start);
        break;
    }
  }
  if (at != start) lineTo(start);
  return edges;
}

void blend(std::uint32_t& dst, std::uint32_t src) {
  const std::uint32_t inverse = 255 - (src >> 24);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= std::min<std::uint32_t>(255, s + (d * inverse + 127) / 255) << shift;
  }
  dst = out;
}

// Three box blurs in a row come close to a Gaussian of deviation `sigma`.
int boxRadius(double sigma) {
  const double width = std::sqrt(4 * sigma * sigma + 1);
  return std::max(1, int(std::lround((width - 1) / 2)));
}

// How many pixels a pen stroke's shadow reaches past its outline.
int shadowReach(double scale) {
  const int radius = boxRadius(InkShadow::radius / 2 * scale);
  return 3 * radius + int(std::lround(InkShadow::offsetY * scale)) + 1;
}

// The pixels of the canvas the outline covers and where its pixels may land.
struct Outline {
  std::vector<Edge> edges;
  PixelBox bounds;  // empty when the outline has no area on the canvas
};

Outline outline(const Path& path, InkTool tool, double scale, const PixelBox& canvas) {
  Outline o{flatten(path, scale), {}};
  if (o.edges.empty()) return o;
  constexpr double far = std::numeric_limits<double>::infinity();
  double minX = far, minY = far, maxX = -far, maxY = -far;
  for (const auto& e : o.edges) {
    minX = std::min({minX, e.x0, e.x1});
    maxX = std::max({maxX, e.x0, e.x1});
    minY = std::min({minY, e.y0, e.y1});
    maxY = std::max({maxY, e.y0, e.y1});
  }
  // A pixel past the outline on every side: rounding puts no ink further out than that.
  const int reach = 1 + (tool == InkTool::pen ? shadowReach(scale) : 0);
  const int x0 = int(std::floor(minX)) - reach, y0 = int(std::floor(minY)) - reach;
  const int x1 = int(std::ceil(maxX)) + reach + 1, y1 = int(std::ceil(maxY)) + reach + 1;
  o.bounds = intersect({x0, y0, x1 - x0, y1 - y0}, canvas);
  return o;
}

// 255 where the outline covers a pixel of `box` under the non-zero rule, 0 elsewhere.
std::vector<std::uint8_t> coverage(const std::vector<Edge>& edges, const PixelBox& box) {
  std::vector<std::uint8_t> mask(std::size_t(box.width) * box.height, 0);
  std::vector<std::pair<double, int>> crossings;
  for (int row = box.y; row < box.maxY(); ++row) {
    const double y = row + 0.5;
    crossings.clear();
    for (const auto& e : edges) {
      if ((e.y0 <= y) == (e.y1 <= y)) continue;
      const double x = e.x0 + (y - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0);
      crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    std::uint8_t* line = mask.data() + std::size_t(row - box.y) * box.width;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding == 0) continue;
      const int from = std::max(box.x, int(std::lround(crossings[i].first)));
      const int to = std::min(box.maxX(), int(std::lround(crossings[i + 1].first)));
      for (int x = from; x < to; ++x) line[x - box.x] = 255;
    }
  }
  return mask;
}

// One box blur of `count` values `stride` apart, in place; outside the run counts as 0.
void boxBlur(float* values, int count, std::size_t stride, int radius,
             std::vector<float>& scratch) {
  scratch.assign(std::size_t(count), 0);
  for (int i = 0; i < count; ++i) scratch[std::size_t(i)] = values[std::size_t(i) * stride];
  const float share = 1.0f / float(2 * radius + 1);
  float sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += scratch[std::size_t(i)];
  for (int i = 0; i < count; ++i) {
    const int entering = i + radius, leaving = i - radius - 1;
    if (entering < count) sum += scratch[std::size_t(entering)];
    if (leaving >= 0) sum -= scratch[std::size_t(leaving)];
    values[std::size_t(i) * stride] = sum * share;
  }
}

void blendShadow(std::vector<std::uint32_t>& pixels, const PixelBox& window,
                 const std::vector<std::uint8_t>& mask, const PixelBox& box, double scale) {
  std::vector<float> blurred(mask.begin(), mask.end());
  std::vector<float> scratch;
  const int radius = boxRadius(InkShadow::radius / 2 * scale);
  for (int pass = 0; pass < 3; ++pass) {
    for (int row = 0; row < box.height; ++row) {
      boxBlur(blurred.data() + std::size_t(row) * box.width, box.width, 1, radius, scratch);
    }
    for (int column = 0; column < box.width; ++column) {
      boxBlur(blurred.data() + column, box.height, std::size_t(box.width), radius, scratch);
    }
  }
  const int dy = int(std::lround(InkShadow::offsetY * scale));
  const double alpha = double(InkColors::penShadow() >> 24) / 255.0;
  for (int row = box.y; row < box.maxY(); ++row) {
    const int from = row - dy;
    if (from < box.y || from >= box.maxY() || row < window.y || row >= window.maxY()) continue;
    for (int x = std::max(box.x, window.x); x < std::min(box.maxX(), window.maxX()); ++x) {
      const float amount = blurred[std::size_t(from - box.y) * box.width + (x - box.x)];
      const auto a = std::uint32_t(std::lround(alpha * amount));
      if (a == 0) continue;
      blend(pixels[std::size_t(row - window.y) * window.width + (x - window.x)], a << 24);
    }
  }
}

// A stroke's outline filled into `pixels`, which hold `window` of the canvas, over its shadow
// for a pen.
void draw(std::vector<std::uint32_t>& pixels, const PixelBox& window, const Outline& o,
          InkTool tool, double scale) {
  const PixelBox box = intersect(o.bounds, window);
  if (box.isEmpty()) return;
  const auto mask = coverage(o.edges, box);
  if (tool == InkTool::pen) blendShadow(pixels, window, mask, box, scale);
  const std::uint32_t color = tool == InkTool::pen ? InkColors::pen() : InkColors::highlighter();
  for (int row = box.y; row < box.maxY(); ++row) {
    const std::uint8_t* line = mask.data() + std::size_t(row - box.y) * box.width;
    std::uint32_t* out = pixels.data() + std::size_t(row - window.y) * window.width;
    for (int x = box.x; x < box.maxX(); ++x) {
      if (line[x - box.x]) blend(out[x - window.x], color);
    }
  }
}

// The strokes, in order, into the smallest picture that holds them.
InkPicture picture(const std::vector<const Ink::Stroke*>& strokes, bool complete, double scale,
                   const PixelBox& canvas) {
  std::vector<std::pair<Outline, InkTool>> outlines;
  PixelBox all;
  for (const Ink::Stroke* stroke : strokes) {
    auto o = outline(Ink::shape(*stroke, complete), stroke->tool, scale, canvas);
    if (o.bounds.isEmpty()) continue;
    all = unite(all, o.bounds);
    outlines.emplace_back(std::move(o), stroke->tool);
  }
  if (all.isEmpty()) return {};
  std::vector<std::uint32_t> pixels(std::size_t(all.width) * all.height, 0);
  for (const auto& [o, tool] : outlines) draw(pixels, all, o, tool, scale);
  return {Image(all.width, all.height, std::move(pixels)), all.x, all.y};
}

}  // namespace

std::uint32_t InkColors::pen() {
  return premultiplied(0.2464, 0.5421, 0.88, 1);
}
std::uint32_t InkColors::highlighter() {
  return premultiplied(1.0, 0.9, 0.25, 0.38);
}
std::uint32_t InkColors::penShadow() {
  return premultiplied(0, 0, 0, 0.18);
}

InkCanvas::InkCanvas(int width, int height, double scale)
    : width_(std::max(0, width)), height_(std::max(0, height)), scale_(scale) {}

void InkCanvas::redraw(const Ink& ink) {
  const PixelBox canvas{0, 0, width_, height_};
  for (const InkTool tool : {InkTool::highlighter, InkTool::pen}) {
    std::vector<const Ink::Stroke*> strokes;
    for (const auto& stroke : ink.strokes()) {
      if (stroke.tool == tool) strokes.push_back(&stroke);
    }
    strokesFilled_ += strokes.size();
    layers_[tool == InkTool::pen ? lines : highlights] = picture(strokes, true, scale_, canvas);
  }
  drawCurrent(ink);
}

void InkCanvas::redrawCurrent(const Ink& ink) {
  drawCurrent(ink);
}

void InkCanvas::drawCurrent(const Ink& ink) {
  layers_[currentHighlight] = {};
  layers_[currentLine] = {};
  if (!ink.current()) return;
  ++strokesFilled_;
  layers_[ink.current()->tool == InkTool::pen ? currentLine : currentHighlight] =
      picture({&*ink.current()}, false, scale_, {0, 0, width_, height_});
}

bool InkCanvas::isEmpty() const {
  return std::all_of(layers_.begin(), layers_.end(),
                     [](const InkPicture& layer) { return layer.image.isNull(); });
}

}  // namespace moxel
