// Numbers are written as their bytes and strings with their length first, so no two different
// trees can write the same signature.
#include "platform/sim/render/sim_layer_signature.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>

namespace moxel::sim {
namespace {

class SignatureWriter {
 public:
  SignatureWriter(std::string& out, Point origin, double t, std::vector<Image>& pictures)
      : out_(out), origin_(origin), t_(t), pictures_(pictures) {}

  template <typename T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void put(T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out_.append(bytes, sizeof value);
  }
  void put(const std::string& text) {
    put(text.size());
    out_.append(text);
  }
  void put(const Color& c) { put(c.red), put(c.green), put(c.blue), put(c.alpha); }
  void put(const UnitPoint& p) { put(p.x), put(p.y); }
  void put(const Alignment& a) { put(a.horizontal), put(a.vertical); }
  void put(const Shape& s) { put(s.kind), put(s.cornerRadius); }
  void put(const AnimatedValue& v) { put(v.valueAt(t_)); }
  template <typename T>
  void put(const std::optional<T>& value) {
    put(value.has_value());
    if (value) put(*value);
  }
  void put(const TextStyle& style) {
    put(style.font.family), put(style.font.weight), put(style.font.size);
    put(style.font.monospacedDigits), put(style.font.monospaced), put(style.font.obliqueness);
    put(style.color), put(style.lineLimit), put(style.lineSpacing), put(style.truncation);
    put(style.alignment), put(style.tracking);
  }
  void put(const Stroke& stroke) {
    put(stroke.paint), put(stroke.lineWidth), put(stroke.inset);
    put(stroke.join), put(stroke.cap), put(stroke.miterLimit);
  }
  void put(const Point& p) { put(p.x), put(p.y); }
  void put(const Paint& paint) {
    put(paint.index());
    if (const auto* color = std::get_if<Color>(&paint)) return put(*color);
    if (const auto* glass = std::get_if<Glass>(&paint)) {
      return put(glass->tint), put(glass->backdropRadius);
    }
    const auto& gradient = std::get<LinearGradient>(paint);
    put(gradient.start), put(gradient.end), put(gradient.stops.size());
    for (const auto& stop : gradient.stops) put(stop.color), put(stop.location);
  }
  void put(const Rect& r) {
    put(r.x - origin_.x), put(r.y - origin_.y), put(r.width), put(r.height);
  }

  void node(const LaidOutView& n) {
    const View& view = *n.view;
    put(view.kind().index());
    put(n.frame);
    std::visit([this](const auto& kind) { this->kind(kind); }, view.kind());
    put(n.children.size());
    for (const auto& child : n.children) node(child);
  }

 private:
  void kind(const View::VStack& k) { put(k.alignment), put(k.spacing); }
  void kind(const View::HStack& k) { put(k.alignment), put(k.spacing); }
  void kind(const View::ZStack& k) { put(k.alignment); }
  void kind(const View::Text& k) { put(k.string), put(k.style); }
  void kind(const View::Picture& k) {
    put(reinterpret_cast<std::uintptr_t>(k.image.pixels()));
    put(k.image.width()), put(k.image.height());
    put(k.pointSize.width), put(k.pointSize.height), put(k.resizable);
    if (!k.image.isNull()) pictures_.push_back(k.image);
  }
  void kind(const View::ShapeView& k) {
    put(k.shape);
    put(k.fills.size());
    for (const auto& fill : k.fills) put(fill);
    put(k.strokes.size());
    for (const auto& stroke : k.strokes) put(stroke);
  }
  void kind(const View::PathView& k) {
    put(k.path.elements().size());
    for (const auto& element : k.path.elements()) {
      put(element.kind), put(element.point), put(element.control), put(element.control2);
    }
    put(k.fills.size());
    for (const auto& fill : k.fills) put(fill);
    put(k.strokes.size());
    for (const auto& stroke : k.strokes) put(stroke);
  }
  void kind(const View::Spacer&) {}
  void kind(const View::ScrollView& k) { put(k.offset); }
  void kind(const View::Padding&) {}
  void kind(const View::Frame&) {}
  void kind(const View::FixedSize&) {}
  void kind(const View::Background&) {}
  void kind(const View::Overlay&) {}
  void kind(const View::ShadowEffect& k) {
    put(k.drawsContent), put(k.layers.size());
    for (const auto& layer : k.layers)
      put(layer.color), put(layer.radius), put(layer.x), put(layer.y);
  }
  void kind(const View::OpacityEffect& k) { put(k.opacity); }
  void kind(const View::RotationEffect& k) { put(k.degrees), put(k.anchor); }
  void kind(const View::ScaleEffect& k) { put(k.factor), put(k.anchor); }
  void kind(const View::OffsetEffect& k) { put(k.x), put(k.y); }
  void kind(const View::BlurEffect& k) { put(k.radius); }
  void kind(const View::ClipEffect& k) { put(k.shape); }

  std::string& out_;
  Point origin_;
  double t_;
  std::vector<Image>& pictures_;
};

}  // namespace

void appendLayerSignature(std::string& out, const LaidOutView& node, Point origin,
                          double nowSeconds, std::vector<Image>& pictures) {
  SignatureWriter(out, origin, nowSeconds, pictures).node(node);
}

}  // namespace moxel::sim
