// The host services as capabilities use them: cards carried and let go, claims on the screen
// per owner and their withdrawal when a capability stops, drop zones and the captures folder.
#include "app/host/app_delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/test_capability.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Hint = std::optional<std::string>;
using Ids = std::vector<std::string>;

Image tinyImage() {
  return Image(4, 2, std::vector<std::uint32_t>(8, 0xFF102030u));
}

sim::SimConfig debugLogging() {
  sim::SimConfig config;
  config.environment = {{"MOXEL_DEBUG", "1"}};
  return config;
}

class AppDelegateTest : public SimDesktopTest {
 protected:
  AppDelegateTest() : SimDesktopTest(debugLogging()) {}

  void carry(bool kept = false) { app->carry(tinyImage(), 2.0, sim().clock().now(), kept); }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  const Hint& hint() const { return app->state().hint(); }
  double lastTilt() const { return app->state().pile().cards().back().tilt(); }
  // Two counted reversals of a fast back-and-forth, short of a shake, fed to the gesture
  // itself so that they gather whether the gate is open or not.
  void gatherReversals() {
    app->shake().gesture().reset();
    double t = sim().clock().monotonicSeconds();
    for (double x : {0.0, 100.0, 0.0, 100.0}) app->shake().gesture().feed(x, 0, t += 0.1);
    ASSERT_EQ(app->shake().gesture().single().pendingReversals(), 2);
  }
  int pendingReversals() const { return app->shake().gesture().single().pendingReversals(); }

  std::shared_ptr<AppDelegate> app = AppDelegate::make(platform(), {});
};

TEST_F(AppDelegateTest, CarriedCardsLeanAlternatelyAndFlashTheirCountedHint) {
  struct Row {
    bool kept;
    bool leansRight;
    Hint hint;
  };
  const Row rows[] = {
      {true, true, "saved · shake to let go"},
      {false, false, "2 held · shake to discard"},
      {true, true, "3 held · saved · shake to let go"},
      {false, false, "4 held · shake to discard"},
  };
  for (const Row& row : rows) {
    carry(row.kept);
    const double lean = row.leansRight ? lastTilt() : -lastTilt();
    EXPECT_GE(lean, 8.0);
    EXPECT_LE(lean, 15.0);
    EXPECT_EQ(app->state().pile().cards().back().kept(), row.kept);
    EXPECT_EQ(hint(), row.hint);
  }
  advance(2.39);
  EXPECT_EQ(hint(), Hint("4 held · shake to discard"));
  advance(0.01);
  EXPECT_EQ(hint(), Hint());
}

// A kept card whose file could not be written must not read as saved, and a shake then keeps
// it for "Restore Last Screenshot" like any card that exists nowhere else.
TEST_F(AppDelegateTest, AKeptCardWhoseFileFailedIsNoLongerKeptAndSaysSo) {
  const Date first = sim().clock().now();
  carry(true);
  advance(1);
  carry(true);
  app->keptCopyFailed(first);
  const auto cards = app->state().pile().cards();
  EXPECT_FALSE(cards[0].kept());
  EXPECT_TRUE(cards[1].kept());
  EXPECT_EQ(hint(), Hint("2 held · couldn't save · double-click to paste"));

  advance(3);
  app->keptCopyFailed(first);  // nothing kept from then any more: nothing to say
  EXPECT_EQ(hint(), Hint());

  app->state().discardAll();
  advance(1);
  ASSERT_TRUE(app->state().pile().canRestore());
  app->state().restoreLast();
  EXPECT_EQ(app->carried().size(), 2u);
}

TEST_F(AppDelegateTest, ALeavingCardCountsForTheLeanButNotForTheHint) {
  carry(true);
  app->state().dissolve();  // still on the pile for its dissolve
  carry(true);
  EXPECT_LE(lastTilt(), -8.0);
  EXPECT_EQ(hint(), Hint("saved · shake to let go"));
  EXPECT_EQ(sim().systemLog().lines().back(), "[MoxelCursor] holding 2");
}

TEST_F(AppDelegateTest, RecordingsAreCarriedKeptWithTheirMovieAndOwnHint) {
  app->carryRecording("/movies/Screen Recording.mov", tinyImage(), 2.0, 12.5);
  const HeldScreenshot& card = app->state().pile().cards().back();
  EXPECT_TRUE(card.isMovie());
  EXPECT_TRUE(card.kept());
  EXPECT_EQ(card.duration(), 12.5);
  EXPECT_EQ(card.capturedAt(), sim().clock().now());
  EXPECT_EQ(hint(), Hint("recording · double-click a text box to share"));
  EXPECT_EQ(sim().systemLog().lines().back(), "[MoxelCursor] holding 1 (recording)");
  advance(2.79);
  EXPECT_EQ(hint(), Hint("recording · double-click a text box to share"));
  advance(0.01);
  EXPECT_EQ(hint(), Hint());

  carry();
  app->carryRecording("/movies/Screen Recording 2.mov", tinyImage(), 2.0, 3);
  EXPECT_EQ(hint(), Hint("3 held · saved · shake to let go"));
  advance(2.4);
  EXPECT_EQ(hint(), Hint());
}

TEST_F(AppDelegateTest, EveryCarriedCardStartsTheShakeOver) {
  carry();
  gatherReversals();
  carry();
  EXPECT_EQ(pendingReversals(), 0);
  gatherReversals();
  app->carryRecording("/movies/a.mov", tinyImage(), 1, 1);
  EXPECT_EQ(pendingReversals(), 0);
}

TEST_F(AppDelegateTest, KeptForRestoreIsNotHeldButComesBackWithRestore) {
  carry();
  gatherReversals();
  advance(2.4);
  app->keepForRestore({{tinyImage(), 2.0, sim().clock().now()}});
  EXPECT_EQ(app->state().pile().cards().size(), 1u);
  EXPECT_EQ(hint(), Hint());
  EXPECT_EQ(pendingReversals(), 2);
  app->state().restoreLast();
  EXPECT_EQ(app->carried().size(), 2u);
  EXPECT_FALSE(app->carried().front().kept());
  EXPECT_EQ(hint(), Hint("restored"));
}

TEST_F(AppDelegateTest, CarriedListsTheActiveCardsTopFirst) {
  EXPECT_TRUE(app->carried().empty());
  carry();
  carry();
  carry();
  const auto& cards = app->state().pile().cards();
  const std::vector<Uuid> bottomFirst{cards[0].id(), cards[1].id(), cards[2].id()};
  app->state().dissolve();
  const auto carried = app->carried();
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].id(), bottomFirst[1]);
  EXPECT_EQ(carried[1].id(), bottomFirst[0]);

  app->delivered({bottomFirst[0], bottomFirst[1]}, "pasted");
  EXPECT_TRUE(app->carried().empty()) << "every card is leaving";
}

TEST_F(AppDelegateTest, DeliveredCardsLeave036SecondsApartWithTheHint) {
  for (int i = 0; i < 3; ++i) carry();
  std::vector<Uuid> ids;
  for (const auto& card : app->carried()) ids.push_back(card.id());  // top first
  app->delivered(ids, "added 3 to note");

  const auto onPile = [&](const Uuid& id) { return app->state().pile().card(id).has_value(); };
  const auto dropping = [&](const Uuid& id) {
    return app->state().pile().style(id) == LeaveStyle::drop;
  };
  advance(0);
  EXPECT_TRUE(dropping(ids[0]));
  EXPECT_FALSE(dropping(ids[1]));
  EXPECT_EQ(hint(), Hint("added 3 to note"));
  advance(0.35);
  EXPECT_FALSE(onPile(ids[0]));
  EXPECT_FALSE(dropping(ids[1]));
  advance(0.01);  // 0.36
  EXPECT_TRUE(dropping(ids[1]));
  advance(0.35);  // 0.71
  EXPECT_FALSE(onPile(ids[1]));
  EXPECT_FALSE(dropping(ids[2]));
  advance(0.01);  // 0.72
  EXPECT_TRUE(dropping(ids[2]));
  advance(0.3);  // 1.02
  EXPECT_TRUE(app->state().pile().isEmpty());
  EXPECT_EQ(hint(), Hint());
}

TEST_F(AppDelegateTest, ThePileKeepsItsBoundsForCardsCarriedShakenOffAndRestored) {
  // Four cards shaken off one by one: only the three latest shakes are remembered.
  for (int i = 0; i < 4; ++i) carry();
  const auto cards = app->state().pile().cards();
  for (int i = 0; i < 4; ++i) {
    app->state().dissolve();
    advance(0.26);
  }
  ASSERT_TRUE(app->state().pile().isEmpty());
  EXPECT_EQ(app->state().pile().released().size(), 3u);
  // Shaken off from the top down, so they come back from the bottom up.
  for (int i = 0; i < 3; ++i) {
    app->state().restoreLast();
    EXPECT_EQ(app->carried().front().id(), cards[i].id());
  }
  app->state().restoreLast();
  EXPECT_EQ(app->carried().size(), 3u) << "the first shake, of the top card, was forgotten";

  // Ten cards let go at once stay one batch, over the card bound, until 900 s have passed.
  for (int i = 0; i < 7; ++i) carry();
  app->state().discardAll();
  advance(900);
  EXPECT_TRUE(app->state().pile().canRestore());
  advance(1);
  EXPECT_FALSE(app->state().pile().canRestore());
  app->state().restoreLast();
  EXPECT_TRUE(app->carried().empty());
}

TEST_F(AppDelegateTest, CaptureInterfaceClaimsHideTheCompanionUntilTheLastOwnerReleases) {
  carry();
  struct Step {
    bool visible;
    const char* owner;
    bool hidden;
    bool shakeStartsOver;
  };
  const Step steps[] = {
      {false, "never.claimed", false, false},
      {true, "moxel.screenshots", true, true},
      {true, "moxel.screenshots", true, false},
      {true, "moxel.screen-recording.ink", true, false},
      {false, "moxel.screenshots", true, false},
      {false, "moxel.screenshots", true, false},
      {false, "moxel.screen-recording.ink", false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.visible ? "claim " : "release ") + step.owner);
    gatherReversals();
    app->setCaptureUIVisible(step.visible, step.owner);
    EXPECT_EQ(app->state().hiddenForCapture(), step.hidden);
    EXPECT_EQ(app->shake().captureUIVisible(), step.hidden);
    EXPECT_EQ(app->isScreenBusy(), step.hidden);
    EXPECT_EQ(pendingReversals() == 0, step.shakeStartsOver);
  }
}

TEST_F(AppDelegateTest, AnExclusiveClaimMakesTheScreenBusyWithoutHidingTheCompanion) {
  EXPECT_FALSE(app->isScreenBusy());
  app->setExclusive(true, "moxel.screen-recording");
  EXPECT_TRUE(app->isScreenBusy());
  EXPECT_FALSE(app->state().hiddenForCapture());
  app->setExclusive(false, "someone.else");
  EXPECT_TRUE(app->isScreenBusy());
  app->setExclusive(false, "moxel.screen-recording");
  EXPECT_FALSE(app->isScreenBusy());
}

TEST_F(AppDelegateTest, DropZonesAreKeptPerOwnerReplacedAndRemoved) {
  const auto left = [](Point p) { return p.x < 100; };
  const auto right = [](Point p) { return p.x >= 500; };
  const auto hintAt = [&](double x) -> Hint {
    auto zone = app->dropZone({x, 10});
    return zone ? Hint(zone->hint) : Hint();
  };

  app->setDropZone(std::nullopt, "moxel.notes");  // nothing to remove
  EXPECT_EQ(hintAt(50), Hint());

  app->setDropZone(DropZone("double-click to add to note", left), "moxel.notes");
  app->setDropZone(DropZone("other", right), "other.owner");
  EXPECT_EQ(hintAt(50), Hint("double-click to add to note"));
  EXPECT_EQ(hintAt(600), Hint("other"));
  EXPECT_EQ(hintAt(300), Hint());

  app->setDropZone(DropZone("moved", right), "moxel.notes");
  EXPECT_EQ(hintAt(50), Hint());
  EXPECT_NE(hintAt(600), Hint());

  app->setDropZone(std::nullopt, "moxel.notes");
  app->setDropZone(std::nullopt, "other.owner");
  EXPECT_EQ(hintAt(600), Hint());
}

TEST_F(AppDelegateTest, AZoneWhoseOwnerIsGoneAnswersFalse) {
  struct NoteWindow {
    bool contains(Point p) const { return p.x < 100; }
  };
  auto window = std::make_shared<NoteWindow>();
  app->setDropZone(DropZone("double-click to add to note",
                            [weak = std::weak_ptr<NoteWindow>(window)](Point p) {
                              auto alive = weak.lock();
                              return alive && alive->contains(p);
                            }),
                   "moxel.notes");
  EXPECT_TRUE(app->dropZone({50, 50}).has_value());
  window.reset();
  EXPECT_FALSE(app->dropZone({50, 50}).has_value());
}

TEST_F(AppDelegateTest, CapturesFolderIsReadAfreshFromTheSettings) {
  EXPECT_EQ(app->capturesFolder(), sim().locations().homeFolder() / "Desktop");
  const auto chosen = sim().locations().homeFolder() / "Kept";
  app->settings().setCapturesFolder(chosen);
  EXPECT_EQ(app->capturesFolder(), chosen);
}

// A host over two test capabilities that claim what the built-in ones will.
class HostWithCapabilitiesTest : public AppDelegateTest {
 protected:
  HostWithCapabilitiesTest() {
    notes = std::make_shared<TestCapability>(testManifest("moxel.notes"), journal);
    recording = std::make_shared<TestCapability>(testManifest("moxel.screen-recording"), journal);
    notes->onActivate = [](MoxelHost& host) {
      host.setDropZone(DropZone("double-click to add to note", [](Point) { return true; }),
                       "moxel.notes");
    };
    recording->onActivate = [](MoxelHost& host) {
      host.setExclusive(true, "moxel.screen-recording");
      host.setCaptureUIVisible(true, "moxel.screen-recording");
      host.setDropZone(DropZone("recording", [](Point) { return true; }), "moxel.screen-recording");
    };
    app = AppDelegate::make(platform(), {notes, recording});
    app->capabilities().start(app);
  }

  std::shared_ptr<TestCapability::Journal> journal = std::make_shared<TestCapability::Journal>();
  std::shared_ptr<TestCapability> notes;
  std::shared_ptr<TestCapability> recording;
};

TEST_F(HostWithCapabilitiesTest, CapabilitiesAndHostHoldEachOtherWeakly) {
  EXPECT_EQ(recording->host(), app);
  EXPECT_EQ(notes->host(), app);
  EXPECT_EQ(app.use_count(), 1) << "only the test owns the host";

  // The host owns its capabilities through the registry; the test's references are the rest.
  EXPECT_EQ(recording.use_count(), 2);
}

TEST_F(HostWithCapabilitiesTest, DeactivationWithdrawsTheClaimsMadeUnderTheCapabilitysId) {
  app->setCaptureUIVisible(true, "moxel.screen-recording.ink");
  app->capabilities().setEnabled("moxel.screen-recording", false);

  // The ink claim is the capability's own to release.
  EXPECT_TRUE(app->state().hiddenForCapture());
  EXPECT_TRUE(app->isScreenBusy());
  EXPECT_EQ(app->dropZone({0, 0})->hint, "double-click to add to note");

  app->setCaptureUIVisible(false, "moxel.screen-recording.ink");
  EXPECT_FALSE(app->state().hiddenForCapture());
  EXPECT_FALSE(app->shake().captureUIVisible());
  EXPECT_FALSE(app->isScreenBusy()) << "the exclusive claim went with the capability";

  app->capabilities().setEnabled("moxel.notes", false);
  EXPECT_FALSE(app->dropZone({0, 0}).has_value());
}

TEST_F(HostWithCapabilitiesTest, StopAllWithdrawsEveryCapabilitysClaims) {
  app->capabilities().stopAll();
  EXPECT_FALSE(app->state().hiddenForCapture());
  EXPECT_FALSE(app->isScreenBusy());
  EXPECT_FALSE(app->dropZone({0, 0}).has_value());
  EXPECT_EQ(*journal, (Ids{"activate moxel.notes", "activate moxel.screen-recording",
                           "deactivate moxel.notes", "deactivate moxel.screen-recording"}));
}

TEST_F(HostWithCapabilitiesTest, AReactivatedCapabilityClaimsAgainOnTheSameHost) {
  app->capabilities().setEnabled("moxel.screen-recording", false);
  EXPECT_FALSE(app->isScreenBusy());
  app->capabilities().setEnabled("moxel.screen-recording", true);
  EXPECT_EQ(recording->host(), app);
  EXPECT_TRUE(app->isScreenBusy());
  EXPECT_TRUE(app->state().hiddenForCapture());
}

TEST_F(AppDelegateTest, TheBuiltInCapabilitiesStartStopAndStartAgainAgainstTheHost) {
  auto host = AppDelegate::make(platform());
  CapabilityRegistry& registry = host->capabilities();
  const auto isActive = [&](const auto& capability) {
    return registry.isActive(capability->manifest().id);
  };
  // Those not built yet are never switched on.
  const auto expected = [](const auto& capability) { return capability->manifest().available; };
  registry.start(host);
  for (const auto& capability : registry.all())
    EXPECT_EQ(isActive(capability), expected(capability));
  EXPECT_EQ(host.use_count(), 1) << "capabilities hold their host weakly";

  for (const auto& capability : registry.all()) {
    registry.setEnabled(capability->manifest().id, false);
    EXPECT_FALSE(isActive(capability));
    registry.setEnabled(capability->manifest().id, true);
    EXPECT_EQ(isActive(capability), expected(capability));
  }
  registry.stopAll();
  for (const auto& capability : registry.all()) EXPECT_FALSE(isActive(capability));
}

}  // namespace
}  // namespace moxel
