// Declarative interface views hosted in our windows: a tree of plain values that says what a
// window shows, rebuilt from state whenever the state changes. Layout (view_layout.h) turns it
// into frames without drawing; the platform draws the laid-out tree into the window. Modifiers
// wrap a view in a new node, so their order matters the way it reads: padding and then a
// background paints behind the padding, a background and then padding does not.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "core/path.h"
#include "ui/view_animation.h"
#include "ui/view_style.h"

namespace moxel {

class View;
using ViewPtr = std::shared_ptr<View>;

class View final : public std::enable_shared_from_this<View> {
 public:
  // Containers; their children are laid out along the stack's axis, or over each other.
  struct VStack {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    double spacing = 0;
  };
  struct HStack {
    VerticalAlignment alignment = VerticalAlignment::center;
    double spacing = 0;
  };
  struct ZStack {
    Alignment alignment{};
  };

  // Content.
  struct Text {
    std::string string{};
    TextStyle style{};
  };
  // A picture shown at `pointSize`; a resizable picture instead takes the largest size of its
  // own aspect ratio that fits what it is offered.
  struct Picture {
    Image image{};
    Size pointSize{};
    bool resizable = false;
  };
  // A shape filling the box it is given, painted with each fill in order, then each stroke.
  struct ShapeView {
    Shape shape{};
    std::vector<Paint> fills{};
    std::vector<Stroke> strokes{};
  };
  // An outline drawn in the box it is given, its points in the box's own points from its
  // top-left corner (not scaled to the box), filled with each fill (non-zero winding) and then
  // stroked with each stroke.
  struct PathView {
    Path path{};
    std::vector<Paint> fills{};
    std::vector<Stroke> strokes{};
  };
  // Flexible space along a stack's axis, at least `minLength` long.
  struct Spacer {
    double minLength = 0;
  };

  // Content taller than the box it is offered scrolls vertically: the content is offered the
  // box's width and its natural height, moved up by `offset` (kept between 0 and what the
  // content has beyond the box) and shown, and hit, only inside the box. The box takes what it
  // is offered. Whoever keeps the offset (the window, from scroll-wheel events) builds the
  // view with it.
  struct ScrollView {
    double offset = 0;
  };

  // Layout modifiers; each wraps one child.
  struct Padding {
    EdgeInsets insets{};
  };
  // Fixed sizes replace the child's size; minimums and maximums bound it, and a maximum lets
  // the frame grow to what it is offered (an infinite maximum fills the offer).
  struct Frame {
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> minWidth{};
    std::optional<double> maxWidth{};
    std::optional<double> minHeight{};
    std::optional<double> maxHeight{};
    Alignment alignment{};
  };
  // The child keeps its natural size along the flagged axes, whatever it is offered.
  struct FixedSize {
    bool horizontal = true;
    bool vertical = true;
  };
  // Second child drawn behind (background) or over (overlay) the first, offered its size.
  struct Background {
    Alignment alignment{};
  };
  struct Overlay {
    Alignment alignment{};
  };

  // Drawing effects; they never change the layout.
  // Layers are drawn behind the content in order. Without the content, the layers show only
  // outside the content's silhouette (a shadow meant to sit behind a separate card).
  struct ShadowEffect {
    std::vector<ShadowLayer> layers{};
    bool drawsContent = true;
  };
  struct OpacityEffect {
    AnimatedValue opacity{};
  };
  struct RotationEffect {
    AnimatedValue degrees{};  // clockwise on screen
    UnitPoint anchor{};
  };
  struct ScaleEffect {
    AnimatedValue factor{};
    UnitPoint anchor{};
  };
  struct OffsetEffect {
    AnimatedValue x{};
    AnimatedValue y{};  // positive is down
  };
  struct BlurEffect {
    AnimatedValue radius{};
  };
  struct ClipEffect {
    Shape shape{};
  };

  using Kind =
      std::variant<VStack, HStack, ZStack, Text, Picture, ShapeView, PathView, Spacer, ScrollView,
                   Padding, Frame, FixedSize, Background, Overlay, ShadowEffect, OpacityEffect,
                   RotationEffect, ScaleEffect, OffsetEffect, BlurEffect, ClipEffect>;

  View(Kind kind, std::vector<ViewPtr> children)
      : kind_(std::move(kind)), children_(std::move(children)) {}

  const Kind& kind() const { return kind_; }
  template <typename K>
  const K* as() const {
    return std::get_if<K>(&kind_);
  }
  const std::vector<ViewPtr>& children() const { return children_; }
  // The name tests and hosts find this node by in the laid-out tree; empty when untagged.
  const std::string& tag() const { return tag_; }

  // Names this node (not a new wrapper) and returns it.
  ViewPtr tagged(std::string tag);

  ViewPtr padding(double inset) { return padding(EdgeInsets::all(inset)); }
  ViewPtr padding(EdgeInsets insets);
  ViewPtr frame(double width, double height, Alignment alignment = {});
  ViewPtr frame(Frame frame);
  ViewPtr fixedSize(bool horizontal = true, bool vertical = true);
  ViewPtr background(ViewPtr behind, Alignment alignment = {});
  ViewPtr overlay(ViewPtr over, Alignment alignment = {});
  ViewPtr shadow(ShadowLayer layer) { return shadow(std::vector<ShadowLayer>{layer}); }
  ViewPtr shadow(std::vector<ShadowLayer> layers, bool drawsContent = true);
  ViewPtr opacity(AnimatedValue opacity);
  ViewPtr rotation(AnimatedValue degrees, UnitPoint anchor = UnitPoint::center());
  ViewPtr scale(AnimatedValue factor, UnitPoint anchor = UnitPoint::center());
  ViewPtr offset(AnimatedValue x, AnimatedValue y);
  ViewPtr blur(AnimatedValue radius);
  ViewPtr clip(Shape shape);

 private:
  ViewPtr wrap(Kind kind);

  Kind kind_;
  std::vector<ViewPtr> children_;
  std::string tag_;
};

ViewPtr vstack(HorizontalAlignment alignment, double spacing, std::vector<ViewPtr> children);
ViewPtr hstack(VerticalAlignment alignment, double spacing, std::vector<ViewPtr> children);
ViewPtr zstack(Alignment alignment, std::vector<ViewPtr> children);
ViewPtr text(std::string string, TextStyle style);
ViewPtr picture(Image image, Size pointSize, bool resizable = false);
ViewPtr shape(Shape shape, std::vector<Paint> fills, std::vector<Stroke> strokes = {});
ViewPtr pathShape(Path path, std::vector<Paint> fills, std::vector<Stroke> strokes = {});
ViewPtr spacer(double minLength = 0);
ViewPtr scrollView(ViewPtr content, double offset);

}  // namespace moxel
