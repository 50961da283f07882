// The companion state on virtual time: hints that clear themselves only while unchanged, cards
// that leave one after another, shakes, restores and the pruning of the Restore memory.
#include "app/companion/moxel_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

Image tinyImage() {
  return Image(2, 2, std::vector<std::uint32_t>(4, 0xFF336699u));
}

class MoxelStateTest : public SimDesktopTest {
 protected:
  // A card as the host makes it, pushed on top.
  Uuid hold(bool kept = false) {
    HeldScreenshot card(platform().random.uuid(), tinyImage(), 2.0, sim().clock().now(), kept,
                        state.nextTilt(), std::nullopt, std::nullopt);
    const Uuid id = card.id();
    state.pile().push(std::move(card));
    return id;
  }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  std::optional<LeaveStyle> style(const Uuid& id) const { return state.pile().style(id); }
  bool onPile(const Uuid& id) { return state.pile().card(id).has_value(); }

  MoxelState state{platform().clock, platform().scheduler, platform().random};
};

using Hint = std::optional<std::string>;

TEST_F(MoxelStateTest, FlashedHintClearsAtItsTimeOnlyWhileItIsStillTheSameText) {
  hold();
  state.flashHint("saved · shake to let go", 2.4);
  advance(2.39);
  EXPECT_EQ(state.hint(), Hint("saved · shake to let go"));
  advance(0.01);
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, ANewerHintOutlivesTheFlashItReplaced) {
  struct Row {
    const char* name;
    void (*replace)(MoxelState&);
    Hint atFirstDeadline;  // 2.4 s after the first flash
    Hint later;            // 3.4 s after the first flash
  };
  const Row rows[] = {
      {"a second flash runs its own time",
       [](MoxelState& s) { s.flashHint("2 held · shake to discard", 2.4); },
       "2 held · shake to discard", std::nullopt},
      {"the same text flashed again starts over",
       [](MoxelState& s) { s.flashHint("shake to discard", 2.4); }, "shake to discard",
       std::nullopt},
      {"a hover hint stays", [](MoxelState& s) { s.setHoverHint("double-click to paste"); },
       "double-click to paste", "double-click to paste"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MoxelState fresh{platform().clock, platform().scheduler, platform().random};
    fresh.pile().push(HeldScreenshot(platform().random.uuid(), tinyImage(), 1, sim().clock().now(),
                                     false, 8, std::nullopt, std::nullopt));
    fresh.flashHint("shake to discard", 2.4);
    advance(1.0);
    row.replace(fresh);
    advance(1.4);
    EXPECT_EQ(fresh.hint(), row.atFirstDeadline);
    advance(1.0);
    EXPECT_EQ(fresh.hint(), row.later);
  }
}

TEST_F(MoxelStateTest, DeliveredCardsLeaveOneAfterAnother) {
  const Uuid below = hold();
  const Uuid a = hold(), b = hold(), c = hold();
  state.deliver({a, b, c}, "pasted");
  EXPECT_EQ(style(a), LeaveStyle::queued);

  advance(0);
  EXPECT_EQ(style(a), LeaveStyle::drop);
  EXPECT_EQ(style(b), LeaveStyle::queued);
  EXPECT_EQ(state.hint(), Hint("pasted"));
  advance(0.29);
  EXPECT_TRUE(onPile(a));
  advance(0.01);  // 0.30
  EXPECT_FALSE(onPile(a));
  EXPECT_EQ(style(b), LeaveStyle::queued);
  advance(0.06);  // 0.36
  EXPECT_EQ(style(b), LeaveStyle::drop);
  EXPECT_EQ(style(c), LeaveStyle::queued);
  advance(0.3);  // 0.66
  EXPECT_FALSE(onPile(b));
  advance(0.06);  // 0.72
  EXPECT_EQ(style(c), LeaveStyle::drop);
  advance(0.3);  // 1.02: the last card is gone; the hint is flashed again for the card below
  EXPECT_FALSE(onPile(c));
  EXPECT_EQ(state.hint(), Hint("pasted"));
  advance(1.19);
  EXPECT_EQ(state.hint(), Hint("pasted"));
  advance(0.01);
  EXPECT_EQ(state.hint(), Hint());
  EXPECT_TRUE(state.pile().isActive(below));
  EXPECT_EQ(state.pile().released().back().reason(), ReleaseReason::delivered);
}

TEST_F(MoxelStateTest, TheHintGoesAtOnceWhenTheLastCardHasBeenDelivered) {
  const Uuid only = hold();
  state.deliver({only}, "added to note");
  advance(0.3);
  EXPECT_TRUE(state.pile().isEmpty());
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, DeliveryStepsFindNothingToDoAfterTheCardsLeftTheDelivery) {
  struct Row {
    const char* name;
    void (*interrupt)(MoxelState&);
    std::size_t cardsAfterwards;
    Hint hintRightAfter;
  };
  const Row rows[] = {
      {"discard all", [](MoxelState& s) { s.discardAll(); }, 0, std::nullopt},
      // The restore brings back the delivered batch, whose remaining steps then do nothing.
      {"restore", [](MoxelState& s) { s.restoreLast(); }, 3, "restored 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MoxelState fresh{platform().clock, platform().scheduler, platform().random};
    std::vector<Uuid> ids;
    for (int i = 0; i < 3; ++i) {
      HeldScreenshot card(platform().random.uuid(), tinyImage(), 1, sim().clock().now(), false, 8,
                          std::nullopt, std::nullopt);
      ids.push_back(card.id());
      fresh.pile().push(std::move(card));
    }
    fresh.deliver(ids, "pasted");
    advance(0.1);  // the first card is dropping, the others wait their turn
    row.interrupt(fresh);
    EXPECT_EQ(fresh.hint(), row.hintRightAfter);
    advance(1.5);
    EXPECT_EQ(fresh.pile().cards().size(), row.cardsAfterwards);
    EXPECT_TRUE(fresh.pile().leaving().empty());
    EXPECT_EQ(fresh.hint(), Hint()) << "no step showed the delivery's hint again";
  }
}

TEST_F(MoxelStateTest, DeliveringCardsThatAreNotHeldChangesNothingButArmsThePruning) {
  const Uuid held = hold();
  state.dissolve();
  advance(0.26);
  ASSERT_FALSE(onPile(held));
  state.deliver({held, platform().random.uuid()}, "pasted");
  EXPECT_EQ(state.hint(), Hint());
  EXPECT_EQ(state.pile().released().size(), 1u);
  // Re-armed by the delivery, the pruning runs 901 s after it rather than after the shake.
  advance(900.9);
  EXPECT_TRUE(state.pile().canRestore());
  advance(0.1);
  EXPECT_FALSE(state.pile().canRestore());
}

TEST_F(MoxelStateTest, ShakenOffCardGoesAfterItsDissolveUnlessRestoredMeanwhile) {
  const Uuid bottom = hold(true);
  const Uuid top = hold(true);
  state.flashHint("2 held · saved · shake to let go", 2.4);
  state.dissolve();
  EXPECT_EQ(style(top), LeaveStyle::dissolve);
  EXPECT_EQ(state.hint(), Hint());
  EXPECT_EQ(state.pile().top()->id(), bottom);
  advance(0.26);
  EXPECT_FALSE(onPile(top));

  const Uuid next = hold();
  state.dissolve();
  advance(0.1);
  state.restoreLast();
  EXPECT_EQ(state.hint(), Hint("restored"));
  advance(0.16);  // the dissolve's end comes and finds the card held again
  EXPECT_TRUE(state.pile().isActive(next));
  EXPECT_EQ(state.pile().top()->id(), next);
  advance(1.6);
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, RestoreFlashesTheNumberOfCardsItBroughtBack) {
  struct Row {
    int cards;
    Hint hint;
  };
  for (const Row& row : {Row{1, "restored"}, Row{2, "restored 2"}, Row{9, "restored 9"}}) {
    MoxelState fresh{platform().clock, platform().scheduler, platform().random};
    for (int i = 0; i < row.cards; ++i)
      fresh.pile().push(HeldScreenshot(platform().random.uuid(), tinyImage(), 1,
                                       sim().clock().now(), false, 8, std::nullopt, std::nullopt));
    fresh.discardAll();
    fresh.restoreLast();
    EXPECT_EQ(fresh.pile().active().size(), std::size_t(row.cards));
    EXPECT_EQ(fresh.hint(), row.hint);
    advance(1.59);
    EXPECT_EQ(fresh.hint(), row.hint);
    advance(0.01);
    EXPECT_EQ(fresh.hint(), Hint());
  }
}

TEST_F(MoxelStateTest, RestoreAfterTheMemoryExpiredBringsNothingBack) {
  hold();
  state.discardAll();
  sim().scheduler().advanceClockOnly(900.5);  // expired, the pruning timer has not run yet
  EXPECT_TRUE(state.pile().canRestore());
  state.restoreLast();
  EXPECT_TRUE(state.pile().cards().empty());
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, PruningRunsWhileSomethingIsRememberedAndThenStops) {
  hold();
  state.discardAll();
  advance(900.9);
  EXPECT_TRUE(state.pile().canRestore());
  advance(0.1);  // 901 s after the discard
  EXPECT_FALSE(state.pile().canRestore());
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

TEST_F(MoxelStateTest, StashRemembersWithoutHoldingAndLeansAgainstTheCardsCount) {
  struct Row {
    int cardsHeld;
    bool positive;
  };
  for (const Row& row : {Row{0, true}, Row{1, false}, Row{2, true}, Row{3, false}}) {
    MoxelState fresh{platform().clock, platform().scheduler, platform().random};
    for (int i = 0; i < row.cardsHeld; ++i)
      fresh.pile().push(HeldScreenshot(platform().random.uuid(), tinyImage(), 1,
                                       sim().clock().now(), false, 8, std::nullopt, std::nullopt));
    fresh.stash({{tinyImage(), 2.0, sim().clock().now()}});
    EXPECT_EQ(fresh.pile().cards().size(), std::size_t(row.cardsHeld));
    const HeldScreenshot& stashed = fresh.pile().released().back().cards().front();
    EXPECT_FALSE(stashed.kept());
    EXPECT_EQ(fresh.pile().released().back().reason(), ReleaseReason::spurious);
    const double lean = row.positive ? stashed.tilt() : -stashed.tilt();
    EXPECT_GE(lean, 8.0);
    EXPECT_LE(lean, 15.0);
    EXPECT_EQ(fresh.hint(), Hint());
  }
}

// Captures remembered together come back together, in their order, each with its file; none at
// all is no memory.
TEST_F(MoxelStateTest, CapturesStashedTogetherAreOneBatchInTheirOrder) {
  state.stash({});
  EXPECT_FALSE(state.pile().canRestore());
  const Date now = sim().clock().now();
  state.stash({{tinyImage(), 2.0, now - std::chrono::seconds(2), "/captures/older.png"},
               {tinyImage(), 1.0, now - std::chrono::seconds(1), std::nullopt},
               {tinyImage(), 2.0, now, "/captures/newest.png"}});
  ASSERT_EQ(state.pile().released().size(), 1u);
  state.restoreLast();
  const auto cards = state.pile().activeTopFirst();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].captureFile(), std::filesystem::path("/captures/newest.png"));
  EXPECT_EQ(cards[1].captureFile(), std::nullopt);
  EXPECT_EQ(cards[1].scale(), 1.0);
  EXPECT_EQ(cards[2].captureFile(), std::filesystem::path("/captures/older.png"));
  EXPECT_EQ(cards[2].capturedAt(), now - std::chrono::seconds(2));
}

TEST_F(MoxelStateTest, HoverHintsNeedAHeldCardAndClearingSparesShakeHints) {
  state.setHoverHint("double-click to paste");
  EXPECT_EQ(state.hint(), Hint());

  hold();
  state.setHoverHint("double-click to paste");
  EXPECT_EQ(state.hint(), Hint("double-click to paste"));
  state.setHoverHint(std::nullopt);
  EXPECT_EQ(state.hint(), Hint());

  state.flashHint("2 held · shake to discard", 2.4);
  state.setHoverHint(std::nullopt);
  EXPECT_EQ(state.hint(), Hint("2 held · shake to discard"));
  advance(2.4);  // the flash still clears itself
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, RejectWobblesOnlyWithAHeldCard) {
  state.reject("can't paste here");
  EXPECT_EQ(state.rejectTick(), 0);
  EXPECT_EQ(state.hint(), Hint());

  hold();
  state.reject("can't paste here");
  EXPECT_EQ(state.rejectTick(), 1);
  EXPECT_EQ(state.hint(), Hint("can't paste here"));
  advance(2.4);
  EXPECT_EQ(state.hint(), Hint());
}

TEST_F(MoxelStateTest, CardIsFoundOnlyWhileHeldAndNotLeaving) {
  const Uuid id = hold();
  EXPECT_TRUE(state.card(id).has_value());
  state.dissolve();
  EXPECT_FALSE(state.card(id).has_value());
  EXPECT_FALSE(state.card(platform().random.uuid()).has_value());
}

TEST_F(MoxelStateTest, PendingWorkOfAStateThatIsGoneDoesNothing) {
  auto doomed =
      std::make_unique<MoxelState>(platform().clock, platform().scheduler, platform().random);
  HeldScreenshot card(platform().random.uuid(), tinyImage(), 1, sim().clock().now(), false, 8,
                      std::nullopt, std::nullopt);
  const Uuid id = card.id();
  doomed->pile().push(card);
  doomed->pile().push(HeldScreenshot(platform().random.uuid(), tinyImage(), 1, sim().clock().now(),
                                     false, 8, std::nullopt, std::nullopt));
  doomed->deliver({id}, "pasted");
  doomed->flashHint("x", 1);
  doomed.reset();
  sim().scheduler().runUntilIdle();  // would touch freed memory under the sanitizers
  SUCCEED();
}

}  // namespace
}  // namespace moxel
