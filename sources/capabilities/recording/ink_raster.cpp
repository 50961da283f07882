// Curves are cut into short chords; at the sizes of a pen stroke eight chords per curve are
// finer than a pixel.
#include "capabilities/recording/ink_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace moxel {
namespace {

struct Edge {
  double x0, y0, x1, y1;
};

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

// The part of a width x height picture that pixels stand for: `width` x `height` of them from
// (x, y).
struct RasterWindow {
  int x = 0, y = 0, width = 0, height = 0;
};

void fill(std::vector<std::uint32_t>& pixels, const RasterWindow& window, const Path& path,
          double scale, std::uint32_t color) {
  const auto edges = flatten(path, scale);
  if (edges.empty()) return;
  double top = window.y + window.height, bottom = 0;
  for (const auto& e : edges) {
    top = std::min({top, e.y0, e.y1});
    bottom = std::max({bottom, e.y0, e.y1});
  }
  std::vector<std::pair<double, int>> crossings;
  const int firstRow = std::max(window.y, int(std::floor(top)));
  const int lastRow = std::min(window.y + window.height - 1, int(std::ceil(bottom)));
  for (int row = firstRow; row <= lastRow; ++row) {
    const double y = row + 0.5;
    crossings.clear();
    for (const auto& e : edges) {
      if ((e.y0 <= y) == (e.y1 <= y)) continue;
      const double x = e.x0 + (y - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0);
      crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    std::uint32_t* line = pixels.data() + std::size_t(row - window.y) * window.width;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding == 0) continue;
      const int from = std::max(window.x, int(std::lround(crossings[i].first)));
      const int to = std::min(window.x + window.width, int(std::lround(crossings[i + 1].first)));
      for (int x = from; x < to; ++x) blend(line[x - window.x], color);
    }
  }
}

template <typename Each>
void eachShape(const Ink& ink, Each each) {
  for (const InkTool tool : {InkTool::highlighter, InkTool::pen}) {
    const std::uint32_t color = tool == InkTool::pen ? InkColors::pen() : InkColors::highlighter();
    for (const auto& stroke : ink.strokes()) {
      if (stroke.tool == tool) each(Ink::shape(stroke, true), color);
    }
    if (ink.current() && ink.current()->tool == tool)
      each(Ink::shape(*ink.current(), false), color);
  }
}

Image rasterizeInto(const Ink& ink, const RasterWindow& window, double scale) {
  std::vector<std::uint32_t> pixels(std::size_t(window.width) * window.height, 0);
  eachShape(ink, [&](const Path& shape, std::uint32_t color) {
    fill(pixels, window, shape, scale, color);
  });
  return Image(window.width, window.height, std::move(pixels));
}

}  // namespace

std::uint32_t InkColors::pen() {
  return premultiplied(0.2464, 0.5421, 0.88, 1);
}
std::uint32_t InkColors::highlighter() {
  return premultiplied(1.0, 0.9, 0.25, 0.38);
}

Image rasterizeInk(const Ink& ink, int width, int height, double scale) {
  if (width <= 0 || height <= 0 || (ink.strokes().empty() && !ink.current())) return {};
  return rasterizeInto(ink, {0, 0, width, height}, scale);
}

InkPicture rasterizeInkArea(const Ink& ink, int width, int height, double scale) {
  if (width <= 0 || height <= 0) return {};
  constexpr double far = std::numeric_limits<double>::infinity();
  double minX = far, minY = far, maxX = -far, maxY = -far;
  bool any = false;
  eachShape(ink, [&](const Path& shape, std::uint32_t) {
    for (const auto& e : flatten(shape, scale)) {
      any = true;
      minX = std::min({minX, e.x0, e.x1});
      maxX = std::max({maxX, e.x0, e.x1});
      minY = std::min({minY, e.y0, e.y1});
      maxY = std::max({maxY, e.y0, e.y1});
    }
  });
  if (!any) return {};
  // A pixel past the outline on every side: rounding puts no ink further out than that.
  const int x0 = std::clamp(int(std::floor(minX)) - 1, 0, width);
  const int y0 = std::clamp(int(std::floor(minY)) - 1, 0, height);
  const int x1 = std::clamp(int(std::ceil(maxX)) + 2, 0, width);
  const int y1 = std::clamp(int(std::ceil(maxY)) + 2, 0, height);
  if (x1 <= x0 || y1 <= y0) return {};
  const RasterWindow window{x0, y0, x1 - x0, y1 - y0};
  return {rasterizeInto(ink, window, scale), x0, y0};
}

}  // namespace moxel
