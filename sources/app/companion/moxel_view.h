// The companion as it is drawn: the held cards as a small tilted stack of glass cards and the
// current hint as one line under them, built afresh from the companion's state whenever it
// changes. The state decides every timing of cards and hints; the view only turns each change
// into motion, remembering between rebuilds what is moving and what is on its way out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/companion/moxel_state.h"
#include "core/geometry.h"
#include "kit/held_screenshot.h"
#include "ui/view.h"
#include "ui/view_animation.h"

namespace moxel {

// The play symbol and, when known, the running time on a card that carries a recording.
class MovieBadge {
 public:
  explicit MovieBadge(std::optional<double> duration) : duration_(duration) {}

  // "m:ss" of the seconds rounded to the nearest whole second, halves away from zero. Minutes
  // grow past 59 ("75:00"). A negative or not finite duration reads as "0:00".
  static std::string label(double seconds);

  static constexpr std::string_view kTag = "MovieBadge";
  static constexpr std::string_view kLabelTag = "MovieBadge.label";
  ViewPtr body() const;

 private:
  std::optional<double> duration_;
};

// The sideways shake of the top card when a drop is refused: as its phase runs from n to n + 1
// the card swings three times, less each time, and rests where it started.
struct Wobble {
  double phase = 0;

  // Points to the right.
  static double displacement(double phase);
};

// What the companion view remembers between rebuilds: the animated values, and the cards and
// the hint that have left the state but are still fading out. The panel keeps one for the life
// of its view.
class MoxelViewMemory {
 public:
  ViewAnimator& animator() { return animator_; }
  // Whether anything drawn is still moving, so that another frame is needed.
  bool isAnimating(double nowSeconds) const { return animator_.isAnimating(nowSeconds); }

 private:
  friend class MoxelView;

  // One card as it was last drawn.
  struct DrawnCard {
    HeldScreenshot card;
    int depth = 0;
    bool isTop = false;
    double tiltDegrees = 0;
    std::optional<LeaveStyle> style;
  };

  ViewAnimator animator_;
  std::vector<DrawnCard> shown_;
  std::vector<DrawnCard> departing_;
  std::optional<std::string> hintShown_;
  std::optional<std::string> hintDeparting_;
  std::optional<int> rejectTick_;
};

class MoxelView {
 public:
  // The panel is exactly this large, and the cards begin this far in from its top-left corner.
  static constexpr Size kSize{200, 170};
  static constexpr double kPadding = 18;
  // At most this many of the highest cards are drawn.
  static constexpr std::size_t kShownCards = 4;
  // The largest card picture, at depth 0.
  static constexpr Size kCardSize{112, 84};

  // Tags of the laid-out tree. Each drawn card is one node tagged `kCardTag` (bottom first),
  // a card on its way out of the stack one tagged `kDepartingCardTag`.
  static constexpr std::string_view kTag = "MoxelView";
  static constexpr std::string_view kCardTag = "card";
  static constexpr std::string_view kDepartingCardTag = "departingCard";
  static constexpr std::string_view kPictureTag = "card.picture";
  static constexpr std::string_view kTiltTag = "card.tilt";
  static constexpr std::string_view kShadowTag = "card.shadow";
  static constexpr std::string_view kLeaveTag = "card.leave";
  static constexpr std::string_view kHintTag = "hint";

  // `state` must outlive the view.
  explicit MoxelView(const MoxelState& state) : state_(state) {}

  // The tree for the state as it is now, animating from what `memory` last showed.
  ViewPtr body(MoxelViewMemory& memory, double nowSeconds) const;
  // The tree once every motion that the state as it is now starts has come to rest, shown even
  // while the companion hides; `memory` is left as it was. What its cards' layers will be, to
  // draw them ahead of the frames. Answers the time at which it rests in `restSeconds`.
  ViewPtr atRest(const MoxelViewMemory& memory, double nowSeconds, double& restSeconds) const;

 private:
  const MoxelState& state_;
};

}  // namespace moxel
