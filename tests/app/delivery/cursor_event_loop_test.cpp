// The host's cursor-event loop, driven by scripted pointer input through the event taps and the
// cursor monitor: hover hints after a rest of 0.22 s, one classification at a time for the
// newest point, none of it while nothing is held, shakes that let cards go, the clipboard kept at
// a click, and double-clicks left to a capability's drop zone.
#include "app/delivery/cursor_event_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery_fixture.h"
#include "platform/sim/apps/sim_apps.h"

namespace moxel::delivery_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Point centre(Rect rect) {
  return {rect.midX(), rect.midY()};
}

class CursorEventLoopTest : public DeliveryTest {
 protected:
  // An editor on the left, a Finder folder window on the right, and a card held whose carry
  // hint has gone.
  void setUpDesk(bool holding = true) {
    editor = &sim().apps().addTextEditor({.window = {20, 40, 460, 400}, .frontmost = true});
    folder = platform().locations.homeFolder() / "Shots";
    std::filesystem::create_directories(folder);
    sim().apps().finder().openFolder(folder, {960, 40, 460, 400});
    launch();
    if (holding) {
      carry();
      run(2.5);
    }
  }
  CursorEventLoop& loop() { return *shell->cursorEventLoop(); }
  Point field() { return centre(editor->fieldFrame()); }
  static constexpr Point kFolderList{1190, 300};

  sim::SimTextEditor* editor = nullptr;
  std::filesystem::path folder;
};

TEST_F(CursorEventLoopTest, AHintIsLookedForOnlyOnceThePointerHasRested) {
  setUpDesk();
  input().moveTo(field());
  run(0.219);
  EXPECT_EQ(loop().hoverGeneration(), 0u);
  EXPECT_EQ(state().hint(), std::nullopt);
  run(0.002);
  EXPECT_EQ(loop().hoverGeneration(), 1u);
  EXPECT_EQ(state().hint(), "double-click to paste");

  // Every move starts the rest over.
  input().moveTo({1100, 200});
  run(0.1);
  input().moveTo(kFolderList);
  run(0.2);
  EXPECT_EQ(loop().hoverGeneration(), 1u);
  EXPECT_EQ(state().hint(), "double-click to paste");
  run(0.021);
  EXPECT_EQ(loop().hoverGeneration(), 2u);
  EXPECT_EQ(state().hint(), "double-click to save here");

  // Over nothing a delivery could use (the editor's title bar), the hint goes.
  input().moveTo({250, 44});
  run(0.3);
  EXPECT_EQ(state().hint(), std::nullopt);
}

TEST_F(CursorEventLoopTest, WithNothingHeldThePointerIsPassedOver) {
  copyUserText();
  setUpDesk(/*holding=*/false);
  input().moveTo(field());
  run(0.5);
  input().doubleClick(field());
  run(3);
  EXPECT_EQ(loop().hoverGeneration(), 0u);
  EXPECT_EQ(app->pasteJobs().remembered, std::nullopt);
  EXPECT_THAT(routerActions(), IsEmpty());
  EXPECT_THAT(linesStartingWith("double-click on"), IsEmpty());
  EXPECT_TRUE(editor->attachments().empty());
}

TEST_F(CursorEventLoopTest, RestsDuringASlowClassificationWaitAndOnlyTheNewestIsAsked) {
  setUpDesk();
  // Every question to the editor costs the asker a tenth of a second.
  sim::SimAppBuilder(sim().desktop(), editor->pid()).slow(0.1);
  input().moveTo(field());
  run(0.23);
  ASSERT_EQ(loop().hoverGeneration(), 1u);
  ASSERT_TRUE(loop().hoverInFlight());

  // The pointer rests twice more while the editor is still being asked.
  input().moveTo({1100, 250});
  run(0.25);
  input().moveTo(kFolderList);
  run(0.25);
  EXPECT_TRUE(loop().hoverInFlight());
  EXPECT_EQ(loop().hoverGeneration(), 1u);

  // The editor's answer is for a place the pointer has left: it is dropped, and one more
  // classification runs, for where the pointer rests now.
  const auto hints = hintsFor(5);
  EXPECT_THAT(hints, ElementsAre("double-click to save here"));
  EXPECT_EQ(loop().hoverGeneration(), 2u);
  EXPECT_FALSE(loop().hoverInFlight());
}

TEST_F(CursorEventLoopTest, OverItsOwnWindowTheApplicationOffersNothing) {
  sim::SimDesktopBuilder(sim().desktop())
      .own()
      .window({500, 500, 200, 150}, "Panel")
      .add("AXButton", {510, 510, 60, 24});
  setUpDesk();
  input().moveTo(field());
  run(0.3);
  ASSERT_EQ(state().hint(), "double-click to paste");
  input().moveTo({540, 520});
  run(0.3);
  EXPECT_EQ(state().hint(), std::nullopt);
}

TEST_F(CursorEventLoopTest, ABrowserIsAskedToShowItsPageTheFirstTimeThePointerRestsOnIt) {
  setUpDesk();
  sim::SimWebTerminal& browser = sim().apps().addWebTerminal({.window = {500, 460, 440, 400}});
  EXPECT_FALSE(shell->webAccessibility().wasAttempted(browser.pid()));
  input().moveTo(centre(browser.terminalFrame()));
  run(0.3);
  EXPECT_TRUE(shell->webAccessibility().wasAttempted(browser.pid()));
  EXPECT_EQ(state().hint(), "double-click to paste");
}

TEST_F(CursorEventLoopTest, ACapabilitysDropZoneTakesItsRestsAndDoubleClicks) {
  setUpDesk();
  // Its zone is the editor's window, asked in the window system's space (y up from the bottom
  // of the 900 point high display).
  app->setDropZone(
      DropZone("drop to attach", [](Point p) { return p.x >= 20 && p.x <= 480 && p.y >= 460; }),
      "moxel.notes");
  input().moveTo(field());
  run(0.3);
  EXPECT_EQ(state().hint(), "drop to attach");
  EXPECT_EQ(loop().hoverGeneration(), 0u);
  input().doubleClick(field());
  run(3);
  EXPECT_THAT(linesStartingWith("double-click on"), IsEmpty());
  EXPECT_THAT(routerActions(), IsEmpty());
  EXPECT_EQ(held(), 1u);
}

TEST_F(CursorEventLoopTest, WhileACaptureInterfaceIsUpMovesAreIgnoredAndTheRouterRefuses) {
  setUpDesk();
  app->setCaptureUIVisible(true, "moxel.screenshots");
  input().moveTo(field());
  run(0.5);
  EXPECT_EQ(loop().hoverGeneration(), 0u);
  input().doubleClick(field());
  run(3);
  EXPECT_THAT(routerActions(), ElementsAre("ignore"));
  EXPECT_EQ(held(), 1u);
  EXPECT_TRUE(editor->attachments().empty());
}

TEST_F(CursorEventLoopTest, ShakingLetsGoOfTheTopCardAndShakingOnOfAll) {
  setUpDesk(/*holding=*/false);
  carry(3);
  run(2.5);
  // Back and forth over 100 points, 12.5 points every 1/64 s.
  int sample = 0;
  const auto shake = [&](int samples) {
    for (int i = 0; i < samples; ++i, ++sample) {
      const int phase = sample % 16;
      const double x = 12.5 * (phase <= 8 ? phase : 16 - phase);
      input().moveTo({600 + x, 600});
      run(1.0 / 64);
    }
  };
  shake(36);
  EXPECT_THAT(linesStartingWith("shake"), ElementsAre("shake → discard"));
  run(0.3);
  EXPECT_EQ(held(), 2u);
  shake(40);
  EXPECT_THAT(linesStartingWith("long shake"), ElementsAre("long shake → discard all"));
  EXPECT_EQ(held(), 0u);
  EXPECT_TRUE(state().pile().canRestore());
}

TEST_F(CursorEventLoopTest, AClickKeepsTheUsersClipboardUnlessAPasteStillHoldsIt) {
  copyUserText();
  setUpDesk();
  PasteJobs& jobs = app->pasteJobs();

  input().click({700, 880});
  run(0);
  ASSERT_TRUE(jobs.remembered);
  const double firstAt = jobs.remembered->at;
  EXPECT_EQ(jobs.remembered->count, board().changeCount());
  EXPECT_EQ(jobs.remembered->snapshot, PasteboardSnapshot(platform().pasteboard));

  // An unchanged clipboard is not copied again; only the time is renewed.
  run(1);
  input().click({700, 870});
  run(0);
  EXPECT_EQ(jobs.remembered->at, firstAt + 1);
  EXPECT_EQ(jobs.remembered->count, board().changeCount());

  // A double-click pastes; a click while that paste holds the pasteboard keeps nothing.
  run(1);
  input().doubleClick(field());
  run(1);
  ASSERT_TRUE(jobs.stillRestoring());
  const auto kept = jobs.remembered;
  input().click({700, 860});
  run(0.1);
  EXPECT_EQ(jobs.remembered->at, kept->at);
  EXPECT_EQ(jobs.remembered->snapshot, kept->snapshot);
  run(10);
  EXPECT_EQ(clipboardText(), kUserText);

  // Once it is back, a click with a card held keeps a new copy of whatever the user has copied
  // since.
  EXPECT_EQ(held(), 0u);
  carry();
  copyUserText("something newer");
  input().click({700, 850});
  run(0);

  EXPECT_EQ(jobs.remembered->count, board().changeCount());
  EXPECT_EQ(jobs.remembered->snapshot, PasteboardSnapshot(platform().pasteboard));
}

}  // namespace
}  // namespace moxel::delivery_test
