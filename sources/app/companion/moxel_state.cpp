// Timed behaviour of the companion's pile and hint.
#include "app/companion/moxel_state.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace moxel {

MoxelState::MoxelState(const Clock& clock, Scheduler& scheduler, RandomSource& random)
    : clock_(clock), scheduler_(scheduler), random_(random) {}

double MoxelState::nextTilt() {
  // Both ends possible: the upper bound is the next double above 15.
  std::uniform_real_distribution<double> degrees(8.0, std::nextafter(15.0, 16.0));
  const double tilt = degrees(random_);
  return pile_.cards().size() % 2 == 1 ? -tilt : tilt;
}

std::optional<HeldScreenshot> MoxelState::card(const Uuid& id) const {
  if (!pile_.isActive(id)) return std::nullopt;
  return pile_.card(id);
}

void MoxelState::stash(Image image, double scale, Date capturedAt,
                       std::optional<std::filesystem::path> movie, std::optional<double> duration) {
  const double tilt = nextTilt();
  // A movie is kept in its folder; only a screenshot's card is not a kept file.
  const bool kept = movie.has_value();
  pile_.stash(HeldScreenshot(random_.uuid(), std::move(image), scale, capturedAt, kept, tilt,
                             std::move(movie), duration),
              ReleaseReason::spurious, now());
  schedulePrune();
}

void MoxelState::stash(std::vector<StashedCapture> captures) {
  if (captures.empty()) return;
  std::vector<HeldScreenshot> cards;
  for (StashedCapture& capture : captures) {
    const double tilt = nextTilt();
    cards.emplace_back(random_.uuid(), std::move(capture.image), capture.scale, capture.capturedAt,
                       false, tilt, std::nullopt, std::nullopt);
    cards.back().setCaptureFile(std::move(capture.file));
  }
  pile_.stash(std::move(cards), ReleaseReason::spurious, now());
  schedulePrune();
}

void MoxelState::deliver(const std::vector<Uuid>& ids, const std::string& hint) {
  const std::vector<Uuid> began =
      pile_.beginLeaving(ids, LeaveStyle::queued, ReleaseReason::delivered, now());
  std::vector<Uuid> order;
  for (const Uuid& id : ids) {
    if (std::find(began.begin(), began.end(), id) != began.end()) order.push_back(id);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    scheduler_.mainQueue().asyncAfter(
        double(i) * kDeliveryStepSeconds,
        whileAlive([this, id = order[i], hint] { takeDeliveryTurn(id, hint); }));
  }
  schedulePrune();
}

void MoxelState::takeDeliveryTurn(const Uuid& id, const std::string& hint) {
  // A discard or a restore since the delivery began has taken the card out of it.
  if (pile_.style(id) != LeaveStyle::queued) return;
  pile_.restyle(id, LeaveStyle::drop);
  hint_ = hint;
  finishLeaving({id}, kDropSeconds);
}

void MoxelState::dissolve() {
  const auto top = pile_.top();
  if (!top) return;
  const auto began =
      pile_.beginLeaving({top->id()}, LeaveStyle::dissolve, ReleaseReason::shaken, now());
  if (began.empty()) return;
  hint_.reset();
  finishLeaving(began, kDissolveSeconds);
  schedulePrune();
}

void MoxelState::discardAll() {
  pile_.discardAll(ReleaseReason::discardedAll, now());
  hint_.reset();
  schedulePrune();
}

void MoxelState::restoreLast() {
  const auto restored = pile_.restoreLast(now());
  if (restored.empty()) return;
  flashHint(restored.size() == 1 ? "restored" : "restored " + std::to_string(restored.size()), 1.6);
}

void MoxelState::reject(const std::string& hint) {
  if (!pile_.top()) return;
  ++rejectTick_;
  flashHint(hint, 2.4);
}

void MoxelState::setHoverHint(std::optional<std::string> hint) {
  if (!pile_.top()) return;
  if (hint) {
    hintTimer_.cancel();
    hint_ = std::move(hint);
  } else if (!(hint_ && hint_->find("shake") != std::string::npos)) {
    hint_.reset();
  }
}

void MoxelState::flashHint(const std::string& hint, double seconds) {
  hint_ = hint;
  hintTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), seconds, false,
                                        whileAlive([this, hint] { clearFlashed(hint); }));
}

void MoxelState::notify(const std::string& notice, double seconds) {
  notice_ = notice;
  flashHint(notice, seconds);
}

void MoxelState::clearFlashed(const std::string& hint) {
  if (hint_ == hint) hint_.reset();
}

void MoxelState::finishLeaving(std::vector<Uuid> ids, double delaySeconds) {
  scheduler_.mainQueue().asyncAfter(delaySeconds,
                                    whileAlive([this, ids = std::move(ids)] { removeLeft(ids); }));
}

void MoxelState::removeLeft(const std::vector<Uuid>& ids) {
  for (const Uuid& id : ids) pile_.finishLeaving(id);
  if (pile_.cards().empty()) {
    hint_.reset();
  } else if (hint_) {
    flashHint(*hint_, 1.2);
  }
}

void MoxelState::schedulePrune() {
  pruneTimer_.cancel();
  if (pile_.released().empty()) return;
  pruneTimer_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), pile_.releaseTTL() + 1, false,
                                         whileAlive([this] { prune(); }));
}

void MoxelState::prune() {
  pile_.prune(now());
  schedulePrune();
}

}  // namespace moxel
