// The companion's state: the pile of held cards, the hint shown under them, the wobble counter
// and whether the companion hides for a capture interface. It turns the pile's timeless rules
// into timed behaviour on the main queue: cards that leave one after another, hints that clear
// themselves, and a memory of let-go cards that is pruned while something is remembered.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/held_pile.h"
#include "core/uuid.h"
#include "kit/held_screenshot.h"
#include "kit/moxel_host.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/scheduler.h"
#include "platform/timer_handle.h"

namespace moxel {

class MoxelState {
 public:
  using Pile = HeldPile<HeldScreenshot>;

  // Gaps between the steps of a delivery, in seconds.
  static constexpr double kDeliveryStepSeconds = 0.36;
  static constexpr double kDropSeconds = 0.3;
  static constexpr double kDissolveSeconds = 0.26;

  // Everything runs on the scheduler's main queue; times are the clock's monotonic seconds.
  MoxelState(const Clock& clock, Scheduler& scheduler, RandomSource& random);
  MoxelState(const MoxelState&) = delete;
  MoxelState& operator=(const MoxelState&) = delete;

  const Pile& pile() const { return pile_; }
  // The host pushes carried cards here.
  Pile& pile() { return pile_; }
  const std::optional<std::string>& hint() const { return hint_; }
  // Whether the hint is a notice, shown even while no card is held.
  bool hintIsNotice() const { return hint_ && hint_ == notice_; }
  int rejectTick() const { return rejectTick_; }
  bool hiddenForCapture() const { return hiddenForCapture_; }
  void setHiddenForCapture(bool hidden) { hiddenForCapture_ = hidden; }

  // The lean of a card about to go on the pile: 8 to 15 degrees, to the other side whenever the
  // pile holds an odd number of cards (leaving ones included), so successive cards alternate.
  double nextTilt();

  // The card with that id while it is held and not leaving.
  std::optional<HeldScreenshot> card(const Uuid& id) const;
  // Remembers a capture, or a movie shown by its poster, for Restore without holding it.
  void stash(Image image, double scale, Date capturedAt,
             std::optional<std::filesystem::path> movie = std::nullopt,
             std::optional<double> duration = std::nullopt);
  // Remembers the captures for Restore, together and in this order, without holding them.
  void stash(std::vector<StashedCapture> captures);
  // The active cards among `ids` leave one after another, 0.36 s apart, showing `hint`.
  void deliver(const std::vector<Uuid>& ids, const std::string& hint);
  // Lets the top card dissolve.
  void dissolve();
  // Lets every card go at once.
  void discardAll();
  // Brings back the cards let go last.
  void restoreLast();
  // Wobbles the top card and flashes the hint; nothing without a held card.
  void reject(const std::string& hint);
  // A hover hint stays until something else changes it. Clearing keeps a hint that tells how to
  // shake, which still applies wherever the pointer rests.
  void setHoverHint(std::optional<std::string> hint);
  // Shows the hint and clears it after `seconds`, unless a newer hint replaced it by then.
  void flashHint(const std::string& hint, double seconds);
  // Flashes a hint that shows even while no card is held: what became of something the user
  // asked for that no card tells (a recording that could not start).
  void notify(const std::string& notice, double seconds);

 private:
  // Delayed work outlives nothing: it holds the state through this and does nothing once the
  // state is gone.
  template <class Work>
  auto whileAlive(Work work) {
    return [alive = std::weak_ptr<const bool>(alive_), work = std::move(work)]() mutable {
      if (alive.lock()) work();
    };
  }
  void takeDeliveryTurn(const Uuid& id, const std::string& hint);
  void finishLeaving(std::vector<Uuid> ids, double delaySeconds);
  // Removes the cards that have finished leaving; the hint stays a moment longer while cards
  // remain.
  void removeLeft(const std::vector<Uuid>& ids);
  void clearFlashed(const std::string& hint);
  // Keeps a timer armed only while something is remembered for Restore.
  void schedulePrune();
  void prune();
  double now() const { return clock_.monotonicSeconds(); }

  const Clock& clock_;
  Scheduler& scheduler_;
  RandomSource& random_;
  Pile pile_{kHostMaxReleasedBatches, kHostMaxReleasedCards, kHostReleaseTTLSeconds};
  std::optional<std::string> hint_;
  // The last notice; the hint is one while it reads the same.
  std::optional<std::string> notice_;
  int rejectTick_ = 0;
  bool hiddenForCapture_ = false;
  TimerHandle hintTimer_;
  TimerHandle pruneTimer_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace moxel
