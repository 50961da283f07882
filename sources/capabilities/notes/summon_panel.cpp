// The pill is redrawn on every frame of its grow and shrink animations and left alone between
// them, so a held ⌥ costs a moved window per tick and nothing more.
#include "capabilities/notes/summon_panel.h"

#include <algorithm>

#include "kit/ui/card_shadow.h"
#include "kit/ui/theme.h"

namespace moxel {

namespace {

constexpr double kSpringResponseSeconds = 0.24;
constexpr double kSpringDamping = 0.7;
constexpr double kGlassTintOpacity = 0.24;
constexpr double kShadowLift = 0.55;
constexpr double kRimOpacity = 0.9;

double between(double from, double to, double t) {
  return from + (to - from) * t;
}

}  // namespace

ViewPtr summonView(double grown) {
  const double width =
      between(SummonPanel::kHiddenSize.width, SummonPanel::kVisibleSize.width, grown);
  const double height =
      between(SummonPanel::kHiddenSize.height, SummonPanel::kVisibleSize.height, grown);
  const Shape outline = Shape::roundedRectangle(
      between(SummonPanel::kHiddenRadius, SummonPanel::kVisibleRadius, grown));
  ViewPtr pill = shape(
      outline, {Theme::plate(), Glass{Color::white(kGlassTintOpacity)}},
      {Stroke{Theme::hairlineStrong, 1, 0.5}, Stroke{Theme::rim().opacity(kRimOpacity), 1, 1.0}});
  ViewPtr card = pill->background(CardShadow{outline, kShadowLift}.body())
                     ->frame(width, height)
                     ->opacity(std::clamp(grown, 0.0, 1.0));
  return card->frame(SummonPanel::kPanelSize.width, SummonPanel::kPanelSize.height)
      ->tagged("summon pill");
}

SummonPanel::SummonPanel(Panels& panels, Scheduler& scheduler, const Clock& clock,
                         const Environment& environment)
    : scheduler_(scheduler), clock_(clock), self_(std::make_shared<SummonPanel*>(this)) {
  PanelConfiguration configuration;
  configuration.frame = {0, 0, kPanelSize.width, kPanelSize.height};
  configuration.level = window_layer::statusBar;
  configuration.nonActivating = true;
  // Kept out of captures unless someone asks to see it in them.
  configuration.sharingType = environment.variable("MOXEL_CAPTURABLE") == "1"
                                  ? WindowSharingType::readOnly
                                  : WindowSharingType::none;
  configuration.ignoresMouseEvents = true;
  panel_ = panels.makePanel(configuration);
  drawFrame();
}

SummonPanel::~SummonPanel() {
  *self_ = nullptr;
}

void SummonPanel::show(Point point) {
  panel_->setFrameOrigin({point.x - kPanelSize.width / 2, point.y - kPanelSize.height / 2});
  if (model_.visible) return;
  panel_->orderFrontRegardless();
  model_.visible = true;
  animateTo(1, Animation::spring(kSpringResponseSeconds, kSpringDamping));
}

void SummonPanel::hide(bool animated) {
  if (!model_.visible) return;
  model_.visible = false;
  if (!animated) {
    frameTimer_.cancel();
    grown_ = AnimatedValue(0);
    drawFrame();
    panel_->orderOut();
    return;
  }
  animateTo(0, Animation::easeOut(kHideSeconds));
  scheduler_.mainQueue().asyncAfter(kOrderOutDelaySeconds, [self = self_] {
    // A show in between keeps the window.
    if (*self && !(*self)->model_.visible) (*self)->panel_->orderOut();
  });
}

void SummonPanel::animateTo(double grown, Animation animation) {
  const double now = clock_.monotonicSeconds();
  grown_ = AnimatedValue(grown_.valueAt(now), grown, now, animation);
  drawFrame();
  frameTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), kFrameSeconds, true, [this] {
    drawFrame();
    if (!grown_.isAnimating(clock_.monotonicSeconds())) frameTimer_.cancel();
  });
}

void SummonPanel::drawFrame() {
  panel_->setContent(summonView(grown_.valueAt(clock_.monotonicSeconds())));
}

}  // namespace moxel
