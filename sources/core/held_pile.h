// The pile of cards the companion carries: which cards are held, which are on their way out and
// how they go, and a short memory of what was let go so that the latest batch can come back.
// It reads no clock and schedules nothing, so the owner passes the time in and decides when a
// leaving card is finally gone; that keeps every rule here checkable with plain numbers.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/uuid.h"

namespace moxel {

// How a card that is on its way out is drawn.
enum class LeaveStyle {
  queued,    // waits for its turn in a delivery; still drawn like a held card
  dissolve,  // shaken off: blurs and fades in place
  drop,      // being delivered now: shrinks toward its top-left corner and fades
};

// Why cards were let go; kept with each remembered batch.
enum class ReleaseReason {
  shaken,        // a shake let go of the top card
  discardedAll,  // every card was let go at once
  delivered,     // the cards went into a text field, a terminal, a canvas, a folder or a note
  spurious,      // a capture that was never held, filed only so that it can be restored
};

// The bounds the host keeps its pile's memory under.
inline constexpr std::size_t kHostMaxReleasedBatches = 3;
inline constexpr std::size_t kHostMaxReleasedCards = 8;
inline constexpr double kHostReleaseTTLSeconds = 900;

template <class C>
concept PileCard = std::copyable<C> && requires(const C& card) {
  { card.id() } -> std::convertible_to<const Uuid&>;
};

template <PileCard Card>
class HeldPile {
 public:
  using LeaveStyle = moxel::LeaveStyle;
  using ReleaseReason = moxel::ReleaseReason;

  // Cards let go together, in the order they lay on the pile (bottom first).
  class ReleasedBatch {
   public:
    ReleasedBatch(std::vector<Card> cards, ReleaseReason reason, double at)
        : cards_(std::move(cards)), reason_(reason), at_(at) {}

    const std::vector<Card>& cards() const { return cards_; }
    ReleaseReason reason() const { return reason_; }
    // Monotonic seconds at which the batch was remembered.
    double at() const { return at_; }

   private:
    std::vector<Card> cards_;
    ReleaseReason reason_;
    double at_;
  };

  // Sizes are unsigned so that no bound can make the trimming loops run past an empty memory.
  HeldPile(std::size_t maxReleasedBatches, std::size_t maxReleasedCards, double releaseTTL)
      : maxReleasedBatches_(maxReleasedBatches),
        maxReleasedCards_(maxReleasedCards),
        releaseTTL_(releaseTTL) {}

  // Every card, bottom first, including those that are leaving.
  const std::vector<Card>& cards() const { return cards_; }
  const std::unordered_map<Uuid, LeaveStyle>& leaving() const { return leaving_; }
  // Oldest batch first.
  const std::vector<ReleasedBatch>& released() const { return released_; }

  std::size_t maxReleasedBatches() const { return maxReleasedBatches_; }
  // The newest batch is kept even when it alone holds more.
  std::size_t maxReleasedCards() const { return maxReleasedCards_; }
  // Seconds after which a remembered batch is forgotten at the next prune.
  double releaseTTL() const { return releaseTTL_; }

  // The cards not on their way out, bottom first.
  std::vector<Card> active() const {
    std::vector<Card> out;
    for (const Card& card : cards_) {
      if (!leaving_.contains(card.id())) out.push_back(card);
    }
    return out;
  }

  std::vector<Card> activeTopFirst() const {
    std::vector<Card> out = active();
    std::reverse(out.begin(), out.end());
    return out;
  }

  std::optional<Card> top() const {
    const auto it = std::find_if(cards_.rbegin(), cards_.rend(),
                                 [&](const Card& card) { return !leaving_.contains(card.id()); });
    if (it == cards_.rend()) return std::nullopt;
    return *it;
  }

  bool isHolding() const {
    return std::any_of(cards_.begin(), cards_.end(),
                       [&](const Card& card) { return !leaving_.contains(card.id()); });
  }

  // A pile whose only cards are still leaving is neither empty nor holding.
  bool isEmpty() const { return cards_.empty(); }

  // Expired batches that were not pruned yet still count.
  bool canRestore() const { return !released_.empty(); }

  std::optional<LeaveStyle> style(const Uuid& id) const {
    const auto it = leaving_.find(id);
    if (it == leaving_.end()) return std::nullopt;
    return it->second;
  }

  // The lowest card with that id, leaving or not.
  // Changes the held cards `change` answers true for, in place; answers how many it changed.
  template <class Change>
  std::size_t changeWhere(Change&& change) {
    std::size_t changed = 0;
    for (Card& card : cards_) changed += change(card) ? 1 : 0;
    return changed;
  }

  std::optional<Card> card(const Uuid& id) const {
    const auto it = std::find_if(cards_.begin(), cards_.end(),
                                 [&](const Card& card) { return card.id() == id; });
    if (it == cards_.end()) return std::nullopt;
    return *it;
  }

  bool isActive(const Uuid& id) const { return holds(id) && !leaving_.contains(id); }

  // Does not look for a card with the same id.
  void push(Card card) { cards_.push_back(std::move(card)); }

  // Marks the active cards among `ids` as leaving and remembers them as one batch. Returns the
  // ids that began leaving, in the given order (an id listed twice comes back twice). When none
  // of them is active nothing changes at all, not even the pruning of the memory.
  std::vector<Uuid> beginLeaving(const std::vector<Uuid>& ids, LeaveStyle style,
                                 ReleaseReason reason, double now) {
    // Judged against the pile as it was before the call, so the marking below cannot hide an
    // id listed twice.
    std::vector<Uuid> began;
    for (const Uuid& id : ids) {
      if (isActive(id)) began.push_back(id);
    }
    if (began.empty()) return {};
    for (const Uuid& id : began) leaving_[id] = style;
    std::vector<Card> batch;
    for (const Card& card : cards_) {
      if (std::find(began.begin(), began.end(), card.id()) != began.end()) batch.push_back(card);
    }
    remember(std::move(batch), reason, now);
    return began;
  }

  // Only a card that is already leaving changes its style.
  void restyle(const Uuid& id, LeaveStyle style) {
    const auto it = leaving_.find(id);
    if (it != leaving_.end()) it->second = style;
  }

  // Only a card that is leaving is removed: a card that was restored meanwhile stays.
  void finishLeaving(const Uuid& id) {
    if (leaving_.erase(id) > 0) removeCards(id);
  }

  // Cards that were already leaving go without a second memory entry: they were remembered when
  // they began leaving.
  void discardAll(ReleaseReason reason, double now) {
    std::vector<Card> batch = active();
    if (!batch.empty()) remember(std::move(batch), reason, now);
    cards_.clear();
    leaving_.clear();
  }

  // Remembers the card as a batch of its own without putting it on the pile.
  void stash(Card card, ReleaseReason reason, double now) {
    std::vector<Card> batch;
    batch.push_back(std::move(card));
    remember(std::move(batch), reason, now);
  }
  // Remembers the cards as one batch, bottom first, without putting them on the pile; nothing
  // at all when there are none.
  void stash(std::vector<Card> cards, ReleaseReason reason, double now) {
    if (!cards.empty()) remember(std::move(cards), reason, now);
  }

  // Puts the newest remembered batch back on top in the order it had, and returns its cards;
  // empty when nothing is left to restore. A card of the batch that is still leaving is rescued:
  // its mark goes, so a later finishLeaving for it does nothing.
  std::vector<Card> restoreLast(double now) {
    prune(now);
    if (released_.empty()) return {};
    std::vector<Card> restored = released_.back().cards();
    released_.pop_back();
    for (const Card& card : restored) {
      leaving_.erase(card.id());
      removeCards(card.id());
      cards_.push_back(card);
    }
    return restored;
  }

  // Forgets every batch older than the TTL; one exactly that old stays.
  void prune(double now) {
    std::erase_if(released_,
                  [&](const ReleasedBatch& batch) { return now - batch.at() > releaseTTL_; });
  }

 private:
  bool holds(const Uuid& id) const {
    return std::any_of(cards_.begin(), cards_.end(),
                       [&](const Card& card) { return card.id() == id; });
  }

  void removeCards(const Uuid& id) {
    std::erase_if(cards_, [&](const Card& card) { return card.id() == id; });
  }

  std::size_t releasedCardCount() const {
    std::size_t count = 0;
    for (const ReleasedBatch& batch : released_) count += batch.cards().size();
    return count;
  }

  void remember(std::vector<Card> cards, ReleaseReason reason, double now) {
    prune(now);
    released_.emplace_back(std::move(cards), reason, now);
    while (released_.size() > maxReleasedBatches_) released_.erase(released_.begin());
    // The newest batch always stays, even when it alone is over the card bound.
    while (released_.size() >= 2 && releasedCardCount() > maxReleasedCards_) {
      released_.erase(released_.begin());
    }
  }

  std::vector<Card> cards_;
  std::unordered_map<Uuid, LeaveStyle> leaving_;
  std::vector<ReleasedBatch> released_;
  std::size_t maxReleasedBatches_;
  std::size_t maxReleasedCards_;
  double releaseTTL_;
};

}  // namespace moxel
