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
      panels_(platform.panels),
      mainQueue_(platform.scheduler.mainQueue()),
      state_(state),
      panel_(platform.panels.makePanel(configuration(platform.environment))),
      view_(state),
      layersQueue_(platform.scheduler.makeSerialQueue(std::string(kLayersQueueLabel))) {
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

MoxelPanel::Stack MoxelPanel::stack() const {
  const auto& cards = state_.pile().cards();
  Stack stack;
  const std::size_t first =
      cards.size() > MoxelView::kShownCards ? cards.size() - MoxelView::kShownCards : 0;
  for (std::size_t i = first; i < cards.size(); ++i) stack.shown.push_back(cards[i].id());
  stack.leaning = cards.size() >= 2;
  return stack;
}

void MoxelPanel::prepare(Stack stack) {
  preparing_ = true;
  prepared_ = std::move(stack);
  // The stack as it rests once every motion the change starts is over; the frames still start
  // from what is on the screen.
  double restAt = 0;
  ViewPtr rest = view_.atRest(memory_, clock_.monotonicSeconds(), restAt);
  layersQueue_->async([alive = std::weak_ptr<const bool>(alive_), &panels = panels_,
                       &main = mainQueue_, rest = std::move(rest), size = kSize,
                       scale = panel_->backingScaleFactor(), restAt, this] {
    if (!alive.lock()) return;
    auto prepared = panels.prepareContent(rest, size, scale, restAt);
    // The next refresh of the display draws with them, as a compositor shows a layer from the
    // next frame on.
    main.async([alive, prepared = std::move(prepared), this]() mutable {
      if (!alive.lock()) return;
      panel_->adoptPrepared(std::move(prepared));
      preparing_ = false;
    });
  });
}

bool MoxelPanel::refresh() {
  if (preparing_) return false;
  Look now = look();
  // One more frame after the last moving one, so the picture shows where things came to rest.
  if (drawn_ == now && !movingAtLastDraw_) return false;
  if (Stack current = stack(); current != prepared_) {
    // A stack with no cards has no layers to wait for.
    if (!current.shown.empty()) {
      prepare(std::move(current));
      return false;
    }
    prepared_ = std::move(current);
  }
  const double t = clock_.monotonicSeconds();
  panel_->setContent(view_.body(memory_, t));
  drawn_ = std::move(now);
  movingAtLastDraw_ = memory_.isAnimating(t);
  return true;
}

}  // namespace moxel
