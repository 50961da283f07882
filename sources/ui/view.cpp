// Building view trees: the constructors of each kind of node and the modifiers that wrap one.
#include "ui/view.h"

namespace moxel {

ViewPtr View::tagged(std::string tag) {
  tag_ = std::move(tag);
  return shared_from_this();
}

ViewPtr View::wrap(Kind kind) {
  return std::make_shared<View>(std::move(kind), std::vector<ViewPtr>{shared_from_this()});
}

ViewPtr View::padding(EdgeInsets insets) {
  return wrap(Padding{insets});
}

ViewPtr View::frame(double width, double height, Alignment alignment) {
  Frame fixed;
  fixed.width = width;
  fixed.height = height;
  fixed.alignment = alignment;
  return frame(fixed);
}

ViewPtr View::frame(Frame frame) {
  return wrap(frame);
}

ViewPtr View::fixedSize(bool horizontal, bool vertical) {
  return wrap(FixedSize{horizontal, vertical});
}

ViewPtr View::background(ViewPtr behind, Alignment alignment) {
  return std::make_shared<View>(Background{alignment},
                                std::vector<ViewPtr>{shared_from_this(), std::move(behind)});
}

ViewPtr View::overlay(ViewPtr over, Alignment alignment) {
  return std::make_shared<View>(Overlay{alignment},
                                std::vector<ViewPtr>{shared_from_this(), std::move(over)});
}

ViewPtr View::shadow(std::vector<ShadowLayer> layers, bool drawsContent) {
  return wrap(ShadowEffect{std::move(layers), drawsContent});
}

ViewPtr View::opacity(AnimatedValue opacity) {
  return wrap(OpacityEffect{std::move(opacity)});
}

ViewPtr View::rotation(AnimatedValue degrees, UnitPoint anchor) {
  return wrap(RotationEffect{std::move(degrees), anchor});
}

ViewPtr View::scale(AnimatedValue factor, UnitPoint anchor) {
  return wrap(ScaleEffect{std::move(factor), anchor});
}

ViewPtr View::offset(AnimatedValue x, AnimatedValue y) {
  return wrap(OffsetEffect{std::move(x), std::move(y)});
}

ViewPtr View::blur(AnimatedValue radius) {
  return wrap(BlurEffect{std::move(radius)});
}

ViewPtr View::clip(Shape shape) {
  return wrap(ClipEffect{shape});
}

ViewPtr vstack(HorizontalAlignment alignment, double spacing, std::vector<ViewPtr> children) {
  return std::make_shared<View>(View::VStack{alignment, spacing}, std::move(children));
}

ViewPtr hstack(VerticalAlignment alignment, double spacing, std::vector<ViewPtr> children) {
  return std::make_shared<View>(View::HStack{alignment, spacing}, std::move(children));
}

ViewPtr zstack(Alignment alignment, std::vector<ViewPtr> children) {
  return std::make_shared<View>(View::ZStack{alignment}, std::move(children));
}

ViewPtr text(std::string string, TextStyle style) {
  return std::make_shared<View>(View::Text{std::move(string), std::move(style)},
                                std::vector<ViewPtr>{});
}

ViewPtr picture(Image image, Size pointSize, bool resizable) {
  return std::make_shared<View>(View::Picture{std::move(image), pointSize, resizable},
                                std::vector<ViewPtr>{});
}

ViewPtr shape(Shape shape, std::vector<Paint> fills, std::vector<Stroke> strokes) {
  return std::make_shared<View>(View::ShapeView{shape, std::move(fills), std::move(strokes)},
                                std::vector<ViewPtr>{});
}

ViewPtr pathShape(Path path, std::vector<Paint> fills, std::vector<Stroke> strokes) {
  return std::make_shared<View>(
      View::PathView{std::move(path), std::move(fills), std::move(strokes)},
      std::vector<ViewPtr>{});
}

ViewPtr spacer(double minLength) {
  return std::make_shared<View>(View::Spacer{minLength}, std::vector<ViewPtr>{});
}

ViewPtr scrollView(ViewPtr content, double offset) {
  return std::make_shared<View>(View::ScrollView{offset}, std::vector<ViewPtr>{std::move(content)});
}

}  // namespace moxel
