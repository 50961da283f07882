#include "platform/sim/render/sim_view_painting.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "platform/sim/render/sim_cairo_drawing.h"
#include "platform/sim/render/sim_view_renderer.h"

namespace moxel::sim {
namespace {

// The glass stand-in: a frosted fill standing for the blurred backdrop, and a light rim.
constexpr double kGlassFrostOpacity = 0.35;
constexpr double kGlassRimOpacity = 0.4;
constexpr double kGlassRimWidth = 1;
// Glyphs may reach a little past the line box (accents, italics).
constexpr double kTextOverhang = 2;

Rect unite(const Rect& a, const Rect& b) {
  const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Point anchorPoint(const Rect& frame, UnitPoint anchor) {
  return {frame.x + anchor.x * frame.width, frame.y + anchor.y * frame.height};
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

// Where a path's fill and strokes may reach: the hull of its points and control points, grown
// by how far a line can stick out past them (a miter by up to its limit).
Rect pathBounds(const View::PathView& view, const Rect& frame) {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const auto add = [&](Point p) {
    if (!any) {
      x0 = x1 = p.x, y0 = y1 = p.y;
      any = true;
      return;
    }
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  };
  for (const auto& element : view.path.elements()) {
    switch (element.kind) {
      case Path::Kind::curveTo:
        add(element.control2);
        [[fallthrough]];
      case Path::Kind::quadCurveTo:
        add(element.control);
        [[fallthrough]];
      case Path::Kind::moveTo:
      case Path::Kind::lineTo:
        add(element.point);
        break;
      case Path::Kind::close:
        break;
    }
  }
  if (!any) return {frame.x, frame.y, 0, 0};
  double reach = 1;  // antialiasing
  for (const auto& stroke : view.strokes) {
    if (!(stroke.lineWidth > 0)) continue;
    const double half = stroke.lineWidth / 2;
    const double stick = stroke.join == LineJoin::miter  ? half * std::max(1.0, stroke.miterLimit)
                         : stroke.cap == LineCap::square ? half * std::numbers::sqrt2
                                                         : half;
    reach = std::max(reach, stick + 1);
  }
  return grow({frame.x + x0, frame.y + y0, x1 - x0, y1 - y0}, reach);
}

cairo_line_join_t cairoJoin(LineJoin join) {
  switch (join) {
    case LineJoin::round:
      return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::miter:
      break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t cairoCap(LineCap cap) {
  switch (cap) {
    case LineCap::round:
      return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
      return CAIRO_LINE_CAP_SQUARE;
    case LineCap::butt:
      break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

}  // namespace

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

// How far a blur of `radius` points reaches past the shape it blurs.
double blurReach(double radius) {
  return radius > 0 ? 1.8 * radius + 1 : 0;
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

// Where a node may put pixels, in its parent's space.
Rect drawnBounds(const LaidOutView& node, double t) {
  Rect inner = node.frame;
  for (const auto& child : node.children) inner = unite(inner, drawnBounds(child, t));
  const View& view = *node.view;
  if (const auto* text = view.as<View::Text>()) {
    // A slanted glyph leans out by its slant times its height above the baseline.
    return grow(inner,
                kTextOverhang + std::abs(text->style.font.obliqueness) * text->style.font.size);
  }
  if (const auto* shape = view.as<View::ShapeView>()) {
    double reach = kGlassRimWidth;
    for (const auto& stroke : shape->strokes) {
      reach = std::max(reach, stroke.lineWidth / 2 - stroke.inset);
    }
    return grow(inner, reach);
  }
  if (const auto* path = view.as<View::PathView>())
    return unite(inner, pathBounds(*path, node.frame));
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
  if (view.as<View::ClipEffect>() || view.as<View::ScrollView>()) {
    return inner.intersection(node.frame);
  }
  return inner;
}

namespace {

void collectBackdrops(const LaidOutView& node, double t, const cairo_matrix_t& m,
                      std::vector<SimBackdrop>& out) {
  const View& view = *node.view;
  if (const auto* opacity = view.as<View::OpacityEffect>()) {
    if (!(opacity->opacity.valueAt(t) > 0)) return;
  }
  if (const auto* shape = view.as<View::ShapeView>()) {
    const double scale = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    for (const auto& paint : shape->fills) {
      const auto* glass = std::get_if<Glass>(&paint);
      if (!glass || !(glass->backdropRadius > 0) || node.frame.isEmpty()) continue;
      const Rect& f = node.frame;
      double radius = 0;
      switch (shape->shape.kind) {
        case ShapeKind::rectangle:
          break;
        case ShapeKind::roundedRectangle:
          radius = shape->shape.cornerRadius;
          break;
        case ShapeKind::capsule:
        case ShapeKind::circle:
          radius = std::min(f.width, f.height) / 2;
          break;
      }
      out.push_back({bound(m, f), radius * scale, glass->backdropRadius * scale});
    }
  }
  cairo_matrix_t inner = m;
  if (const auto effect = effectMatrix(node, t)) {
    if (std::abs(effect->xx * effect->yy - effect->xy * effect->yx) < 1e-9) return;
    cairo_matrix_multiply(&inner, &*effect, &m);
  }
  if (view.as<View::Background>() && node.children.size() == 2) {
    collectBackdrops(node.children[1], t, inner, out);
    collectBackdrops(node.children[0], t, inner, out);
    return;
  }
  for (const auto& child : node.children) collectBackdrops(child, t, inner, out);
}

}  // namespace

std::vector<SimBackdrop> backdropsOf(const LaidOutView& tree, double nowSeconds) {
  std::vector<SimBackdrop> out;
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  collectBackdrops(tree, nowSeconds, identity, out);
  return out;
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
  roundedRect(cr, r, radius);
}

void setColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void fillShape(cairo_t* cr, const View::ShapeView& view, const Rect& frame) {
  for (const auto& paint : view.fills) {
    if (const auto* glass = std::get_if<Glass>(&paint)) {
      cairo_new_path(cr);
      shapePath(cr, view.shape, frame, 0);
      // Over a real backdrop the tint alone goes on the blurred pixels behind.
      setColor(cr, glass->backdropRadius > 0 ? glass->tint
                                             : over(glass->tint, Color::white(kGlassFrostOpacity)));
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

void addPath(cairo_t* cr, const Path& path, const Rect& frame) {
  const double x = frame.x, y = frame.y;
  for (const auto& element : path.elements()) {
    switch (element.kind) {
      case Path::Kind::moveTo:
        cairo_move_to(cr, x + element.point.x, y + element.point.y);
        break;
      case Path::Kind::lineTo:
        cairo_line_to(cr, x + element.point.x, y + element.point.y);
        break;
      case Path::Kind::quadCurveTo: {
        // Cairo draws cubics only; a quadratic is the cubic with its control points two thirds
        // of the way from each end to the quadratic's control point.
        double cx = x, cy = y;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &cx, &cy);
        const Point c{x + element.control.x, y + element.control.y};
        const Point e{x + element.point.x, y + element.point.y};
        cairo_curve_to(cr, cx + 2.0 / 3 * (c.x - cx), cy + 2.0 / 3 * (c.y - cy),
                       e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
        break;
      }
      case Path::Kind::curveTo:
        cairo_curve_to(cr, x + element.control.x, y + element.control.y, x + element.control2.x,
                       y + element.control2.y, x + element.point.x, y + element.point.y);
        break;
      case Path::Kind::close:
        cairo_close_path(cr);
        break;
    }
  }
}

void drawPath(cairo_t* cr, const View::PathView& view, const Rect& frame) {
  if (view.path.isEmpty()) return;
  for (const auto& paint : view.fills) {
    if (const auto* glass = std::get_if<Glass>(&paint)) {
      setColor(cr, glass->tint);
    } else if (!setPaint(cr, paint, frame)) {
      continue;
    }
    cairo_new_path(cr);
    addPath(cr, view.path, frame);
    cairo_fill(cr);
  }
  for (const auto& stroke : view.strokes) {
    if (!(stroke.lineWidth > 0)) continue;
    if (const auto* glass = std::get_if<Glass>(&stroke.paint)) {
      setColor(cr, glass->tint);
    } else if (!setPaint(cr, stroke.paint, frame)) {
      continue;
    }
    cairo_new_path(cr);
    addPath(cr, view.path, frame);
    cairo_set_line_width(cr, stroke.lineWidth);
    cairo_set_line_join(cr, cairoJoin(stroke.join));
    cairo_set_line_cap(cr, cairoCap(stroke.cap));
    cairo_set_miter_limit(cr, std::max(1.0, stroke.miterLimit));
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

}  // namespace moxel::sim
