// A paste job up to ⌘V: how long it waits for the double-click's button, how it treats a
// terminal, whom it brings forward and where its keys go, which keys it presses before ⌘V,
// what it offers, and that nothing is written when the card cannot be offered.
#include "app/delivery/paste_job.h"
#include "app/delivery/pasted_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paste_job_fixture.h"

namespace moxel::paste_job_test {
namespace {

namespace fs = std::filesystem;
using Kind = PasteTarget::Outcome::Kind;
using Route = sim::SimKeyEvents::Route;

// Seconds from `from` to the first key down of `keyCode` since then; absent when there was none.
std::optional<double> keyDownAfter(const std::vector<sim::SimKeyEvents::Post>& posts,
                                   std::int64_t keyCode, double from) {
  for (const auto& post : posts) {
    if (post.atSeconds >= from && post.event.isDown && post.event.keyCode == keyCode)
      return post.atSeconds - from;
  }
  return std::nullopt;
}

// Within the 0.02 s of one more look after `from`.
void expectSoonAfter(double seconds, double from) {
  EXPECT_GE(seconds, from - 1e-6);
  EXPECT_LE(seconds, from + 0.025);
}

TEST_F(PasteJobTest, AHeldButtonDelaysThePasteUpToOneSecond) {
  struct Row {
    std::optional<double> releaseAfter;  // absent: up before the job starts
    double pasteFrom;                    // ⌘V goes down soon after this
  };
  // ⌘V follows the release (seen at the next 0.02 s look), 0.08 s of rest, Right Arrow with its
  // 15 ms and the 0.06 s pause; a button held on goes ahead at 1.0 s.
  const std::vector<Row> rows{
      {std::nullopt, 0.155},
      {0.5, 0.655},
      {3.0, 1.155},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.releaseAfter ? *row.releaseAfter : 0);
    auto& editor = apps().addTextEditor({.frontmost = true});
    const Rect field = editor.fieldFrame();
    input().moveTo({field.x + 20, field.y + 10});
    if (row.releaseAfter) {
      input().mouseDown();
      platform().scheduler.mainQueue().asyncAfter(*row.releaseAfter, [this] { input().mouseUp(); });
    }
    Reports reports;
    const double start = now();
    auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
    run(row.pasteFrom - 0.01);
    EXPECT_FALSE(keyDownAfter(keys().posts(), key_code::v, start)) << "⌘V came early";
    runUntilSent(*job);
    const auto pasted = keyDownAfter(keys().posts(), key_code::v, start);
    ASSERT_TRUE(pasted);
    expectSoonAfter(*pasted, row.pasteFrom);
    sim().scheduler().runUntilIdle();
    editor.quit();
  }
}

TEST_F(PasteJobTest, ATerminalKnownByItsBundleIDGetsTheSavedFilesQuotedPath) {
  // The spot classifier saw a text field; the application is a terminal all the same.
  auto& terminal = apps().addTerminal({.frontmost = true});
  Reports reports;
  auto job = startJob({.pid = terminal.pid(),
                       .element = terminal.viewElement(),
                       .surface = PasteTarget::Surface::field},
                      reports);
  runUntilSent(*job);
  EXPECT_TRUE(job->isTerminal());

  const fs::path folder = PasteTarget::pastedFolder(platform().locations);
  ASSERT_EQ(job->delivery().kind, PasteTarget::Delivery::Kind::path);
  const fs::path file = job->delivery().file;
  EXPECT_EQ(file.parent_path(), folder);
  EXPECT_TRUE(fs::is_regular_file(file));

  const auto& payload = job->promise()->payload();
  const std::string quoted = PastePolicy::shellQuoted(file.string());
  ASSERT_TRUE(payload.contains(pasteboard_type::string));
  const Bytes& text = payload.find(pasteboard_type::string)->second;
  EXPECT_EQ(std::string(text.begin(), text.end()), quoted);
  EXPECT_EQ(quoted.front(), '\'') << "the name holds spaces";
  EXPECT_EQ(quoted.back(), ' ');
  EXPECT_TRUE(payload.contains(pasteboard_type::fileURL));
  EXPECT_TRUE(payload.contains(pasteboard_type::png));

  ASSERT_TRUE(runUntil([&] { return !reports.outcomes.empty(); }));
  EXPECT_EQ(terminal.line(), quoted);
  EXPECT_EQ(reports.outcomes.front(), PasteTarget::Outcome::accepted(job->delivery()));
  EXPECT_EQ(keyDownCodes(), std::vector<std::int64_t>{key_code::v}) << "no Right Arrow";
  EXPECT_EQ(linesStartingWith("paste: sent ⌘V via session (target pid " +
                              std::to_string(terminal.pid()) + ", path)")
                .size(),
            1u);
}

TEST_F(PasteJobTest, ATerminalPasteWaitsForTheClickAndTheClipboardToSettle) {
  struct Row {
    std::string name;
    bool holdButton;
    std::vector<double> foreignWritesAt;  // another application writes the pasteboard then
    double writeFrom;                     // the card goes on the pasteboard soon after this
  };
  // Going ahead is followed by the 0.06 s pause before the card is written.
  const std::vector<Row> rows{
      {"0.14 s after the mouse-up", false, {}, 0.20},
      {"0.09 s after the selection was copied", false, {0.1}, 0.26},
      {"never longer than 1.5 s with the button down", true, {}, 1.56},
      {"never longer than 1.5 s with a busy pasteboard",
       false,
       {0.05, 0.1,  0.15, 0.2,  0.25, 0.3,  0.35, 0.4,  0.45, 0.5,  0.55, 0.6,  0.65, 0.7, 0.75,
        0.8,  0.85, 0.9,  0.95, 1.0,  1.05, 1.1,  1.15, 1.2,  1.25, 1.3,  1.35, 1.4,  1.45},
       1.56},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto& terminal = apps().addTerminal({.reads = SimPasteReading::never(), .frontmost = true});
    const Rect view = terminal.viewFrame();
    // The double-click whose second release happens now.
    input().click({view.x + 30, view.y + 30}, 2);
    if (row.holdButton) input().mouseDown();
    for (const double at : row.foreignWritesAt)
      board().writeLater(kCopier, {sim::SimPasteboard::textItem("selection")}, at);
    const std::size_t writesBefore = ownWrites().size();
    Reports reports;
    const double start = now();
    auto job =
        startJob({.pid = terminal.pid(), .surface = PasteTarget::Surface::terminal}, reports);
    runUntilSent(*job);
    ASSERT_EQ(ownWrites().size(), writesBefore + 1);
    expectSoonAfter(ownWrites().back().atSeconds - start, row.writeFrom);
    if (row.holdButton) input().mouseUp();
    sim().scheduler().runUntilIdle();
    terminal.quit();
  }
}

TEST_F(PasteJobTest, ATargetBehindIsBroughtForwardOnceAndElseGetsTheKeysDirectly) {
  struct Row {
    std::string name;
    bool targetInFront;
    sim::SimActivation activation;
    std::size_t activations;
    Route route;
    double pasteAfterAtLeast;  // seconds from the start to ⌘V
  };
  const std::vector<Row> rows{
      {"already in front", true, {}, 0, Route::session, 0.15},
      {"comes forward", false, {}, 1, Route::session, 0.15},
      {"stays behind",
       false,
       {.outcome = sim::SimActivation::Outcome::staysBehind},
       1,
       Route::process,
       0.08 + 0.6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto& other = apps().addCanvas({.frontmost = !row.targetInFront});
    auto& editor = apps().addTextEditor({.frontmost = row.targetInFront});
    sim().desktop().applications().setActivation(editor.pid(), row.activation);
    const std::size_t postsBefore = keys().posts().size();
    const std::size_t requestsBefore = sim().desktop().applications().activationRequests().size();
    const std::size_t linesBefore = linesStartingWith("paste: activating target").size();
    Reports reports;
    const double start = now();
    auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
    runUntilSent(*job);

    EXPECT_EQ(sim().desktop().applications().activationRequests().size() - requestsBefore,
              row.activations);
    const auto lines = linesStartingWith("paste: activating target");
    ASSERT_EQ(lines.size() - linesBefore, row.activations);
    if (row.activations) {
      EXPECT_EQ(lines.back(), "paste: activating target pid=" + std::to_string(editor.pid()) +
                                  " (front pid=" + std::to_string(other.pid()) + ")");
    }
    const std::vector<sim::SimKeyEvents::Post> posts(keys().posts().begin() + postsBefore,
                                                     keys().posts().end());
    ASSERT_FALSE(posts.empty());
    for (const auto& post : posts) {
      EXPECT_EQ(post.route, row.route);
      if (row.route == Route::process) {
        EXPECT_EQ(post.pid, editor.pid());
      }
    }
    const auto pasted = keyDownAfter(posts, key_code::v, start);
    ASSERT_TRUE(pasted);
    EXPECT_GE(*pasted, row.pasteAfterAtLeast);
    sim().scheduler().runUntilIdle();
    editor.quit();
    other.quit();
  }
}

TEST_F(PasteJobTest, KeysBeforeCommandVDependOnTheSpot) {
  struct Row {
    std::string name;
    PasteTarget::Surface surface;
    bool collapseSelection;
    bool dismissEditor;
    std::vector<std::int64_t> keys;
    double pauseBeforePaste;  // from the last key's up to ⌘V down
  };
  const std::vector<Row> rows{
      {"field",
       PasteTarget::Surface::field,
       true,
       false,
       {key_code::rightArrow, key_code::v},
       0.06},
      {"canvas with an editor open",
       PasteTarget::Surface::canvas,
       false,
       true,
       {key_code::escape, key_code::v},
       0.18},
      {"canvas", PasteTarget::Surface::canvas, false, false, {key_code::v}, 0},
      {"field with an editor open",
       PasteTarget::Surface::field,
       true,
       true,
       {key_code::rightArrow, key_code::escape, key_code::v},
       0.18},
  };
  auto& canvas = apps().addCanvas({.reads = SimPasteReading::never(), .frontmost = true});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t postsBefore = keys().posts().size();
    Reports reports;
    auto job = startJob({.pid = canvas.pid(),
                         .surface = row.surface,
                         .collapseSelection = row.collapseSelection,
                         .verify = false,
                         .dismissEditor = row.dismissEditor},
                        reports);
    runUntilSent(*job);
    const std::vector<sim::SimKeyEvents::Post> posts(keys().posts().begin() + postsBefore,
                                                     keys().posts().end());
    std::vector<std::int64_t> downs;
    for (const auto& post : posts) {
      if (post.event.isDown) downs.push_back(post.event.keyCode);
      // Every press is a down and an up 15 ms apart, without the user's modifiers.
      if (post.event.keyCode != key_code::v) {
        EXPECT_EQ(post.event.flags, 0u);
      }
    }
    EXPECT_EQ(downs, row.keys);
    ASSERT_EQ(posts.size(), 2 * row.keys.size());
    for (std::size_t i = 0; i + 1 < posts.size(); i += 2) {
      EXPECT_TRUE(posts[i].event.isDown);
      EXPECT_FALSE(posts[i + 1].event.isDown);
      EXPECT_EQ(posts[i].event.keyCode, posts[i + 1].event.keyCode);
      EXPECT_NEAR(posts[i + 1].atSeconds - posts[i].atSeconds, Keys::tapGapSeconds, 1e-6);
    }
    const auto& v = posts[posts.size() - 2];
    EXPECT_EQ(v.event.flags, modifier::command | modifier::deviceLeftCommand);
    if (row.keys.size() > 1) {
      EXPECT_NEAR(v.atSeconds - posts[posts.size() - 3].atSeconds, row.pauseBeforePaste, 1e-6);
    }
    sim().scheduler().runUntilIdle();
  }
}

TEST_F(PasteJobTest, AMovieOffersItsFileOnlyAndATerminalItsPath) {
  const fs::path file = sim().locations().homeFolder() / "Movies" / "Clip 1.mov";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "movie";
  struct Row {
    bool terminal;
    std::vector<std::string> types;
    PasteTarget::Delivery delivery;
  };
  const std::vector<Row> rows{
      {false, {std::string(pasteboard_type::fileURL)}, PasteTarget::Delivery::image()},
      {true,
       {std::string(pasteboard_type::fileURL), std::string(pasteboard_type::string)},
       PasteTarget::Delivery::path(file)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.terminal);
    std::optional<ProcessId> pid;
    if (row.terminal) {
      pid = apps().addTerminal({.frontmost = true}).pid();
    } else {
      pid = apps().addTextEditor({.frontmost = true}).pid();
    }
    Reports reports;
    auto job = startJob(
        {.pid = pid,
         .surface = row.terminal ? PasteTarget::Surface::terminal : PasteTarget::Surface::field,
         .card = movie(file)},
        reports);
    runUntilSent(*job);
    std::vector<std::string> types;
    for (const auto& [type, bytes] : job->promise()->payload()) types.push_back(type);
    std::sort(types.begin(), types.end());
    std::vector<std::string> expected = row.types;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
    ASSERT_TRUE(runUntil([&] { return !reports.outcomes.empty(); }));
    EXPECT_EQ(reports.outcomes.front(), PasteTarget::Outcome::accepted(row.delivery));
    sim().scheduler().runUntilIdle();
  }
}

TEST_F(PasteJobTest, ACardThatCannotBeEncodedFailsAndLeavesThePasteboardAlone) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    copyUserText();
    const PasteboardChangeCount before = board().changeCount();
    sim::SimApp& app = terminal ? static_cast<sim::SimApp&>(apps().addTerminal({.frontmost = true}))
                                : apps().addTextEditor({.frontmost = true});
    const HeldScreenshot broken(platform().random.uuid(), Image(), 2, platform().clock.now(), false,
                                0, std::nullopt, std::nullopt);
    Reports reports;
    auto job = startJob(
        {.pid = app.pid(),
         .surface = terminal ? PasteTarget::Surface::terminal : PasteTarget::Surface::field,
         .card = broken},
        reports);
    // At once, from start().
    ASSERT_EQ(reports.outcomes.size(), 1u);
    EXPECT_EQ(reports.outcomes.front().kind, Kind::failed);
    EXPECT_TRUE(jobs().running().empty());
    sim().scheduler().runUntilIdle();
    EXPECT_EQ(reports.outcomes.size(), 1u);
    EXPECT_EQ(board().changeCount(), before);
    EXPECT_TRUE(ownWrites().empty());
    EXPECT_TRUE(keys().posts().empty());
    EXPECT_FALSE(fs::exists(PasteTarget::pastedFolder(platform().locations)));
    app.quit();
  }
}

TEST_F(PasteJobTest, AJobStaysRunningAfterItsOutcomeUntilTheClipboardIsBack) {
  copyUserText();
  auto& editor = apps().addTextEditor({.frontmost = true});
  Reports reports;
  auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
  EXPECT_TRUE(jobs().isRunning(*job));
  EXPECT_EQ(jobs().stillRestoring(), nullptr) << "nothing sent yet";
  runUntilSent(*job);
  ASSERT_TRUE(runUntil([&] { return !reports.outcomes.empty(); }));
  EXPECT_EQ(reports.outcomes.front().kind, Kind::accepted);
  EXPECT_EQ(editor.attachments(), std::vector<std::string>{"image"});

  EXPECT_TRUE(jobs().isRunning(*job));
  EXPECT_EQ(jobs().stillRestoring(), job);
  EXPECT_NE(clipboardText(), kUserText);
  ASSERT_TRUE(runUntil([&] { return !jobs().isRunning(*job); }));
  EXPECT_TRUE(job->restoreDone());
  EXPECT_EQ(job->promise(), nullptr);
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_EQ(reports.outcomes.size(), 1u);
}

}  // namespace
}  // namespace moxel::paste_job_test
