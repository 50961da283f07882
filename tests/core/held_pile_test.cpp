// The held pile under the host's bounds: what is held, what is leaving, and what can come back.
#include "core/held_pile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace moxel {
namespace {

struct Card {
  Uuid uuid;
  std::string name;
  const Uuid& id() const { return uuid; }
};

// A new id on every call, never repeated within the program.
Uuid freshId() {
  static std::uint64_t made = 0;
  return Uuid::version4(++made, 0);
}

Card card(std::string name) {
  return Card{freshId(), std::move(name)};
}

using Pile = HeldPile<Card>;

Pile hostPile() {
  return Pile(kHostMaxReleasedBatches, kHostMaxReleasedCards, kHostReleaseTTLSeconds);
}

std::vector<std::string> names(const std::vector<Card>& cards) {
  std::vector<std::string> out;
  for (const Card& c : cards) out.push_back(c.name);
  return out;
}

std::vector<std::string> batchNames(const Pile& pile) {
  std::vector<std::string> out;
  for (const auto& batch : pile.released()) {
    std::string joined;
    for (const Card& c : batch.cards()) joined += c.name;
    out.push_back(joined);
  }
  return out;
}

TEST(HeldPile, HostBounds) {
  EXPECT_EQ(kHostMaxReleasedBatches, 3u);
  EXPECT_EQ(kHostMaxReleasedCards, 8u);
  EXPECT_EQ(kHostReleaseTTLSeconds, 900.0);
}

// Each batch is made of single-letter cards pushed and then discarded all at once; a batch is
// named by its letters, so the rows say which batches the memory keeps.
TEST(HeldPile, MemoryKeepsAtMostThreeBatchesAndEightCardsButAlwaysTheNewestBatch) {
  struct Row {
    std::vector<std::string> batches;
    std::vector<std::string> kept;
  };
  const Row rows[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"a", "b", "c", "d"}, {"b", "c", "d"}},
      {{"abcde", "fghi"}, {"fghi"}},
      {{"abcdefghij"}, {"abcdefghij"}},
      {{"ab", "cde", "fgh"}, {"ab", "cde", "fgh"}},    // exactly 8 cards
      {{"ab", "cde", "fghi"}, {"cde", "fghi"}},        // 9 cards: the oldest goes
      {{"abc", "def", "ghi", "jkl"}, {"ghi", "jkl"}},  // batch bound first, then cards
      {{"a", "b", "cdefghijk"}, {"cdefghijk"}},        // counted again after each removal
      {{"abcdefghij", "k"}, {"k"}},
  };
  for (const Row& row : rows) {
    Pile pile = hostPile();
    double now = 0;
    for (const std::string& letters : row.batches) {
      for (char letter : letters) pile.push(card(std::string(1, letter)));
      pile.discardAll(ReleaseReason::discardedAll, now);
      now += 1;
    }
    EXPECT_EQ(batchNames(pile), row.kept) << ::testing::PrintToString(row.batches);
    EXPECT_TRUE(pile.isEmpty());
  }
}

TEST(HeldPile, PruneForgetsBatchesOlderThanTheTTLAndKeepsOneExactlyThatOld) {
  struct Row {
    double now;
    std::vector<std::string> kept;
  };
  // Batches remembered at 100, 200 and 300 seconds.
  const Row rows[] = {
      {1000, {"a", "b", "c"}}, {1000.001, {"b", "c"}}, {1100, {"b", "c"}},
      {1100.5, {"c"}},         {1200, {"c"}},          {1200.000001, {}},
  };
  for (const Row& row : rows) {
    Pile pile = hostPile();
    pile.stash(card("a"), ReleaseReason::spurious, 100);
    pile.stash(card("b"), ReleaseReason::spurious, 200);
    pile.stash(card("c"), ReleaseReason::spurious, 300);
    pile.prune(row.now);
    EXPECT_EQ(batchNames(pile), row.kept) << row.now;
  }
}

TEST(HeldPile, RememberingPrunesFirstSoAnExpiredBatchDoesNotPushOutALiveOne) {
  Pile pile = hostPile();
  pile.stash(card("a"), ReleaseReason::spurious, 0);
  pile.stash(card("b"), ReleaseReason::spurious, 500);
  pile.stash(card("c"), ReleaseReason::spurious, 600);
  // At 950 "a" is expired: pruning it leaves room, so "b" stays.
  pile.stash(card("d"), ReleaseReason::spurious, 950);
  EXPECT_EQ(batchNames(pile), (std::vector<std::string>{"b", "c", "d"}));
}

TEST(HeldPile, AnExpiredButUnprunedBatchCountsForCanRestoreButRestoresNothing) {
  Pile pile = hostPile();
  pile.push(card("a"));
  pile.discardAll(ReleaseReason::discardedAll, 10);
  EXPECT_TRUE(pile.canRestore());
  EXPECT_TRUE(pile.restoreLast(910.5).empty());
  EXPECT_FALSE(pile.canRestore());
  EXPECT_TRUE(pile.isEmpty());
}

TEST(HeldPile, RestoreAtExactlyTheTTLStillBringsTheBatchBack) {
  Pile pile = hostPile();
  pile.push(card("a"));
  pile.discardAll(ReleaseReason::discardedAll, 10);
  EXPECT_EQ(names(pile.restoreLast(910)), (std::vector<std::string>{"a"}));
  EXPECT_EQ(names(pile.active()), (std::vector<std::string>{"a"}));
}

class HeldPileWithCards : public ::testing::Test {
 protected:
  HeldPileWithCards() {
    for (const Card& each : {a, b, c, d}) pile.push(each);
  }
  Card a = card("a"), b = card("b"), c = card("c"), d = card("d");
  Pile pile = hostPile();
};

TEST_F(HeldPileWithCards, QueriesOfAFreshPile) {
  EXPECT_EQ(names(pile.active()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(names(pile.activeTopFirst()), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(pile.top()->name, "d");
  EXPECT_TRUE(pile.isHolding());
  EXPECT_FALSE(pile.canRestore());
  EXPECT_FALSE(pile.style(a.id()).has_value());
  EXPECT_FALSE(pile.card(freshId()).has_value());
  EXPECT_FALSE(pile.isActive(freshId()));

  Pile empty = hostPile();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isHolding());
  EXPECT_FALSE(empty.top().has_value());
}

TEST_F(HeldPileWithCards, TheTopCardLeavingUncoversTheOneBelowButStaysUntilFinished) {
  const auto began = pile.beginLeaving({d.id()}, LeaveStyle::dissolve, ReleaseReason::shaken, 5);
  EXPECT_EQ(began, (std::vector<Uuid>{d.id()}));
  EXPECT_EQ(pile.top()->name, "c");
  EXPECT_TRUE(pile.isHolding());
  EXPECT_FALSE(pile.isEmpty());
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(pile.style(d.id()), LeaveStyle::dissolve);
  EXPECT_FALSE(pile.isActive(d.id()));
  EXPECT_EQ(pile.card(d.id())->name, "d");  // still found while leaving
  ASSERT_EQ(pile.released().size(), 1u);
  EXPECT_EQ(pile.released()[0].reason(), ReleaseReason::shaken);
  EXPECT_EQ(pile.released()[0].at(), 5.0);

  pile.finishLeaving(d.id());
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(pile.leaving().empty());
}

TEST_F(HeldPileWithCards, OnlyLeavingCardsLeftIsNeitherEmptyNorHolding) {
  pile.beginLeaving({a.id(), b.id(), c.id(), d.id()}, LeaveStyle::drop, ReleaseReason::delivered,
                    1);
  EXPECT_FALSE(pile.isEmpty());
  EXPECT_FALSE(pile.isHolding());
  EXPECT_FALSE(pile.top().has_value());
  EXPECT_TRUE(pile.active().empty());
}

TEST_F(HeldPileWithCards, BeginLeavingKeepsGivenOrderButRemembersInPileOrder) {
  const Uuid stranger = freshId();
  const auto began = pile.beginLeaving({d.id(), stranger, b.id(), d.id()}, LeaveStyle::queued,
                                       ReleaseReason::delivered, 1);
  // An id listed twice passes twice; the stranger is dropped.
  EXPECT_EQ(began, (std::vector<Uuid>{d.id(), b.id(), d.id()}));
  EXPECT_EQ(batchNames(pile), (std::vector<std::string>{"bd"}));
  EXPECT_EQ(names(pile.active()), (std::vector<std::string>{"a", "c"}));
}

TEST_F(HeldPileWithCards, BeginLeavingWithNothingActiveChangesNothingNotEvenThePruning) {
  pile.stash(card("old"), ReleaseReason::spurious, 0);
  pile.beginLeaving({d.id()}, LeaveStyle::dissolve, ReleaseReason::shaken, 1);
  const auto before = batchNames(pile);

  const auto began =
      pile.beginLeaving({d.id(), freshId()}, LeaveStyle::drop, ReleaseReason::delivered, 5000);
  EXPECT_TRUE(began.empty());
  EXPECT_EQ(batchNames(pile), before);  // "old" is long expired yet still there
  EXPECT_EQ(pile.style(d.id()), LeaveStyle::dissolve);
}

TEST_F(HeldPileWithCards, RestyleAndFinishLeavingTouchOnlyLeavingCards) {
  pile.beginLeaving({c.id(), d.id()}, LeaveStyle::queued, ReleaseReason::delivered, 1);
  pile.restyle(d.id(), LeaveStyle::drop);
  EXPECT_EQ(pile.style(d.id()), LeaveStyle::drop);
  EXPECT_EQ(pile.style(c.id()), LeaveStyle::queued);

  pile.restyle(a.id(), LeaveStyle::drop);
  pile.finishLeaving(a.id());
  pile.restyle(freshId(), LeaveStyle::drop);
  pile.finishLeaving(freshId());
  EXPECT_FALSE(pile.style(a.id()).has_value());
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(pile.leaving().size(), 2u);
}

TEST_F(HeldPileWithCards, DiscardAllRemembersOnlyTheActiveCards) {
  pile.beginLeaving({b.id()}, LeaveStyle::dissolve, ReleaseReason::shaken, 1);
  pile.discardAll(ReleaseReason::discardedAll, 2);
  EXPECT_TRUE(pile.isEmpty());
  EXPECT_TRUE(pile.leaving().empty());
  EXPECT_EQ(batchNames(pile), (std::vector<std::string>{"b", "acd"}));
  EXPECT_EQ(pile.released()[1].reason(), ReleaseReason::discardedAll);
}

TEST_F(HeldPileWithCards, DiscardAllOfOnlyLeavingCardsRemembersNothingMore) {
  pile.beginLeaving({a.id(), b.id(), c.id(), d.id()}, LeaveStyle::queued, ReleaseReason::delivered,
                    1);
  pile.discardAll(ReleaseReason::discardedAll, 2);
  EXPECT_TRUE(pile.isEmpty());
  EXPECT_EQ(batchNames(pile), (std::vector<std::string>{"abcd"}));
}

TEST_F(HeldPileWithCards, StashIsRememberedButNotHeldUntilRestored) {
  const Card shot = card("shot");
  pile.stash(shot, ReleaseReason::spurious, 1);
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(pile.top()->name, "d");
  EXPECT_TRUE(pile.canRestore());

  EXPECT_EQ(names(pile.restoreLast(2)), (std::vector<std::string>{"shot"}));
  EXPECT_EQ(pile.top()->name, "shot");
  EXPECT_FALSE(pile.canRestore());
}

TEST_F(HeldPileWithCards, RestoreTakesTheNewestBatchAndLaysItOnTopInItsOldOrder) {
  pile.discardAll(ReleaseReason::discardedAll, 1);
  const Card e = card("e");
  pile.push(e);
  pile.beginLeaving({e.id()}, LeaveStyle::dissolve, ReleaseReason::shaken, 2);
  pile.finishLeaving(e.id());
  const Card f = card("f");
  pile.push(f);

  EXPECT_EQ(names(pile.restoreLast(3)), (std::vector<std::string>{"e"}));
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"f", "e"}));
  EXPECT_EQ(names(pile.restoreLast(4)), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"f", "e", "a", "b", "c", "d"}));
  EXPECT_EQ(pile.top()->name, "d");
  EXPECT_TRUE(pile.restoreLast(5).empty());
}

TEST_F(HeldPileWithCards, RestoringACardStillLeavingRescuesItFromItsPendingFinish) {
  pile.beginLeaving({b.id()}, LeaveStyle::dissolve, ReleaseReason::shaken, 1);
  EXPECT_EQ(names(pile.restoreLast(1.2)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "c", "d", "b"}));
  EXPECT_TRUE(pile.isActive(b.id()));
  EXPECT_EQ(pile.top()->name, "b");

  // The dissolve animation ends and reports the card finished: it must stay.
  pile.finishLeaving(b.id());
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST_F(HeldPileWithCards, RestoringACardThatIsAlsoHeldKeepsOneCopyOnTop) {
  pile.stash(b, ReleaseReason::spurious, 1);
  pile.restoreLast(2);
  EXPECT_EQ(names(pile.cards()), (std::vector<std::string>{"a", "c", "d", "b"}));
}

}  // namespace
}  // namespace moxel
