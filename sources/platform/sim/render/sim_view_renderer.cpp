// Drawing laid-out views with cairo. Most nodes draw straight into the target; shadows and blur
// need the pixels of what they apply to, so those subtrees are drawn into a pixel-aligned
// scratch picture first, blurred there and composited back.
#include "platform/sim/render/sim_view_renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace moxel::sim {
namespace {

// The glass stand-in: a frosted fill standing for the blurred backdrop, and a light rim.
constexpr double kGlassFrostOpacity = 0.35;
constexpr double kGlassRimOpacity = 0.4;
constexpr double kGlassRimWidth = 1;
// Glyphs may reach a little past the line box (accents, italics).
constexpr double kTextOverhang = 2;

// How far a blur of `radius` points reaches past the shape it blurs.
double blurReach(double radius) {
  return radius > 0 ? 1.8 * radius + 1 : 0;
}

Rect unite(const Rect& a, const Rect& b) {
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect grow(const Rect& r, double by) {
  return r.insetBy(-by, -by);
}

Rect bound(const cairo_matrix_t& m, const Rect& r) {
  double xs[4] = {r.x, r.maxX(), r.x, r.maxX()};
  double ys[4] = {r.y, r.y, r.maxY(), r.maxY()};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
  const auto [minX, maxX] = std::minmax_element(xs, xs + 4);
  const auto [minY, maxY] = std::minmax_element(ys, ys + 4);
  return {*minX, *minY, *maxX - *minX, *maxY - *minY};
}

Point anchorPoint(const Rect& frame, UnitPoint anchor) {
  return {frame.x + anchor.x * frame.width, frame.y + anchor.y * frame.height};
}

// The transform a rotation or scale effect applies, about its anchor.
std::optional<cairo_matrix_t> effectMatrix(const LaidOutView& node, double t) {
  cairo_matrix_t m;
  if (const auto* rotation = node.view->as<View::RotationEffect>()) {
    const Point a = anchorPoint(node.frame, rotation->anchor);
    cairo_matrix_init_translate(&m, a.x, a.y);
    cairo_matrix_rotate(&m, rotation->degrees.valueAt(t) * std::numbers::pi / 180);
    cairo_matrix_translate(&m, -a.x, -a.y);
    return m;
  }
  if (const auto* scale = node.view->as<View::ScaleEffect>()) {
    const Point a = anchorPoint(node.frame, scale->anchor);
    const double factor = scale->factor.valueAt(t);
    cairo_matrix_init_translate(&m, a.x, a.y);
    cairo_matrix_scale(&m, factor, factor);
    cairo_matrix_translate(&m, -a.x, -a.y);
    return m;
  }
  if (const auto* offset = node.view->as<View::OffsetEffect>()) {
    cairo_matrix_init_translate(&m, offset->x.valueAt(t), offset->y.valueAt(t));
    return m;
  }
  return std::nullopt;
}

// Where a node may put pixels, in its parent's space.
Rect drawnBounds(const LaidOutView& node, double t) {
  Rect inner = node.frame;
  for (const auto& child : node.children) inner = unite(inner, drawnBounds(child, t));
  const View& view = *node.view;
  if (view.as<View::Text>()) return grow(inner, kTextOverhang);
  if (const auto* shape = view.as<View::ShapeView>()) {
    double reach = kGlassRimWidth;
    for (const auto& stroke : shape->strokes) {
      reach = std::max(reach, stroke.lineWidth / 2 - stroke.inset);
    }
    return grow(inner, reach);
  }
  if (const auto m = effectMatrix(node, t)) return bound(*m, inner);
  if (const auto* shadow = view.as<View::ShadowEffect>()) {
    Rect all = inner;
    for (const auto& layer : shadow->layers) {
      Rect moved = inner;
      moved.x += layer.x;
      moved.y += layer.y;
      all = unite(all, grow(moved, blurReach(layer.radius)));
    }
    return all;
  }
  if (const auto* blur = view.as<View::BlurEffect>()) {
    return grow(inner, blurReach(blur->radius.valueAt(t)));
  }
  if (view.as<View::ClipEffect>()) return inner.intersection(node.frame);
  return inner;
}

// Where a node's children may put pixels, before the node's own effect.
Rect childrenBounds(const LaidOutView& node, double t) {
  Rect inner = node.frame;
  for (const auto& child : node.children) inner = unite(inner, drawnBounds(child, t));
  return inner;
}

void shapePath(cairo_t* cr, const Shape& shape, const Rect& frame, double inset) {
  const Rect r = frame.insetBy(inset, inset);
  if (r.width <= 0 || r.height <= 0) return;
  double radius = 0;
  switch (shape.kind) {
    case ShapeKind::rectangle:
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      return;
    case ShapeKind::circle: {
      const double diameter = std::min(r.width, r.height);
      cairo_new_sub_path(cr);
      cairo_arc(cr, r.midX(), r.midY(), diameter / 2, 0, 2 * std::numbers::pi);
      cairo_close_path(cr);
      return;
    }
    case ShapeKind::capsule:
      radius = std::min(r.width, r.height) / 2;
      break;
    case ShapeKind::roundedRectangle:
      radius = std::clamp(shape.cornerRadius - inset, 0.0, std::min(r.width, r.height) / 2);
      break;
  }
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, -pi / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
  cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, pi / 2, pi);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Sets the paint as the source; false when it shows nothing. Glass is handled by its caller.
bool setPaint(cairo_t* cr, const Paint& paint, const Rect& frame) {
  if (const auto* color = std::get_if<Color>(&paint)) {
    setColor(cr, *color);
    return color->alpha > 0;
  }
  if (const auto* gradient = std::get_if<LinearGradient>(&paint)) {
    const Point a = anchorPoint(frame, gradient->start), b = anchorPoint(frame, gradient->end);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
    for (const auto& stop : gradient->stops) {
      cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green,
                                        stop.color.blue, stop.color.alpha);
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return !gradient->stops.empty();
  }
  return false;
}

// Strokes the outline of the shape inset by `inset`, as the ring between the outlines half the
// line width to either side of it. For these shapes that ring is exactly what a stroke covers
// (the outlines are concentric), and cairo fills it several times faster than it strokes.
void strokeShape(cairo_t* cr, const Shape& shape, const Rect& frame, double inset,
                 double lineWidth) {
  cairo_new_path(cr);
  shapePath(cr, shape, frame, inset - lineWidth / 2);
  shapePath(cr, shape, frame, inset + lineWidth / 2);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// One colour over another, as one colour: the glass's tint over its frost fills the shape once.
Color over(const Color& top, const Color& below) {
  const double alpha = top.alpha + below.alpha * (1 - top.alpha);
  if (!(alpha > 0)) return Color{0, 0, 0, 0};
  const auto mix = [&](double t, double b) {
    return (t * top.alpha + b * below.alpha * (1 - top.alpha)) / alpha;
  };
  return Color{mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue),
               alpha};
}

void fillShape(cairo_t* cr, const View::ShapeView& view, const Rect& frame) {
  for (const auto& paint : view.fills) {
    if (const auto* glass = std::get_if<Glass>(&paint)) {
      cairo_new_path(cr);
      shapePath(cr, view.shape, frame, 0);
      setColor(cr, over(glass->tint, Color::white(kGlassFrostOpacity)));
      cairo_fill(cr);
      setColor(cr, Color::white(kGlassRimOpacity));
      strokeShape(cr, view.shape, frame, kGlassRimWidth / 2, kGlassRimWidth);
      continue;
    }
    if (!setPaint(cr, paint, frame)) continue;
    cairo_new_path(cr);
    shapePath(cr, view.shape, frame, 0);
    cairo_fill(cr);
  }
  for (const auto& stroke : view.strokes) {
    if (stroke.lineWidth <= 0) continue;
    if (!setPaint(cr, stroke.paint, frame)) continue;
    strokeShape(cr, view.shape, frame, stroke.inset, stroke.lineWidth);
  }
}

// Three box blurs in a row come close to a Gaussian of deviation `sigma`: the box radius that
// makes their combined variance match.
int boxRadius(double sigma) {
  const double width = std::sqrt(4 * sigma * sigma + 1);
  return std::max(0, int(std::lround((width - 1) / 2)));
}

// Blurs `bytesPerPixel` independent channels of a picture in place, three box passes each way,
// with transparent pixels assumed beyond the edges. Columns are blurred a row at a time, with
// one running sum per column, so every pass walks memory in order.
void boxBlur(std::uint8_t* data, int width, int height, int stride, int bytesPerPixel, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  const int window = 2 * radius + 1;
  // value = sum / window, as a multiplication in 24-bit fixed point.
  const std::uint64_t reciprocal = ((std::uint64_t(1) << 24) + window / 2) / window;
  const auto average = [reciprocal](std::uint32_t sum) {
    return std::uint8_t((sum * reciprocal + (std::uint64_t(1) << 23)) >> 24);
  };
  const int rowBytes = width * bytesPerPixel;
  // Each row is copied between radius + 1 clear pixels on either side, so the running sums
  // need no test at the edges: pixel x of the row is padded pixel x + radius + 1.
  const int bpp = bytesPerPixel;
  std::vector<std::uint8_t> line(std::size_t(width + 2 * radius + 2) * bpp, 0);
  std::uint8_t* const padded = line.data() + std::size_t(radius + 1) * bpp;
  std::array<std::uint32_t, 4> runs{};
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = data + std::size_t(y) * stride;
      std::copy(row, row + rowBytes, padded);
      // The window of x is [x - radius, x + radius].
      runs.fill(0);
      for (int i = -radius; i < radius; ++i) {
        for (int c = 0; c < bpp; ++c) runs[std::size_t(c)] += padded[i * bpp + c];
      }
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* entering = padded + (x + radius) * bpp;
        const std::uint8_t* leaving = padded + (x - radius) * bpp;
        for (int c = 0; c < bpp; ++c) {
          runs[std::size_t(c)] += entering[c];
          row[x * bpp + c] = average(runs[std::size_t(c)]);
          runs[std::size_t(c)] -= leaving[c];
        }
      }
    }
  }
  std::vector<std::uint8_t> source(std::size_t(rowBytes) * height);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(rowBytes));
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = data + std::size_t(y) * stride;
      std::copy(row, row + rowBytes, source.begin() + std::ptrdiff_t(y) * rowBytes);
    }
    const auto sourceRow = [&](int y) { return source.data() + std::size_t(y) * rowBytes; };
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
      const std::uint8_t* row = sourceRow(y);
      for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] += row[i];
    }
    for (int y = 0; y < height; ++y) {
      if (y + radius < height) {
        const std::uint8_t* entering = sourceRow(y + radius);
        for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] += entering[i];
      }
      if (y - radius - 1 >= 0) {
        const std::uint8_t* leaving = sourceRow(y - radius - 1);
        for (int i = 0; i < rowBytes; ++i) sums[std::size_t(i)] -= leaving[i];
      }
      std::uint8_t* row = data + std::size_t(y) * stride;
      for (int i = 0; i < rowBytes; ++i) row[i] = average(sums[std::size_t(i)]);
    }
  }
}

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// A picture blurred at reduced resolution. A wide blur loses nothing visible when it is
// computed on a quarter or a sixteenth of the pixels, and bilinear filtering smooths it when
// it is drawn back at full size; this keeps soft shadows within a frame's budget. It is always
// ARGB32, the format the compositor scales fastest.
struct Blurred {
  Surface surface;
  int factor = 1;  // device pixels per blurred pixel, each way
  int pad = 0;     // blurred pixels of room for the spread on every side
};

// Blurs `source` (ARGB32) by a Gaussian of `sigma` device pixels. With a tint, only the
// source's silhouette is blurred and painted in the tint (a shadow); otherwise the picture.
Blurred blurDown(cairo_surface_t* source, std::optional<Color> tint, double sigma) {
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  const int stride = cairo_image_surface_get_stride(source);
  const unsigned char* pixels = cairo_image_surface_get_data(source);

  Blurred blurred;
  // Keep at least two blurred pixels of deviation, so the steps stay invisible.
  blurred.factor = std::clamp(int(sigma / 2), 1, 8);
  const int radius = boxRadius(sigma / blurred.factor);
  blurred.pad = 3 * radius + 1;
  const int f = blurred.factor, pad = blurred.pad;
  const int lowWidth = (width + f - 1) / f + 2 * pad;
  const int lowHeight = (height + f - 1) / f + 2 * pad;
  const int channels = tint ? 1 : 4;

  // Each blurred pixel averages its f × f block; parts of a block past the edge are clear.
  // Channel c is the byte at bit 8c of a pixel word, whatever order memory keeps them in.
  std::vector<std::uint32_t> sums(std::size_t(lowWidth) * lowHeight * channels, 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
    std::uint32_t* cell = sums.data() + (std::size_t(y / f + pad) * lowWidth + pad) * channels;
    for (int x = 0; x < width; cell += channels) {
      const int end = std::min(width, x + f);
      if (tint) {
        std::uint32_t alpha = 0;
        for (; x < end; ++x) alpha += row[x] >> 24;
        cell[0] += alpha;
        continue;
      }
      std::uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
      for (; x < end; ++x) {
        c0 += row[x] & 0xff;
        c1 += (row[x] >> 8) & 0xff;
        c2 += (row[x] >> 16) & 0xff;
        c3 += row[x] >> 24;
      }
      cell[0] += c0, cell[1] += c1, cell[2] += c2, cell[3] += c3;
    }
  }
  const std::uint32_t area = std::uint32_t(f * f);
  std::vector<std::uint8_t> low(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) low[i] = std::uint8_t((sums[i] + area / 2) / area);
  boxBlur(low.data(), lowWidth, lowHeight, lowWidth * channels, channels, radius);

  blurred.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lowWidth, lowHeight));
  cairo_surface_flush(blurred.surface.get());
  unsigned char* out = cairo_image_surface_get_data(blurred.surface.get());
  const int outStride = cairo_image_surface_get_stride(blurred.surface.get());
  // The tint at each of the 256 coverages, premultiplied.
  std::array<std::uint32_t, 256> tinted{};
  if (tint) {
    for (int coverage = 0; coverage < 256; ++coverage) {
      const double a = coverage / 255.0 * std::clamp(tint->alpha, 0.0, 1.0);
      const auto channel = [a](double component) {
        return std::uint32_t(std::lround(std::clamp(component, 0.0, 1.0) * a * 255));
      };
      tinted[std::size_t(coverage)] = std::uint32_t(std::lround(a * 255)) << 24 |
                                      channel(tint->red) << 16 | channel(tint->green) << 8 |
                                      channel(tint->blue);
    }
  }
  for (int y = 0; y < lowHeight; ++y) {
    const std::uint8_t* cells = low.data() + std::size_t(y) * lowWidth * channels;
    auto* row = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * outStride);
    for (int x = 0; x < lowWidth; ++x) {
      if (tint) {
        row[x] = tinted[cells[x]];
        continue;
      }
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) word |= std::uint32_t(cells[x * 4 + c]) << (8 * c);
      row[x] = word;
    }
  }
  cairo_surface_mark_dirty(blurred.surface.get());
  return blurred;
}

// The blurred picture as a pattern placed with its unblurred origin at device (x, y); for use
// with the identity matrix.
cairo_pattern_t* blurredPattern(const Blurred& blurred, double x, double y) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(blurred.surface.get());
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, blurred.pad, blurred.pad);
  cairo_matrix_scale(&m, 1.0 / blurred.factor, 1.0 / blurred.factor);
  cairo_matrix_translate(&m, -x, -y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  return pattern;
}

struct LayoutKey {
  std::string text;
  TextStyle style;
  double width = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
  std::size_t operator()(const LayoutKey& key) const {
    std::size_t seed = std::hash<std::string>()(key.text);
    seed ^= std::hash<double>()(key.style.font.size) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    seed ^= std::hash<double>()(key.width) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    return seed;
  }
};

// The area-average (box filter) shrink of a premultiplied picture to `width` × `height`, no
// larger than the source either way: each pixel is the mean of the source area it covers, edge
// pixels weighted by how much of them it covers. Averaging premultiplied channels keeps them
// premultiplied.
Image shrink(const Image& source, int width, int height) {
  const int sourceWidth = source.width(), sourceHeight = source.height();
  if (width == sourceWidth && height == sourceHeight) return source;
  // The source pixels one output pixel covers along an axis, with their weights summing to 1.
  struct Span {
    int first = 0;
    std::vector<float> weights;
  };
  const auto spans = [](int from, int to) {
    std::vector<Span> out(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
      const double a = i * step, b = std::min(double(from), (i + 1) * step);
      Span& span = out[std::size_t(i)];
      span.first = int(std::floor(a));
      const int last = std::min(from, int(std::ceil(b)));
      for (int s = span.first; s < last; ++s) {
        span.weights.push_back(float((std::min(b, s + 1.0) - std::max(a, double(s))) / step));
      }
    }
    return out;
  };
  const std::vector<Span> columns = spans(sourceWidth, width);
  const std::vector<Span> rows = spans(sourceHeight, height);

  std::vector<float> across(std::size_t(width) * 4);  // one source row, shrunk across
  std::vector<float> sum(std::size_t(width) * 4);
  int acrossRow = -1;
  std::vector<std::uint32_t> out(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Span& rowSpan = rows[std::size_t(y)];
    for (std::size_t r = 0; r < rowSpan.weights.size(); ++r) {
      const int sourceRow = rowSpan.first + int(r);
      // Neighbouring output rows share the source row on their boundary.
      if (sourceRow != acrossRow) {
        const std::uint32_t* line = source.pixels() + std::size_t(sourceRow) * sourceWidth;
        for (int x = 0; x < width; ++x) {
          const Span& span = columns[std::size_t(x)];
          float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
          for (std::size_t i = 0; i < span.weights.size(); ++i) {
            const std::uint32_t p = line[span.first + int(i)];
            const float w = span.weights[i];
            c0 += w * float(p & 0xff);
            c1 += w * float((p >> 8) & 0xff);
            c2 += w * float((p >> 16) & 0xff);
            c3 += w * float(p >> 24);
          }
          float* cell = across.data() + std::size_t(x) * 4;
          cell[0] = c0, cell[1] = c1, cell[2] = c2, cell[3] = c3;
        }
        acrossRow = sourceRow;
      }
      const float w = rowSpan.weights[r];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += w * across[i];
    }
    std::uint32_t* target = out.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      const float* cell = sum.data() + std::size_t(x) * 4;
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) {
        word |= std::uint32_t(std::clamp(std::lround(cell[c]), 0L, 255L)) << (8 * c);
      }
      target[x] = word;
    }
  }
  return Image(width, height, std::move(out));
}

struct PictureKey {
  const std::uint32_t* pixels = nullptr;
  int width = 0;  // the size it is shrunk to
  int height = 0;
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

struct PictureKeyHash {
  std::size_t operator()(const PictureKey& key) const {
    std::size_t seed = std::hash<const void*>()(key.pixels);
    seed ^= std::hash<int>()(key.width) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    seed ^= std::hash<int>()(key.height) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    return seed;
  }
};

// A subtree drawn into a scratch picture whose pixels line up with the target's device pixels.
struct Raster {
  Surface owned;
  int x = 0;
  int y = 0;
  cairo_surface_t* surface() const { return owned.get(); }
};

}  // namespace

struct SimViewRenderer::Caches {
  struct CachedLayout {
    PangoLayout* layout = nullptr;
    bool used = true;
  };
  struct CachedPicture {
    Image original;  // held so its pixels, which the key names, stay the same pixels
    Image shrunk;
    std::optional<PictureKey> step;  // the smaller picture it was shrunk through
    bool used = true;
  };

  explicit Caches(const SimFonts& sharedFonts)
      : fonts(sharedFonts),
        context(sharedFonts.makeContext()),
        generation(sharedFonts.generation()) {}
  ~Caches() {
    clearLayouts();
    g_object_unref(context);
  }

  void clearLayouts() {
    for (auto& [key, cached] : layouts) g_object_unref(cached.layout);
    layouts.clear();
  }

  // The text layouts and shrunk pictures a window drew last time are kept for its next frame;
  // others are let go.
  void sweep() {
    std::erase_if(layouts, [](auto& entry) {
      if (entry.second.used) return false;
      g_object_unref(entry.second.layout);
      return true;
    });
    for (auto& [key, cached] : layouts) cached.used = false;
    std::erase_if(pictures, [](const auto& entry) { return !entry.second.used; });
    for (auto& [key, cached] : pictures) cached.used = false;
  }

  const Image& shrunkPicture(const Image& image, int width, int height);

  PangoLayout* layoutFor(const View::Text& text, double width) {
    if (fonts.generation() != generation) {
      clearLayouts();
      pango_context_changed(context);
      generation = fonts.generation();
    }
    LayoutKey key{text.string, text.style, width};
    if (auto found = layouts.find(key); found != layouts.end()) {
      found->second.used = true;
      return found->second.layout;
    }
    PangoLayout* layout = pango_layout_new(context);
    // One pango unit of slack, so a line exactly as wide as layout measured it is not broken.
    fonts.configureLayout(layout, text.string, text.style, width + 1.0 / PANGO_SCALE);
    layouts.emplace(std::move(key), CachedLayout{layout, true});
    return layout;
  }

  void drawNode(cairo_t* cr, const LaidOutView& node, double t);
  void drawChildren(cairo_t* cr, const LaidOutView& node, double t) {
    for (const auto& child : node.children) drawNode(cr, child, t);
  }
  void drawText(cairo_t* cr, const View::Text& text, const Rect& frame);
  void drawPicture(cairo_t* cr, const View::Picture& picture, const Rect& frame);
  void drawOpacity(cairo_t* cr, const LaidOutView& node, double opacity, double t);
  void drawShadow(cairo_t* cr, const LaidOutView& node, const View::ShadowEffect& shadow, double t);
  void drawBlur(cairo_t* cr, const LaidOutView& node, double radius, double t);
  std::optional<Raster> rasterize(cairo_t* cr, const LaidOutView& node, const Rect& userBounds,
                                  double t);

  const SimFonts& fonts;
  PangoContext* context;
  std::uint64_t generation;
  std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layouts;
  // Device pixels per point of the target at rest, before any effect's transform.
  double deviceScale = 1;
  std::unordered_map<PictureKey, CachedPicture, PictureKeyHash> pictures;
};

// A full-size capture shown as a small card would be resampled for every frame; instead the
// picture is shrunk once to the size it shows at and kept while it is drawn. Shrinking goes
// through the largest power-of-two reduction that is still at least that size, which every
// near size shares, so a card that changes its size only shrinks that smaller step again. The
// result depends only on the picture and the size, never on what was drawn before.
const Image& SimViewRenderer::Caches::shrunkPicture(const Image& image, int width, int height) {
  const PictureKey key{image.pixels(), width, height};
  if (auto found = pictures.find(key); found != pictures.end()) {
    found->second.used = true;
    if (found->second.step) {
      if (auto step = pictures.find(*found->second.step); step != pictures.end()) {
        step->second.used = true;
      }
    }
    return found->second.shrunk;
  }
  int factor = 1;
  while (image.width() / (2 * factor) >= width && image.height() / (2 * factor) >= height) {
    factor *= 2;
  }
  CachedPicture cached{image, Image(), std::nullopt, true};
  const int stepWidth = image.width() / factor, stepHeight = image.height() / factor;
  if (factor > 1 && (stepWidth != width || stepHeight != height)) {
    cached.step = PictureKey{image.pixels(), stepWidth, stepHeight};
    cached.shrunk = shrink(shrunkPicture(image, stepWidth, stepHeight), width, height);
  } else {
    cached.shrunk = shrink(image, width, height);
  }
  return pictures.emplace(key, std::move(cached)).first->second.shrunk;
}

void SimViewRenderer::Caches::drawNode(cairo_t* cr, const LaidOutView& node, double t) {
  const View& view = *node.view;
  if (const auto* text = view.as<View::Text>()) return drawText(cr, *text, node.frame);
  if (const auto* picture = view.as<View::Picture>()) {
    return drawPicture(cr, *picture, node.frame);
  }
  if (const auto* shape = view.as<View::ShapeView>()) return fillShape(cr, *shape, node.frame);
  if (view.as<View::Background>() && node.children.size() == 2) {
    drawNode(cr, node.children[1], t);
    return drawNode(cr, node.children[0], t);
  }
  if (const auto* opacity = view.as<View::OpacityEffect>()) {
    return drawOpacity(cr, node, std::clamp(opacity->opacity.valueAt(t), 0.0, 1.0), t);
  }
  if (const auto* shadow = view.as<View::ShadowEffect>()) return drawShadow(cr, node, *shadow, t);
  if (const auto* blur = view.as<View::BlurEffect>()) {
    return drawBlur(cr, node, blur->radius.valueAt(t), t);
  }
  if (const auto* clip = view.as<View::ClipEffect>()) {
    cairo_save(cr);
    cairo_new_path(cr);
    shapePath(cr, clip->shape, node.frame, 0);
    cairo_clip(cr);
    drawChildren(cr, node, t);
    cairo_restore(cr);
    return;
  }
  if (const auto m = effectMatrix(node, t)) {
    // A view scaled to nothing draws nothing (and cairo refuses a singular matrix).
    if (std::abs(m->xx * m->yy - m->xy * m->yx) < 1e-9) return;
    cairo_save(cr);
    cairo_transform(cr, &*m);
    drawChildren(cr, node, t);
    cairo_restore(cr);
    return;
  }
  drawChildren(cr, node, t);
}

void SimViewRenderer::Caches::drawText(cairo_t* cr, const View::Text& text, const Rect& frame) {
  if (text.string.empty() || !(text.style.color.alpha > 0)) return;
  PangoLayout* layout = layoutFor(text, frame.width);
  cairo_save(cr);
  setColor(cr, text.style.color);
  cairo_move_to(cr, frame.x, frame.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

void SimViewRenderer::Caches::drawPicture(cairo_t* cr, const View::Picture& picture,
                                          const Rect& frame) {
  if (picture.image.isNull() || frame.isEmpty()) return;
  // The size the picture shows at once its animations rest; an effect that scales it for a
  // while scales this smaller picture.
  const int width = std::max(1, int(std::ceil(frame.width * deviceScale - 1e-6)));
  const int height = std::max(1, int(std::ceil(frame.height * deviceScale - 1e-6)));
  const bool shrinks = width < picture.image.width() && height < picture.image.height();
  const Image& image = shrinks ? shrunkPicture(picture.image, width, height) : picture.image;
  // Cairo only reads a source surface, so wrapping the shared pixels needs no copy.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels())),
      CAIRO_FORMAT_ARGB32, image.width(), image.height(), image.strideBytes());
  cairo_save(cr);
  cairo_translate(cr, frame.x, frame.y);
  cairo_scale(cr, frame.width / image.width(), frame.height / image.height());
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  // Edge pixels repeat outward instead of fading into transparency when scaled.
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

void SimViewRenderer::Caches::drawOpacity(cairo_t* cr, const LaidOutView& node, double opacity,
                                          double t) {
  if (opacity <= 0) return;
  if (opacity >= 1) return drawChildren(cr, node, t);
  // The group is only as large as what the subtree can reach.
  cairo_save(cr);
  const Rect bounds = grow(drawnBounds(node, t), 1);
  cairo_rectangle(cr, bounds.x, bounds.y, bounds.width, bounds.height);
  cairo_clip(cr);
  cairo_push_group(cr);
  drawChildren(cr, node, t);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

std::optional<Raster> SimViewRenderer::Caches::rasterize(cairo_t* cr, const LaidOutView& node,
                                                         const Rect& userBounds, double t) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const Rect clip = bound(ctm, {cx0, cy0, cx1 - cx0, cy1 - cy0});
  const Rect device = bound(ctm, userBounds).intersection(clip);
  if (device.isEmpty()) return std::nullopt;
  Raster raster;
  raster.x = int(std::floor(device.x));
  raster.y = int(std::floor(device.y));
  const int width = int(std::ceil(device.maxX())) - raster.x;
  const int height = int(std::ceil(device.maxY())) - raster.y;
  raster.owned.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* scratch = cairo_create(raster.surface());
  cairo_translate(scratch, -raster.x, -raster.y);
  cairo_transform(scratch, &ctm);
  drawChildren(scratch, node, t);
  cairo_destroy(scratch);
  cairo_surface_flush(raster.surface());
  return raster;
}

void SimViewRenderer::Caches::drawShadow(cairo_t* cr, const LaidOutView& node,
                                         const View::ShadowEffect& shadow, double t) {
  auto raster = rasterize(cr, node, grow(childrenBounds(node, t), 1), t);
  if (!raster) return;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  const Rect reach = bound(ctm, grow(drawnBounds(node, t), 1));

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, reach.x, reach.y, reach.width, reach.height);
  cairo_clip(cr);
  if (!shadow.drawsContent) cairo_push_group(cr);
  for (const auto& layer : shadow.layers) {
    if (!(layer.color.alpha > 0)) continue;
    // A shadow's radius is taken as two deviations of its blur.
    const Blurred blurred = blurDown(raster->surface(), layer.color, layer.radius * scale / 2);
    double dx = layer.x, dy = layer.y;
    cairo_matrix_transform_distance(&ctm, &dx, &dy);
    cairo_pattern_t* pattern = blurredPattern(blurred, raster->x + dx, raster->y + dy);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
  }
  if (shadow.drawsContent) {
    cairo_set_source_surface(cr, raster->surface(), raster->x, raster->y);
    cairo_paint(cr);
  } else {
    // Nothing of the shadow shows where the content itself would be.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_surface(cr, raster->surface(), raster->x, raster->y);
    cairo_paint(cr);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

void SimViewRenderer::Caches::drawBlur(cairo_t* cr, const LaidOutView& node, double radius,
                                       double t) {
  if (!(radius > 0)) return drawChildren(cr, node, t);
  auto raster = rasterize(cr, node, grow(childrenBounds(node, t), 1), t);
  if (!raster) return;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  // Premultiplied channels blur independently and stay premultiplied.
  const Blurred blurred = blurDown(raster->surface(), std::nullopt, radius * scale / 2);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_pattern_t* pattern = blurredPattern(blurred, raster->x, raster->y);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

SimViewRenderer::SimViewRenderer(const SimFonts& fonts)
    : caches_(std::make_unique<Caches>(fonts)) {}

SimViewRenderer::~SimViewRenderer() = default;

void SimViewRenderer::draw(cairo_t* cr, const LaidOutView& tree, double nowSeconds) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  caches_->deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  caches_->drawNode(cr, tree, nowSeconds);
  caches_->sweep();
}

Image SimViewRenderer::render(const LaidOutView& tree, Size windowSize, double scale,
                              double nowSeconds) {
  const int width = std::max(0, int(std::ceil(windowSize.width * scale)));
  const int height = std::max(0, int(std::ceil(windowSize.height * scale)));
  if (width == 0 || height == 0) return {};
  // Cairo draws straight into the picture's own pixels: rows of ARGB32 are packed without
  // padding, which is the stride cairo asks for that format.
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  draw(cr, tree, nowSeconds);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return Image(width, height, std::move(pixels));
}

}  // namespace moxel::sim
