// The double-click router on a desktop of real simulated applications: what resting on and then
// double-clicking each kind of place does with a held card, the hints the companion shows, the
// saves into Finder folders beside files of the same name, how a paste ends for the first card,
// a batch of cards with one let go on the way or ended by a later card nobody takes, a first
// card read after it was given up on, and the look after mouse-up while the button is
// still held. Every double-click goes the real way, through the event taps and the cursor
// monitor, and the user's clipboard is checked to be back once each delivery is over.
#include "app/delivery/drop_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/paste_policy.h"
#include "delivery_fixture.h"
#include "platform/sim/apps/sim_apps.h"

namespace moxel::delivery_test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

constexpr const char* kFirstName = "Screenshot 2026-01-05 at 2.00.00 PM.png";

Point middleOf(Rect rect) {
  return {rect.midX(), rect.midY()};
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool onlyScreenshotIn(const fs::path& folder) {
  const auto files = filesIn(folder);
  return files.size() == 1 && files.front().starts_with("Screenshot 2026-01-05 at 2.") &&
         files.front().ends_with(" PM.png");
}

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DropRouterTest : public DeliveryTest {
 protected:
  fs::path home() { return platform().locations.homeFolder(); }
  fs::path pastedFolder() { return home() / "Pictures" / "Moxel Dazuvu"; }
  fs::path makeFolder(const std::string& name) {
    const fs::path folder = home() / name;
    fs::create_directories(folder);
    return folder;
  }
  // The card rests a moment first, as a hand does before it double-clicks.
  void restAt(Point point) {
    input().moveTo(point);
    run(0.3);
  }

  // Three cards carried and double-clicked into the front editor's field: the top card is
  // taken, and the batch goes on while the companion shows how many it pastes.
  void startBatchOfThree() {
    batchEditor = &sim().apps().addTextEditor({.frontmost = true});
    batchField = middleOf(batchEditor->fieldFrame());
    launch();
    copyUserText();
    carry(3);
    run(3);
    input().doubleClick(batchField);
    for (int step = 0; step < 300 && state().hint() != "pasted 3"; ++step) run(0.01);
    ASSERT_EQ(state().hint(), "pasted 3");
  }

  sim::SimTextEditor* batchEditor = nullptr;
  Point batchField;
};

TEST_F(DropRouterTest, WhatADoubleClickDoesWithAHeldCardAcrossTheDesktop) {
  sim::SimDesktopBuilder builder(sim().desktop());
  builder.display({1440, 0, 800, 600});
  const fs::path shots = makeFolder("Shots");
  fs::create_directories(home() / "Desktop");
  const sim::SimDefaultDesktop desk = sim().apps().addDefaultDesktop(shots);
  sim::SimTextEditor& notes = sim().apps().addTextEditor({.bundleIdentifier = "com.example.Notes",
                                                          .name = "Notes",
                                                          .window = {1460, 20, 400, 160},
                                                          .multiline = false});
  sim::SimCanvas& board = sim().apps().addCanvas(
      {.window = {1460, 200, 400, 180}, .windowTitle = "Sketch", .doubleClickOpensTextBox = true});
  // A document editor that draws its page itself, in a browser that has no paste of its own.
  const sim::SimAppBuilder docs = builder.app("com.google.Chrome", "Google Chrome");
  docs.window({1880, 20, 340, 200}, "Report")
      .add("AXWebArea", {1880, 50, 340, 170})
      .attribute("AXURL", AccessibilityURL{"https://docs.google.com/document/d/1x/edit"})
      .add("AXGroup", {1880, 50, 340, 170});
  builder.own().window({1880, 240, 200, 150}, "Panel").add("AXButton", {1890, 250, 60, 24});
  launch();
  copyUserText();

  const auto pastedPath = [&] {
    const auto files = filesIn(pastedFolder());
    return files.empty() ? std::string()
                         : PastePolicy::shellQuoted((pastedFolder() / files.back()).string());
  };
  struct Row {
    const char* spot;
    Point point;
    std::optional<std::string> hover;
    const char* action;
    std::optional<std::string> hint;  // the hint the delivery ends with
    bool delivered;                   // the card left the pile
    std::function<bool()> received;   // what the place got
  };
  const std::string toPaste = "double-click to paste";
  const std::string toSave = "double-click to save here";
  const Row rows[] = {
      {"text field", middleOf(notes.fieldFrame()), toPaste, "paste", "pasted", true,
       [&] { return notes.attachments().size() == 1; }},
      {"multi-line field", middleOf(desk.editor->fieldFrame()), toPaste, "paste", "pasted", true,
       [&] { return desk.editor->attachments().size() == 1; }},
      {"terminal", middleOf(desk.terminal->viewFrame()), toPaste, "paste", "pasted path", true,
       [&] { return !pastedPath().empty() && desk.terminal->line() == pastedPath(); }},
      {"web terminal", middleOf(desk.browser->terminalFrame()), toPaste, "checkFocusAfterMouseUp",
       "pasted path", true, [&] { return desk.browser->line() == pastedPath(); }},
      {"canvas", middleOf(desk.canvas->boardFrame()), toPaste, "checkFocusAfterMouseUp", "pasted",
       true, [&] { return desk.canvas->images() == 1; }},
      {"canvas whose double-click opens a text box", middleOf(board.boardFrame()), toPaste,
       "checkFocusAfterMouseUp", "pasted", true,
       [&] { return board.images() == 1 && !board.textBox(); }},
      {"page-drawn document",
       {2050, 150},
       toPaste,
       "checkFocusAfterMouseUp",
       "nothing here took it · still holding it",
       false,
       [] { return true; }},
      {"Finder window",
       {1190, 300},
       toSave,
       "saveToFinder",
       "saved to Shots",
       true,
       [&] { return onlyScreenshotIn(shots); }},
      {"desktop",
       {1200, 700},
       toSave,
       "saveToFinder",
       "saved to Desktop",
       true,
       [&] { return onlyScreenshotIn(home() / "Desktop"); }},
      {"our own window",
       {1980, 300},
       std::nullopt,
       "ignore",
       std::nullopt,
       false,
       [] { return true; }},
      {"nothing",
       {2100, 500},
       std::nullopt,
       "checkFocusAfterMouseUp",
       std::nullopt,
       false,
       [] { return true; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spot);
    state().discardAll();
    carry();
    run(2.5);  // the carry hint has gone
    restAt(row.point);
    EXPECT_EQ(state().hint(), row.hover);

    const std::size_t before = routerActions().size();
    input().doubleClick(row.point);
    const std::vector<std::string> hints = hintsFor(10);
    const auto actions = routerActions();
    ASSERT_EQ(actions.size(), before + 1);
    EXPECT_EQ(actions.back(), row.action);
    if (row.hint) {
      EXPECT_THAT(hints, Contains(*row.hint));
    } else {
      EXPECT_THAT(hints, IsEmpty());
    }
    EXPECT_EQ(held(), row.delivered ? 0u : 1u);
    EXPECT_TRUE(row.received());
    EXPECT_EQ(clipboardText(), kUserText);
    EXPECT_FALSE(shell->router()->isBusy());
  }
  EXPECT_THAT(linesStartingWith("after mouse-up"),
              Contains("after mouse-up: editable=yes focused=yes canvas=no (before: yes) → "
                       "close the text box, paste on canvas"));
}

TEST_F(DropRouterTest, SavesIntoAFinderFolderBesideFilesOfTheSameName) {
  const fs::path shots = makeFolder("Shots");
  { std::ofstream(shots / kFirstName) << "mine"; }
  sim::SimFinder& finder = sim().apps().finder();
  const auto& window = finder.openFolder(shots, {400, 100, 500, 400});
  launch();
  // Three cards taken in the same second, all named alike.
  const Date at = sim().clock().now();
  for (int i = 0; i < 3; ++i) app->carry(cardImage(0xFF000000u + i), 2, at, false);
  const auto cards = app->carried();

  input().doubleClick({650, 300});
  const auto hints = hintsFor(2);
  EXPECT_THAT(hints, Contains("saved 3 to Shots"));
  EXPECT_EQ(held(), 0u);
  EXPECT_THAT(filesIn(shots),
              UnorderedElementsAre(kFirstName, "Screenshot 2026-01-05 at 2.00.00 PM (2).png",
                                   "Screenshot 2026-01-05 at 2.00.00 PM (3).png",
                                   "Screenshot 2026-01-05 at 2.00.00 PM (4).png"));
  EXPECT_EQ(contentsOf(shots / kFirstName), "mine");
  // The top card first, each line naming the file.
  EXPECT_THAT(
      linesStartingWith("saved /"),
      ElementsAre("saved " + (shots / "Screenshot 2026-01-05 at 2.00.00 PM (2).png").string(),
                  "saved " + (shots / "Screenshot 2026-01-05 at 2.00.00 PM (3).png").string(),
                  "saved " + (shots / "Screenshot 2026-01-05 at 2.00.00 PM (4).png").string()));
  (void)window;
  (void)cards;

  // A recording whose movie is gone cannot be saved: the others go, and once they have left the
  // companion says how many stay.
  carry();
  app->carryRecording(home() / "Movies" / "gone.mov", cardImage(), 2, 3);
  carry();
  input().doubleClick({650, 300});
  const auto partial = hintsFor(2);
  EXPECT_THAT(partial, Contains("saved 2 to Shots"));
  EXPECT_THAT(partial, Contains("couldn't save 1"));
  ASSERT_EQ(held(), 1u);
  EXPECT_TRUE(app->carried().front().isMovie());
  EXPECT_EQ(filesIn(shots).size(), 6u);
}

TEST_F(DropRouterTest, HowThePasteOfTheFirstCardEndsDecidesWhatTheCompanionSays) {
  launch();
  copyUserText();
  const fs::path movie = makeFolder("Movies") / "clip 1.mov";
  std::ofstream(movie) << "moov";
  struct Row {
    const char* name;
    bool movieCard;
    std::function<Point()> target;  // opens the place in front and answers where to click
    const char* hint;
    std::size_t held;
  };
  const Rect window{20, 40, 460, 400};
  const auto editor = [&](sim::SimImagePaste images) {
    return [&, images] {
      // A one-line field, whose change the paste can watch.
      auto& made =
          sim().apps().addTextEditor({.window = window, .multiline = false, .images = images});
      return middleOf(made.fieldFrame());
    };
  };
  sim::SimTerminal* terminal = nullptr;
  const Row rows[] = {
      {"an image into a field that takes it", false, editor(sim::SimImagePaste::attaches), "pasted",
       0},
      {"an image into a page's text box that reads it and does nothing", false,
       editor(sim::SimImagePaste::readsAndIgnores), "this field doesn't take images", 1},
      {"a recording into that text box", true, editor(sim::SimImagePaste::readsAndIgnores),
       "this field doesn't take videos", 1},
      {"an image into a field that looks for text only", false, editor(sim::SimImagePaste::ignores),
       "couldn't paste · still holding it", 1},
      {"a recording into a terminal", true,
       [&] {
         terminal = &sim().apps().addTerminal({.window = window});
         return middleOf(terminal->viewFrame());
       },
       "pasted path", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state().discardAll();
    if (row.movieCard) {
      app->carryRecording(movie, cardImage(), 2, 3);
    } else {
      carry();
    }
    const Point point = row.target();
    run(3);
    input().doubleClick(point);
    EXPECT_THAT(hintsFor(10), Contains(row.hint));
    EXPECT_EQ(held(), row.held);
    EXPECT_EQ(clipboardText(), kUserText);
  }
  ASSERT_TRUE(terminal);
  EXPECT_EQ(terminal->line(), PastePolicy::shellQuoted(movie.string()));
}

TEST_F(DropRouterTest, ABatchPastesCardAfterCardAndSkipsOneLetGoOnTheWay) {
  ASSERT_NO_FATAL_FAILURE(startBatchOfThree());
  sim::SimTextEditor& editor = *batchEditor;
  EXPECT_TRUE(shell->router()->isBusy());
  // The user shakes off the next card meanwhile, and double-clicks again (apart enough not to
  // count as the same clicks): that one is ignored.
  state().dissolve();
  run(0.6);
  input().doubleClick(batchField);
  run(12);
  EXPECT_THAT(routerActions(), ElementsAre("paste", "ignore"));
  EXPECT_EQ(editor.attachments().size(), 2u);
  EXPECT_EQ(held(), 0u);
  EXPECT_FALSE(shell->router()->isBusy());

  // Two cards went onto the pasteboard, the second at least 0.45 s after the first was taken,
  // and the user's clipboard came back once, after the last.
  std::vector<double> writes;
  for (const auto& write : board().writes()) {
    if (write.writer == platform().runningApplications.currentProcessId())
      writes.push_back(write.atSeconds);
  }
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_GE(writes[1] - writes[0], DropRouter::kNextCardSeconds);
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_EQ(board().lastWriter(), platform().runningApplications.currentProcessId());
}

TEST_F(DropRouterTest, ALaterCardNobodyTakesEndsTheBatchAndTheRestStaysHeld) {
  ASSERT_NO_FATAL_FAILURE(startBatchOfThree());
  sim::SimTextEditor& editor = *batchEditor;
  ASSERT_EQ(editor.attachments().size(), 1u);
  // The editor goes away between the first card and the second: the second is never read.
  editor.quit();
  EXPECT_THAT(hintsFor(12, 0.05), Contains("couldn't paste the rest"));
  EXPECT_EQ(held(), 2u);
  EXPECT_FALSE(shell->router()->isBusy());
  EXPECT_EQ(clipboardText(), kUserText);
}

TEST_F(DropRouterTest, AFirstCardReadAfterItWasGivenUpOnIsDeliveredAfterAll) {
  // A busy application reads the pasteboard 2.5 s after ⌘V, when the paste has been judged
  // failed: the card it took leaves the pile then, the other stays.
  sim::SimTextEditor& editor =
      sim().apps().addTextEditor({.reads = sim::SimPasteReading::after(2.5), .frontmost = true});
  const Point field = middleOf(editor.fieldFrame());
  launch();
  copyUserText();
  carry(2);
  const Uuid top = app->carried().front().id();
  run(3);
  input().doubleClick(field);
  const auto hints = hintsFor(12, 0.05);
  EXPECT_THAT(hints, Contains("couldn't paste · still holding it"));
  EXPECT_THAT(hints, Contains("pasted"));
  ASSERT_EQ(held(), 1u);
  EXPECT_NE(app->carried().front().id(), top);
  EXPECT_EQ(editor.attachments().size(), 1u);
  EXPECT_THAT(linesStartingWith("paste: read "), ElementsAre(::testing::EndsWith("landed late")));
  EXPECT_FALSE(shell->router()->isBusy());
  EXPECT_EQ(clipboardText(), kUserText);
}

TEST_F(DropRouterTest, AnUnclearDoubleClickIsLookedAtAgainOnceTheButtonIsUpOrAfterASecond) {
  const auto desk = sim().apps().addDefaultDesktop(makeFolder("Shots"));
  launch();
  struct Row {
    const char* name;
    Point point;
    double holdSeconds;  // the button stays down after the second press
    double lookAfter;    // seconds from the double-click to the look after mouse-up
  };
  const Row rows[] = {
      {"a canvas, the button up at once", middleOf(desk.canvas->boardFrame()), 0, 0.1},
      {"a canvas, the button held", middleOf(desk.canvas->boardFrame()), 3, 1.1},
      {"a browser's page, the button up at once", middleOf(desk.browser->terminalFrame()), 0, 0.2},
      {"a browser's page, the button held", middleOf(desk.browser->terminalFrame()), 3, 1.2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state().discardAll();
    carry();
    input().moveTo(row.point);
    run(3);
    const std::size_t before = linesStartingWith("after mouse-up").size();
    input().click(row.point);
    input().mouseDown();
    const double start = sim().clock().monotonicSeconds();
    double lookedAt = -1;
    for (int step = 0; step < 400; ++step) {
      if (row.holdSeconds > 0 && sim().clock().monotonicSeconds() - start >= row.holdSeconds &&
          input().pressedButtons() != 0) {
        input().mouseUp();
      }
      if (row.holdSeconds == 0 && input().pressedButtons() != 0) input().mouseUp();
      run(0.005);
      if (lookedAt < 0 && linesStartingWith("after mouse-up").size() > before)
        lookedAt = sim().clock().monotonicSeconds() - start;
    }
    EXPECT_NEAR(lookedAt, row.lookAfter, 0.03);
    run(10);
    EXPECT_EQ(held(), 0u);
  }
}

}  // namespace
}  // namespace moxel::delivery_test
