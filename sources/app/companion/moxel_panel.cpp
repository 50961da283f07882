// The companion panel's window settings and its redraw on change.
#include "app/companion/moxel_panel.h"

namespace moxel {
namespace {

PanelConfiguration configuration(const Environment& environment) {
  PanelConfiguration c;
  c.frame = {0, 0, MoxelPanel::kSize.width, MoxelPanel::kSize.height};
  c.level = window_layer::statusBar;
  c.nonActivating = true;
  c.ignoresMouseEvents = true;
  const bool capturable =
      environment.variable(MoxelPanel::kCapturableVariable) == std::optional<std::string>("1");
  c.sharingType = capturable ? WindowSharingType::readOnly : WindowSharingType::none;
  return c;
}

}  // namespace

MoxelPanel::MoxelPanel(const Platform& platform, const MoxelState& state)
    : clock_(platform.clock),
      state_(state),
      panel_(platform.panels.makePanel(configuration(platform.environment))),
      view_(state) {
  refresh();
  refreshTimer_ =
      platform.scheduler.scheduleTimer(platform.scheduler.mainQueue(), kRefreshIntervalSeconds,
                                       true, [this, &scheduler = platform.scheduler] {
                                         if (!refresh()) scheduler.markFiringIdle();
                                       });
}

MoxelPanel::Look MoxelPanel::look() const {
  Look look;
  const auto& pile = state_.pile();
  look.cards.reserve(pile.cards().size());
  for (const auto& card : pile.cards()) look.cards.emplace_back(card.id(), pile.style(card.id()));
  look.hint = state_.hint();
  look.rejectTick = state_.rejectTick();
  look.hiddenForCapture = state_.hiddenForCapture();
  return look;
}

bool MoxelPanel::refresh() {
  Look now = look();
  // One more frame after the last moving one, so the picture shows where things came to rest.
  if (drawn_ == now && !movingAtLastDraw_) return false;
  const double t = clock_.monotonicSeconds();
  panel_->setContent(view_.body(memory_, t));
  drawn_ = std::move(now);
  movingAtLastDraw_ = memory_.isAnimating(t);
  return true;
}

}  // namespace moxel
