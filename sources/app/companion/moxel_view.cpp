// Building the companion's view tree. Every animated property is keyed by the card's id, so a
// card keeps its motion when others come and go; a card that drops out of the drawn stack (let
// go all at once, or pushed below the four highest) stays in the tree, fading and shrinking
// toward its top-left corner, until that transition is over.
#include "app/companion/moxel_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "kit/ui/theme.h"

namespace moxel {
namespace {

// Cards moving to new places, arriving and leaving.
Animation stackSpring() {
  return Animation::spring(0.22, 0.72);
}
constexpr double kHintFadeSeconds = 0.18;
constexpr double kHideSeconds = 0.15;
constexpr double kWobbleSeconds = 0.42;
constexpr double kEnteringScale = 0.45;
constexpr double kCornerRadius = 8;
constexpr double kStackSpacing = 7;
// Each card below the top sits this much to the right and up, and this much smaller.
constexpr double kDepthShiftX = 3;
constexpr double kDepthShiftY = 4;
constexpr double kDepthShrink = 0.05;

// How a card looks in each leave style, and how long the change into that style takes.
struct LeaveLook {
  double scale = 1;
  UnitPoint anchor = UnitPoint::center();
  double blur = 0;
  double opacity = 1;
  double seconds = 0.26;
};

LeaveLook leaveLook(std::optional<LeaveStyle> style) {
  if (style == LeaveStyle::dissolve) return {0.72, UnitPoint::center(), 7, 0, 0.22};
  if (style == LeaveStyle::drop) return {0.35, UnitPoint::topLeading(), 0, 0, 0.26};
  return {};
}

AnimatedValue withEffect(AnimatedValue value, std::function<double(double)> effect) {
  value.effect = std::move(effect);
  return value;
}

}  // namespace

std::string MovieBadge::label(double seconds) {
  // Clamped far beyond any recording, so the conversion below is always defined.
  const double rounded = std::isfinite(seconds) ? std::clamp(std::round(seconds), 0.0, 1e15) : 0;
  const auto total = static_cast<long long>(rounded);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

ViewPtr MovieBadge::body() const {
  TextStyle play;
  play.font = Font{"", FontWeight::bold, 6.5};
  play.color = Color::white();
  std::vector<ViewPtr> parts{text("\u25B6", play)};
  if (duration_) {
    TextStyle time;
    time.font = Theme::font(9, FontWeight::semibold);
    time.font.monospacedDigits = true;
    time.color = Color::white();
    parts.push_back(text(label(*duration_), time)->tagged(std::string(kLabelTag)));
  }
  return hstack(VerticalAlignment::center, 3, std::move(parts))
      ->padding(EdgeInsets{2.5, 5, 2.5, 5})
      ->background(shape(Shape::capsule(), {Color::black(0.55)}))
      ->padding(5)
      ->tagged(std::string(kTag));
}

double Wobble::displacement(double phase) {
  if (!std::isfinite(phase)) return 0;
  const double p = phase - std::floor(phase);
  return std::sin(6 * std::numbers::pi * p) * 7 * (1 - p);
}

namespace {

// One card's sheet: its picture with the movie badge, on glass, rimmed, with its shadow and
// the look of its leave style. The sheet with its shadow is drawn at the tilt it comes to rest
// at, so it is rasterized once per size and tilt; while the tilt moves (a lone card leaning
// over as a second arrives) the finished sheet is turned by what is left of the way.
ViewPtr sheet(ViewAnimator& animator, double now, const HeldScreenshot& card, int depth, bool isTop,
              double tiltDegrees, std::optional<LeaveStyle> style) {
  const std::string id = card.id().string();
  const double sizeFactor = 1 - kDepthShrink * depth;
  const AnimatedValue tilt = tiltDegrees;
  const AnimatedValue tiltToGo =
      withEffect(animator.value(id + ".tilt", tiltDegrees, now, stackSpring()),
                 [tiltDegrees](double v) { return v - tiltDegrees; });

  View::Frame box;
  box.maxWidth = MoxelView::kCardSize.width * sizeFactor;
  box.maxHeight = MoxelView::kCardSize.height * sizeFactor;
  ViewPtr content = picture(card.image(), card.pointSize(), /*resizable=*/true)
                        ->frame(box)
                        ->tagged(std::string(MoxelView::kPictureTag));
  if (card.isMovie()) {
    content = content->overlay(MovieBadge(card.duration()).body(), Alignment::bottomLeading());
  }
  const Shape rounded = Shape::roundedRectangle(kCornerRadius);
  const auto rotated = [&](std::vector<Paint> fills, std::vector<Stroke> strokes) {
    return shape(rounded, std::move(fills), std::move(strokes))->rotation(tilt);
  };
  content = content->clip(rounded)
                ->rotation(tilt)
                ->tagged(std::string(MoxelView::kTiltTag))
                ->background(rotated({Glass{Color::white(0.15)}}, {}))
                ->overlay(rotated({}, {Stroke{Theme::hairlineStrong, 1, 0}}))
                ->overlay(rotated({}, {Stroke{Theme::rim(), 1, 0.5}}));
  content = glassShadow(content, isTop ? 1 : 0.6)
                ->tagged(std::string(MoxelView::kShadowTag))
                ->rotation(tiltToGo);

  const LeaveLook look = leaveLook(style);
  const Animation leave = Animation::easeIn(look.seconds);
  return content->scale(animator.value(id + ".leaveScale", look.scale, now, leave), look.anchor)
      ->blur(animator.value(id + ".leaveBlur", look.blur, now, leave))
      ->opacity(animator.value(id + ".leaveOpacity", look.opacity, now, leave))
      ->tagged(std::string(MoxelView::kLeaveTag));
}

}  // namespace

ViewPtr MoxelView::body(MoxelViewMemory& memory, double now) const {
  ViewAnimator& animator = memory.animator_;
  const auto& pile = state_.pile();
  const auto& cards = pile.cards();
  const bool rejectTickChanged = memory.rejectTick_ && *memory.rejectTick_ != state_.rejectTick();

  // The cards drawn now, bottom first.
  std::vector<MoxelViewMemory::DrawnCard> shown;
  const std::size_t first = cards.size() > kShownCards ? cards.size() - kShownCards : 0;
  const std::size_t count = cards.size() - first;
  for (std::size_t i = first; i < cards.size(); ++i) {
    const HeldScreenshot& card = cards[i];
    const int depth = int(count - 1 - (i - first));
    // A lone card stands straight; from the second card on, every card shows its lean.
    const double tilt = cards.size() < 2 ? 0 : card.tilt();
    shown.push_back({card, depth, card.id() == cards.back().id(), tilt, pile.style(card.id())});
  }
  const auto isShown = [&](const Uuid& id) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const auto& drawn) { return drawn.card.id() == id; });
  };
  // Cards that were drawn last time and are not now begin to leave; cards that come back stop.
  std::erase_if(memory.departing_, [&](const auto& drawn) { return isShown(drawn.card.id()); });
  for (auto& previous : memory.shown_) {
    if (!isShown(previous.card.id())) memory.departing_.push_back(std::move(previous));
  }
  memory.shown_ = shown;

  std::vector<ViewPtr> entries;
  const auto entry = [&](const MoxelViewMemory::DrawnCard& drawn, double presenceTarget,
                         std::string_view tag) -> std::optional<ViewPtr> {
    const std::string id = drawn.card.id().string();
    const AnimatedValue presence =
        animator.value(id + ".presence", presenceTarget, now, stackSpring(), 0.0);
    if (presenceTarget == 0 && !presence.isAnimating(now)) return std::nullopt;
    const double sizeFactor = 1 - kDepthShrink * drawn.depth;
    // The sheet is laid out at its new size at once; a scale makes up the difference while
    // the size settles, since a layout size cannot move.
    const AnimatedValue size =
        withEffect(animator.value(id + ".size", sizeFactor, now, stackSpring()),
                   [sizeFactor](double v) { return v / sizeFactor; });
    const double phaseTarget = drawn.isTop ? double(state_.rejectTick()) : 0;
    const AnimatedValue wobble =
        withEffect(animator.value(id + ".wobble", phaseTarget, now,
                                  rejectTickChanged && drawn.isTop
                                      ? std::optional(Animation::easeInOut(kWobbleSeconds))
                                      : std::nullopt),
                   Wobble::displacement);
    return sheet(animator, now, drawn.card, drawn.depth, drawn.isTop, drawn.tiltDegrees,
                 drawn.style)
        ->scale(size, UnitPoint::topLeading())
        ->scale(withEffect(presence,
                           [](double v) { return kEnteringScale + (1 - kEnteringScale) * v; }),
                UnitPoint::topLeading())
        ->opacity(presence)
        ->offset(wobble, 0)
        ->offset(animator.value(id + ".x", kDepthShiftX * drawn.depth, now, stackSpring()),
                 animator.value(id + ".y", -kDepthShiftY * drawn.depth, now, stackSpring()))
        ->tagged(std::string(tag));
  };
  std::vector<MoxelViewMemory::DrawnCard> stillDeparting;
  for (auto& drawn : memory.departing_) {
    if (auto view = entry(drawn, 0, kDepartingCardTag)) {
      entries.push_back(std::move(*view));
      stillDeparting.push_back(std::move(drawn));
    }
  }
  memory.departing_ = std::move(stillDeparting);
  for (const auto& drawn : shown) entries.push_back(*entry(drawn, 1, kCardTag));

  // The hint shows only while cards are held, or when it is a notice; when it goes it fades
  // out as it read last.
  const bool hintVisible = (!cards.empty() || state_.hintIsNotice()) && state_.hint().has_value();
  std::optional<std::string> hintText;
  const Animation hintFade = Animation::easeOut(kHintFadeSeconds);
  if (hintVisible) {
    memory.hintShown_ = state_.hint();
    memory.hintDeparting_.reset();
    hintText = state_.hint();
  } else if (memory.hintShown_) {
    memory.hintDeparting_ = std::move(memory.hintShown_);
    memory.hintShown_.reset();
  }
  std::optional<AnimatedValue> hintPresence;
  if (hintVisible) {
    hintPresence = animator.value("hint.presence", 1, now, hintFade, 0.0);
  } else if (memory.hintDeparting_) {
    hintPresence = animator.value("hint.presence", 0, now, hintFade);
    if (hintPresence->isAnimating(now)) {
      hintText = memory.hintDeparting_;
    } else {
      memory.hintDeparting_.reset();
    }
  }

  std::vector<ViewPtr> stack;
  if (!entries.empty()) stack.push_back(zstack(Alignment::topLeading(), std::move(entries)));
  if (hintText) {
    TextStyle style;
    style.font = Theme::font(11, FontWeight::medium);
    style.color = Theme::muted;
    style.lineLimit = 1;
    // Never cut or wrapped: what reaches past the panel's edge is cut off by the panel.
    stack.push_back(text(*hintText, style)
                        ->tagged(std::string(kHintTag))
                        ->fixedSize()
                        ->shadow(ShadowLayer{Color::white(0.9), 2, 0, 0})
                        ->padding(EdgeInsets{0, 2, 0, 0})
                        ->opacity(*hintPresence));
  }
  std::vector<ViewPtr> content;
  if (!stack.empty()) {
    content.push_back(vstack(HorizontalAlignment::leading, kStackSpacing, std::move(stack)));
  }

  memory.rejectTick_ = state_.rejectTick();
  const AnimatedValue shownOpacity = animator.value("hidden", state_.hiddenForCapture() ? 0 : 1,
                                                    now, Animation::easeInOut(kHideSeconds));
  animator.sweep();
  return zstack(Alignment::topLeading(), std::move(content))
      ->padding(kPadding)
      ->frame(kSize.width, kSize.height, Alignment::topLeading())
      ->opacity(shownOpacity)
      ->tagged(std::string(kTag));
}

ViewPtr MoxelView::atRest(const MoxelViewMemory& memory, double now, double& restSeconds) const {
  // Every motion of the companion is over well within this.
  constexpr double kSettleSeconds = 60;
  MoxelViewMemory copy = memory;
  body(copy, now);
  restSeconds = now + kSettleSeconds;
  const ViewPtr rest = body(copy, restSeconds);
  // The outermost node fades the whole companion while it hides; what it holds is the same.
  return rest->as<View::OpacityEffect>() && rest->children().size() == 1 ? rest->children().front()
                                                                         : rest;
}

}  // namespace moxel
