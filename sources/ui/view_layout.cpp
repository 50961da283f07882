// The layout pass. Sizes are asked for many times over (a stack probes each child for how
// flexible it is before handing out room), so every answer is remembered for the pass.
#include "ui/view_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace moxel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// What a shape takes when offered nothing in particular, as on the platform.
constexpr double kShapeNaturalLength = 10;

// A size offered to a view; an absent axis asks for the view's natural length there.
struct Proposal {
  std::optional<double> width;
  std::optional<double> height;
};

enum class Axis { horizontal, vertical };

double along(Axis axis, Size size) {
  return axis == Axis::horizontal ? size.width : size.height;
}
double across(Axis axis, Size size) {
  return axis == Axis::horizontal ? size.height : size.width;
}
std::optional<double> along(Axis axis, Proposal p) {
  return axis == Axis::horizontal ? p.width : p.height;
}
std::optional<double> across(Axis axis, Proposal p) {
  return axis == Axis::horizontal ? p.height : p.width;
}
Proposal make(Axis axis, std::optional<double> alongLength, std::optional<double> acrossLength) {
  return axis == Axis::horizontal ? Proposal{alongLength, acrossLength}
                                  : Proposal{acrossLength, alongLength};
}

std::optional<double> shrink(std::optional<double> length, double by) {
  if (!length) return std::nullopt;
  return std::max(0.0, *length - by);
}

double alignedOffset(HorizontalAlignment alignment, double room, double length) {
  switch (alignment) {
    case HorizontalAlignment::leading:
      return 0;
    case HorizontalAlignment::center:
      return (room - length) / 2;
    case HorizontalAlignment::trailing:
      return room - length;
  }
  return 0;
}

double alignedOffset(VerticalAlignment alignment, double room, double length) {
  switch (alignment) {
    case VerticalAlignment::top:
      return 0;
    case VerticalAlignment::center:
      return (room - length) / 2;
    case VerticalAlignment::bottom:
      return room - length;
  }
  return 0;
}

Point aligned(Alignment alignment, Rect room, Size size) {
  return {room.x + alignedOffset(alignment.horizontal, room.width, size.width),
          room.y + alignedOffset(alignment.vertical, room.height, size.height)};
}

// A frame's length on one axis: fixed, or the child's bounded by the minimum and maximum,
// where a maximum lets the frame grow to the offer.
double frameLength(std::optional<double> fixed, std::optional<double> minimum,
                   std::optional<double> maximum, std::optional<double> offered, double child) {
  if (fixed) return *fixed;
  double length = child;
  if (minimum) length = std::max(*minimum, std::min(length, offered.value_or(length)));
  if (maximum) length = std::min(*maximum, std::max(length, offered.value_or(length)));
  return length;
}

std::optional<double> frameOffer(std::optional<double> fixed, std::optional<double> minimum,
                                 std::optional<double> maximum, std::optional<double> offered) {
  if (fixed) return fixed;
  if (!offered) return std::nullopt;
  double length = *offered;
  if (maximum) length = std::min(length, *maximum);
  if (minimum) length = std::max(length, *minimum);
  return length;
}

class LayoutPass {
 public:
  explicit LayoutPass(TextMeasurer& measurer) : measurer_(measurer) {}

  Size size(const View& view, Proposal proposal) {
    const Key key{&view, encode(proposal.width), encode(proposal.height)};
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    const Size answer = computeSize(view, proposal);
    memo_.emplace(key, answer);
    return answer;
  }

  LaidOutView place(const ViewPtr& view, Point origin, Proposal proposal, Point shift) {
    LaidOutView node;
    node.view = view;
    node.frame = {origin.x, origin.y, 0, 0};
    const Size own = size(*view, proposal);
    node.frame.width = own.width;
    node.frame.height = own.height;
    if (const auto* offset = view->as<View::OffsetEffect>()) {
      shift.x += offset->x.finalValue();
      shift.y += offset->y.finalValue();
    }
    node.restingFrame = {origin.x + shift.x, origin.y + shift.y, own.width, own.height};
    placeChildren(*view, node, proposal, shift);
    return node;
  }

 private:
  struct Key {
    const View* view;
    double width;
    double height;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::size_t seed = std::hash<const View*>()(key.view);
      seed ^= std::hash<double>()(key.width) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
      seed ^= std::hash<double>()(key.height) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
      return seed;
    }
  };
  // Offers are never negative, so -1 stands for an open axis.
  static double encode(std::optional<double> length) { return length ? *length : -1; }

  // A spacer directly in a stack stretches along the stack's axis only.
  Size childSize(const View& child, Proposal proposal, std::optional<Axis> stackAxis) {
    if (const auto* gap = child.as<View::Spacer>(); gap && stackAxis) {
      const double length = std::max(gap->minLength, along(*stackAxis, proposal).value_or(0));
      return *stackAxis == Axis::horizontal ? Size{length, 0} : Size{0, length};
    }
    return size(child, proposal);
  }

  // What a stack offers each child. With room along its axis, spacers are set aside at their
  // minimum first; the other children are served least flexible first, each offered an even
  // share of what is still left; spacers share what remains after them. So a text beside a
  // spacer takes the room it needs instead of wrapping at half the width.
  std::vector<Proposal> stackOffers(const View& stack, Axis axis, double spacing,
                                    Proposal proposal) {
    const auto& children = stack.children();
    const std::size_t count = children.size();
    const auto breadth = across(axis, proposal);
    std::vector<Proposal> offers(count, make(axis, std::nullopt, breadth));
    const auto offered = along(axis, proposal);
    if (!offered || count == 0) return offers;
    if (std::isinf(*offered)) {
      for (auto& offer : offers) offer = make(axis, kInfinity, breadth);
      return offers;
    }
    double remaining = std::max(0.0, *offered - spacing * double(count - 1));
    std::vector<std::size_t> views, gaps;
    std::vector<double> flexibility(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (const auto* gap = children[i]->as<View::Spacer>()) {
        gaps.push_back(i);
        remaining = std::max(0.0, remaining - gap->minLength);
        continue;
      }
      views.push_back(i);
      const double most = along(axis, size(*children[i], make(axis, kInfinity, breadth)));
      const double least = along(axis, size(*children[i], make(axis, 0.0, breadth)));
      flexibility[i] = most - least;
    }
    std::stable_sort(views.begin(), views.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
    std::size_t left = views.size();
    for (const std::size_t i : views) {
      offers[i] = make(axis, remaining / double(left), breadth);
      remaining = std::max(0.0, remaining - along(axis, size(*children[i], offers[i])));
      --left;
    }
    for (const std::size_t i : gaps) {
      offers[i] =
          make(axis, children[i]->as<View::Spacer>()->minLength + remaining / double(gaps.size()),
               breadth);
    }
    return offers;
  }

  Size stackSize(const View& stack, Axis axis, double spacing, Proposal proposal) {
    const auto& children = stack.children();
    if (children.empty()) return {};
    const auto offers = stackOffers(stack, axis, spacing, proposal);
    double length = spacing * double(children.size() - 1);
    double breadth = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Size child = childSize(*children[i], offers[i], axis);
      length += along(axis, child);
      breadth = std::max(breadth, across(axis, child));
    }
    return axis == Axis::horizontal ? Size{length, breadth} : Size{breadth, length};
  }

  Size computeSize(const View& view, Proposal proposal) {
    return std::visit(
        [&](const auto& kind) -> Size {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, View::VStack>) {
            return stackSize(view, Axis::vertical, kind.spacing, proposal);
          } else if constexpr (std::is_same_v<K, View::HStack>) {
            return stackSize(view, Axis::horizontal, kind.spacing, proposal);
          } else if constexpr (std::is_same_v<K, View::ZStack>) {
            Size largest{};
            for (const auto& child : view.children()) {
              const Size s = size(*child, proposal);
              largest.width = std::max(largest.width, s.width);
              largest.height = std::max(largest.height, s.height);
            }
            return largest;
          } else if constexpr (std::is_same_v<K, View::Text>) {
            std::optional<double> maxWidth = proposal.width;
            if (maxWidth && std::isinf(*maxWidth)) maxWidth.reset();
            return measurer_.measure(kind.string, kind.style, maxWidth);
          } else if constexpr (std::is_same_v<K, View::Picture>) {
            return pictureSize(kind, proposal);
          } else if constexpr (std::is_same_v<K, View::ShapeView> ||
                               std::is_same_v<K, View::PathView>) {
            return {proposal.width.value_or(kShapeNaturalLength),
                    proposal.height.value_or(kShapeNaturalLength)};
          } else if constexpr (std::is_same_v<K, View::Spacer>) {
            return {std::max(kind.minLength, proposal.width.value_or(0)),
                    std::max(kind.minLength, proposal.height.value_or(0))};
          } else if constexpr (std::is_same_v<K, View::ScrollView>) {
            std::optional<double> width = proposal.width, height = proposal.height;
            if (width && std::isinf(*width)) width.reset();
            if (height && std::isinf(*height)) height.reset();
            if (width && height) return {*width, *height};
            const Size child = size(*view.children().front(), {width, std::nullopt});
            return {width.value_or(child.width), height.value_or(child.height)};
          } else if constexpr (std::is_same_v<K, View::Padding>) {
            const EdgeInsets& in = kind.insets;
            const Size child =
                size(*view.children().front(), {shrink(proposal.width, in.leading + in.trailing),
                                                shrink(proposal.height, in.top + in.bottom)});
            return {child.width + in.leading + in.trailing, child.height + in.top + in.bottom};
          } else if constexpr (std::is_same_v<K, View::Frame>) {
            const Size child = size(*view.children().front(), frameChildOffer(kind, proposal));
            return {
                frameLength(kind.width, kind.minWidth, kind.maxWidth, proposal.width, child.width),
                frameLength(kind.height, kind.minHeight, kind.maxHeight, proposal.height,
                            child.height)};
          } else if constexpr (std::is_same_v<K, View::FixedSize>) {
            return size(*view.children().front(), fixedOffer(kind, proposal));
          } else {
            // Background and overlay take their content's size; effects change no layout.
            return size(*view.children().front(), proposal);
          }
        },
        view.kind());
  }

  static Size pictureSize(const View::Picture& picture, Proposal proposal) {
    const Size natural = picture.pointSize;
    if (!picture.resizable || !(natural.width > 0) || !(natural.height > 0)) return natural;
    std::optional<double> scale;
    if (proposal.width && std::isfinite(*proposal.width)) scale = *proposal.width / natural.width;
    if (proposal.height && std::isfinite(*proposal.height)) {
      const double byHeight = *proposal.height / natural.height;
      scale = scale ? std::min(*scale, byHeight) : byHeight;
    }
    const double factor = scale.value_or(1);
    return {natural.width * factor, natural.height * factor};
  }

  static Proposal frameChildOffer(const View::Frame& frame, Proposal proposal) {
    return {frameOffer(frame.width, frame.minWidth, frame.maxWidth, proposal.width),
            frameOffer(frame.height, frame.minHeight, frame.maxHeight, proposal.height)};
  }

  static Proposal fixedOffer(const View::FixedSize& fixed, Proposal proposal) {
    return {fixed.horizontal ? std::nullopt : proposal.width,
            fixed.vertical ? std::nullopt : proposal.height};
  }

  void placeStack(const View& view, LaidOutView& node, Axis axis, double spacing, Proposal proposal,
                  Point shift, HorizontalAlignment hAlign, VerticalAlignment vAlign) {
    const auto offers = stackOffers(view, axis, spacing, proposal);
    double cursor = axis == Axis::horizontal ? node.frame.x : node.frame.y;
    for (std::size_t i = 0; i < view.children().size(); ++i) {
      const ViewPtr& child = view.children()[i];
      const Size s = childSize(*child, offers[i], axis);
      Point origin;
      if (axis == Axis::horizontal) {
        origin = {cursor, node.frame.y + alignedOffset(vAlign, node.frame.height, s.height)};
      } else {
        origin = {node.frame.x + alignedOffset(hAlign, node.frame.width, s.width), cursor};
      }
      if (child->as<View::Spacer>()) {
        LaidOutView gap;
        gap.view = child;
        gap.frame = {origin.x, origin.y, s.width, s.height};
        gap.restingFrame = {origin.x + shift.x, origin.y + shift.y, s.width, s.height};
        node.children.push_back(std::move(gap));
      } else {
        node.children.push_back(place(child, origin, offers[i], shift));
      }
      cursor += along(axis, s) + spacing;
    }
  }

  void placeChildren(const View& view, LaidOutView& node, Proposal proposal, Point shift) {
    const auto& children = view.children();
    if (children.empty()) return;
    const Rect box = node.frame;
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, View::VStack>) {
            placeStack(view, node, Axis::vertical, kind.spacing, proposal, shift, kind.alignment,
                       VerticalAlignment::top);
          } else if constexpr (std::is_same_v<K, View::HStack>) {
            placeStack(view, node, Axis::horizontal, kind.spacing, proposal, shift,
                       HorizontalAlignment::leading, kind.alignment);
          } else if constexpr (std::is_same_v<K, View::ZStack>) {
            for (const auto& child : children) {
              node.children.push_back(place(
                  child, aligned(kind.alignment, box, size(*child, proposal)), proposal, shift));
            }
          } else if constexpr (std::is_same_v<K, View::ScrollView>) {
            const Proposal inner{box.width, std::nullopt};
            const double content = size(*children.front(), inner).height;
            const double offset = std::clamp(kind.offset, 0.0, std::max(0.0, content - box.height));
            node.children.push_back(place(children.front(), {box.x, box.y - offset}, inner, shift));
          } else if constexpr (std::is_same_v<K, View::Padding>) {
            const EdgeInsets& in = kind.insets;
            const Proposal inner{shrink(proposal.width, in.leading + in.trailing),
                                 shrink(proposal.height, in.top + in.bottom)};
            node.children.push_back(
                place(children.front(), {box.x + in.leading, box.y + in.top}, inner, shift));
          } else if constexpr (std::is_same_v<K, View::Frame>) {
            const Proposal inner = frameChildOffer(kind, proposal);
            const Size s = size(*children.front(), inner);
            node.children.push_back(
                place(children.front(), aligned(kind.alignment, box, s), inner, shift));
          } else if constexpr (std::is_same_v<K, View::FixedSize>) {
            const Proposal inner = fixedOffer(kind, proposal);
            node.children.push_back(place(children.front(), box.origin(), inner, shift));
          } else if constexpr (std::is_same_v<K, View::Background> ||
                               std::is_same_v<K, View::Overlay>) {
            node.children.push_back(place(children.front(), box.origin(), proposal, shift));
            const Proposal inner{box.width, box.height};
            const Size s = size(*children[1], inner);
            node.children.push_back(
                place(children[1], aligned(kind.alignment, box, s), inner, shift));
          } else {
            for (const auto& child : children) {
              node.children.push_back(place(child, box.origin(), proposal, shift));
            }
          }
        },
        view.kind());
  }

  TextMeasurer& measurer_;
  std::unordered_map<Key, Size, KeyHash> memo_;
};

void collect(const LaidOutView& node, std::string_view tag,
             std::vector<const LaidOutView*>& found) {
  if (node.tag() == tag) found.push_back(&node);
  for (const auto& child : node.children) collect(child, tag, found);
}

}  // namespace

const LaidOutView* LaidOutView::find(std::string_view tag) const {
  if (this->tag() == tag) return this;
  for (const auto& child : children) {
    if (const auto* found = child.find(tag)) return found;
  }
  return nullptr;
}

std::vector<const LaidOutView*> LaidOutView::findAll(std::string_view tag) const {
  std::vector<const LaidOutView*> found;
  collect(*this, tag, found);
  return found;
}

double scrollRange(const LaidOutView& scroll) {
  if (!scroll.view || !scroll.view->as<View::ScrollView>() || scroll.children.empty()) return 0;
  return std::max(0.0, scroll.children.front().frame.height - scroll.frame.height);
}

LaidOutView layoutView(const ViewPtr& root, Size windowSize, TextMeasurer& measurer) {
  LayoutPass pass(measurer);
  const Proposal offer{windowSize.width, windowSize.height};
  const Size size = pass.size(*root, offer);
  const Point origin{(windowSize.width - size.width) / 2, (windowSize.height - size.height) / 2};
  return pass.place(root, origin, offer, {});
}

Size fittingSize(const ViewPtr& root, TextMeasurer& measurer) {
  LayoutPass pass(measurer);
  return pass.size(*root, {});
}

}  // namespace moxel
