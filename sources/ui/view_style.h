// The plain values our interface views are described with: colours, paints, shapes, fonts,
// alignments and insets. They are shared by the view tree, its layout and whatever draws it,
// so they carry no drawing code of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace moxel {

// sRGB components in 0...1, not premultiplied.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // Components given as integers over 255, as palettes are usually written.
  static constexpr Color rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
  static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // The same colour with its opacity multiplied by `factor`.
  constexpr Color opacity(double factor) const { return {red, green, blue, alpha * factor}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// A point in a view's own box: (0, 0) is its top-leading corner, (1, 1) its bottom-trailing.
struct UnitPoint {
  double x = 0.5;
  double y = 0.5;

  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

struct GradientStop {
  Color color{};
  double location = 0;  // 0...1 along the gradient
};

struct LinearGradient {
  std::vector<GradientStop> stops{};
  UnitPoint start = UnitPoint::top();
  UnitPoint end = UnitPoint::bottom();

  // Stops placed evenly from start to end.
  static LinearGradient evenly(const std::vector<Color>& colors, UnitPoint start, UnitPoint end) {
    LinearGradient gradient{{}, start, end};
    const auto count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
      const double location = count > 1 ? double(i) / double(count - 1) : 0;
      gradient.stops.push_back({colors[i], location});
    }
    return gradient;
  }
  // The same gradient with every stop's opacity multiplied by `factor`.
  LinearGradient opacity(double factor) const {
    LinearGradient faded = *this;
    for (auto& stop : faded.stops) stop.color = stop.color.opacity(factor);
    return faded;
  }
};

// The platform's translucent "glass" material: what lies behind the window, blurred, under a
// tint and a light rim. With a blur radius the screen's compositor blurs the pixels behind the
// glass's shape (a backdrop material, as the recording pill needs to stay legible over any
// window); without one the simulation stands in with a frosted translucent fill, which keeps
// glass that moves with the pointer from blurring the screen at every frame.
struct Glass {
  Color tint = Color::clear();
  // The blur of what lies behind, in points; 0 for the frosted stand-in.
  double backdropRadius = 0;
};

using Paint = std::variant<Color, LinearGradient, Glass>;

enum class ShapeKind { rectangle, roundedRectangle, capsule, circle };

// Rounded corners are circular arcs; the platform's "continuous" corners differ from them by
// less than a pixel at the radii our views use.
struct Shape {
  ShapeKind kind = ShapeKind::rectangle;
  double cornerRadius = 0;  // roundedRectangle only

  static constexpr Shape rectangle() { return {ShapeKind::rectangle, 0}; }
  static constexpr Shape roundedRectangle(double radius) {
    return {ShapeKind::roundedRectangle, radius};
  }
  static constexpr Shape capsule() { return {ShapeKind::capsule, 0}; }
  static constexpr Shape circle() { return {ShapeKind::circle, 0}; }
  friend bool operator==(const Shape&, const Shape&) = default;
};

enum class LineJoin { miter, round, bevel };
enum class LineCap { butt, round, square };

// A line along the shape's outline moved `inset` points inward, so a stroke of width w with
// inset w / 2 stays inside the shape's edge. A path's line has no inset; its corners take the
// join (a miter longer than `miterLimit` times the width is bevelled) and its open ends the cap.
struct Stroke {
  Paint paint{};
  double lineWidth = 1;
  double inset = 0;
  LineJoin join = LineJoin::miter;
  LineCap cap = LineCap::butt;
  double miterLimit = 10;
};

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// An empty family is the system font.
struct Font {
  std::string family{};
  FontWeight weight = FontWeight::regular;
  double size = 13;
  // Digits of equal width, so a running duration does not jitter.
  bool monospacedDigits = false;
  // The system's monospaced face at this size and weight, whatever `family` says: code.
  bool monospaced = false;
  // A slant of the face, not an italic face: each glyph leans right by this many points per
  // point of height above the baseline. Advances stay as upright, so slanting never moves text.
  double obliqueness = 0;
  friend bool operator==(const Font&, const Font&) = default;
};

enum class TextTruncation { tail, middle, head };

// Where each line of wrapped text sits within the text's width.
enum class TextAlignment { leading, center, trailing };

struct TextStyle {
  Font font{};
  Color color{};
  // At most this many lines; absent: as many as the text needs at the width offered.
  std::optional<int> lineLimit{};
  // Extra points between lines.
  double lineSpacing = 0;
  // Where text that does not fit its lines is cut.
  TextTruncation truncation = TextTruncation::tail;
  TextAlignment alignment = TextAlignment::leading;
  // Extra points after each character (letter spacing); negative draws them closer.
  double tracking = 0;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static constexpr Alignment topLeading() {
    return {HorizontalAlignment::leading, VerticalAlignment::top};
  }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment topTrailing() {
    return {HorizontalAlignment::trailing, VerticalAlignment::top};
  }
  static constexpr Alignment leading() {
    return {HorizontalAlignment::leading, VerticalAlignment::center};
  }
  static constexpr Alignment center() { return {}; }
  static constexpr Alignment trailing() {
    return {HorizontalAlignment::trailing, VerticalAlignment::center};
  }
  static constexpr Alignment bottomLeading() {
    return {HorizontalAlignment::leading, VerticalAlignment::bottom};
  }
  static constexpr Alignment bottom() {
    return {HorizontalAlignment::center, VerticalAlignment::bottom};
  }
  static constexpr Alignment bottomTrailing() {
    return {HorizontalAlignment::trailing, VerticalAlignment::bottom};
  }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;

  static constexpr EdgeInsets all(double inset) { return {inset, inset, inset, inset}; }
  static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
    return {vertical, horizontal, vertical, horizontal};
  }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// One blurred copy of a view's silhouette drawn behind it. The radius is the blur's extent in
// points; the offset moves the copy (positive y is down).
struct ShadowLayer {
  Color color{};
  double radius = 0;
  double x = 0;
  double y = 0;
};

}  // namespace moxel
