// What a paste job makes of what follows ⌘V: whether the paste was taken, what it does about a
// pasteboard overwritten behind its back, and when the user's clipboard comes back — also when
// several cards go into one terminal, and when the application quits in the middle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/delivery/paste_job.h"
#include "app/host/app_delegate.h"
#include "app/shell/app_shell.h"
#include "paste_job_fixture.h"

namespace moxel::paste_job_test {
namespace {

using Kind = PasteTarget::Outcome::Kind;
using Surface = PasteTarget::Surface;

// Another application that writes the pasteboard in the middle of a paste.
constexpr ProcessId kManager = 888;

class PasteOutcomeTest : public PasteJobTest {
 protected:
  // Runs `work` that many seconds after the job's ⌘V.
  void atSinceSend(const PasteJob& job, double seconds, std::function<void()> work) {
    const double delay = job.sentAt() + seconds - now();
    platform().scheduler.mainQueue().asyncAfter(std::max(delay, 0.0), std::move(work));
  }
  // The pasteboard's text as `reader` reads it, as a terminal takes a paste.
  std::string readText(ProcessId reader) {
    const PasteboardData data = board().readAs(reader, pasteboard_type::string);
    return data.ok() ? std::string(data.bytes->begin(), data.bytes->end()) : std::string();
  }
  // Seconds after the job's ⌘V at which the snapshot went back; absent when it never did.
  std::optional<double> restoredAfter(const PasteJob& job) {
    for (const auto& write : ownWrites()) {
      bool card = false;
      for (const auto& types : write.itemTypes)
        for (const auto& type : types) card |= type == PastePolicy::transientMarkerTypes[0];
      if (!card) return write.atSeconds - job.sentAt();
    }
    return std::nullopt;
  }
};

TEST_F(PasteOutcomeTest, TheOutcomeFollowsReadsAndTheField) {
  struct Row {
    std::string name;
    bool multiline;
    Surface surface;
    bool verify;
    std::optional<double> readAt;    // the target takes the card then
    std::optional<double> changeAt;  // the field's text changes then
    Kind kind;
    double at;  // reported soon after this, seconds after ⌘V
    double slack = 0.06;
  };
  const std::vector<Row> rows{
      // Probe checks start at most every 0.2 s: one of them sees the change.
      {"a field that changes", false, Surface::field, true, 0.3, 0.5, Kind::accepted, 0.5, 0.26},
      {"a text area read", true, Surface::field, true, 0.02, std::nullopt, Kind::accepted, 0.1},
      {"a field read and unchanged", false, Surface::field, true, 0.3, std::nullopt, Kind::rejected,
       3.0},
      {"a field never read", false, Surface::field, true, std::nullopt, std::nullopt, Kind::failed,
       1.6},
      {"a canvas never read", false, Surface::canvas, false, std::nullopt, std::nullopt,
       Kind::failed, 1.0},
      {"a document never read", false, Surface::document, false, std::nullopt, std::nullopt,
       Kind::failed, 1.0},
      {"an unwatched field read", false, Surface::field, false, 0.3, std::nullopt, Kind::accepted,
       0.3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor(
        {.multiline = row.multiline, .reads = SimPasteReading::never(), .frontmost = true});
    Reports reports;
    auto job = startJob({.pid = editor.pid(),
                         .element = editor.fieldElement(),
                         .surface = row.surface,
                         .verify = row.verify},
                        reports);
    runUntilSent(*job);
    if (row.readAt) {
      atSinceSend(*job, *row.readAt, [&] { board().readAs(editor.pid(), pasteboard_type::png); });
    }
    if (row.changeAt) atSinceSend(*job, *row.changeAt, [&] { editor.setText("taken"); });
    ASSERT_TRUE(runUntil([&] { return !reports.outcomes.empty(); }, 5));
    EXPECT_EQ(reports.outcomes.front().kind, row.kind);
    const double at = reports.at.front() - job->sentAt();
    EXPECT_GE(at, row.at - 1e-6);
    EXPECT_LE(at, row.at + row.slack);
    if (row.kind == Kind::accepted) {
      EXPECT_EQ(reports.outcomes.front().delivery, PasteTarget::Delivery::image());
      const std::string probe = row.changeAt ? "changed" : "-";
      EXPECT_EQ(linesStartingWith("paste: accepted").back(),
                "paste: accepted (reads=1 probe=" + probe + ")");
    }
    sim().scheduler().runUntilIdle();
    EXPECT_EQ(reports.outcomes.size(), 1u);
    editor.quit();
  }
}

TEST_F(PasteOutcomeTest, FieldsThatTakeReadOrIgnoreAnImage) {
  struct Row {
    sim::SimImagePaste images;
    Kind kind;
  };
  const std::vector<Row> rows{
      {sim::SimImagePaste::attaches, Kind::accepted},
      {sim::SimImagePaste::readsAndIgnores, Kind::rejected},
      {sim::SimImagePaste::ignores, Kind::failed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.images));
    auto& editor = apps().addTextEditor(
        {.multiline = false, .text = "hello", .images = row.images, .frontmost = true});
    Reports reports;
    auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
    sim().scheduler().runUntilIdle();
    ASSERT_EQ(reports.outcomes.size(), 1u);
    EXPECT_EQ(reports.outcomes.front().kind, row.kind);
    editor.quit();
  }
}

TEST_F(PasteOutcomeTest, AFailedPasteReadLateIsReportedOnce) {
  auto& editor = apps().addTextEditor(
      {.multiline = false, .reads = SimPasteReading::never(), .frontmost = true});
  Reports reports;
  auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
  runUntilSent(*job);
  atSinceSend(*job, 4.0, [&] { board().readAs(editor.pid(), pasteboard_type::png); });
  atSinceSend(*job, 4.5, [&] { board().readAs(kManager, pasteboard_type::png); });
  sim().scheduler().runUntilIdle();
  ASSERT_EQ(reports.outcomes.size(), 1u);
  EXPECT_EQ(reports.outcomes.front().kind, Kind::failed);
  EXPECT_EQ(job->failedWithReads(), 0);
  EXPECT_EQ(reports.lateAccepted, 1);
  EXPECT_EQ(linesStartingWith("paste: read "),
            std::vector<std::string>{"paste: read 4.0s after ⌘V → it landed late"});
}

TEST_F(PasteOutcomeTest, AnOverwriteBeforeTheReadIsUndoneThreeTimesThenLeftAlone) {
  copyUserText();
  auto& editor = apps().addTextEditor(
      {.multiline = false, .reads = SimPasteReading::never(), .frontmost = true});
  Reports reports;
  auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
  runUntilSent(*job);
  for (int i = 0; i < 4; ++i) {
    atSinceSend(*job, 0.3 + 0.1 * i, [this, i] {
      board().writeAs(kManager, {sim::SimPasteboard::textItem("managed " + std::to_string(i))});
    });
  }
  run(0.35);
  EXPECT_EQ(job->rewrites(), 1);
  EXPECT_EQ(board().lastWriter(), ownPid()) << "the card is back";
  EXPECT_EQ(linesStartingWith("paste: clipboard was overwritten before the paste was read"),
            std::vector<std::string>{
                "paste: clipboard was overwritten before the paste was read → wrote the screenshot "
                "again"});
  run(0.4);
  EXPECT_EQ(job->rewrites(), 3);
  EXPECT_EQ(board().lastWriter(), kManager) << "the fourth overwrite stays";
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(job->rewrites(), 3);
  EXPECT_EQ(clipboardText(), "managed 3");
  EXPECT_EQ(restoredAfter(*job), std::nullopt) << "abandoned";
  EXPECT_FALSE(jobs().isRunning(*job));
}

TEST_F(PasteOutcomeTest, ATerminalsCopyOfItsSelectionIsAdoptedAndTheClipboardStillComesBack) {
  copyUserText();
  auto& terminal = apps().addTerminal(
      {.selection = "selected words", .copiesSelectionAfterReadSeconds = 0.2, .frontmost = true});
  Reports reports;
  auto job = startJob({.pid = terminal.pid(), .surface = Surface::terminal}, reports);
  runUntilSent(*job);
  run(0.5);
  EXPECT_EQ(clipboardText(), "selected words");
  EXPECT_EQ(linesStartingWith("paste: selection copied after the paste"),
            std::vector<std::string>{
                "paste: selection copied after the paste → still restoring the clipboard"});
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(clipboardText(), kUserText);
  // Read at once, so the quiet after the read has long passed at 2 s.
  const auto restored = restoredAfter(*job);
  ASSERT_TRUE(restored);
  EXPECT_GE(*restored, 2.0 - 1e-6);
  EXPECT_LE(*restored, 2.1);
}

TEST_F(PasteOutcomeTest, TheClipboardComesBackWhenTheReadsHaveSettled) {
  struct Row {
    std::string name;
    std::vector<double> readsAt;
    double restoredFrom;
  };
  std::vector<double> steady;
  for (double t = 0.3; t < 7.5; t += 0.3) steady.push_back(t);
  const std::vector<Row> rows{
      {"read at 0.5 s", {0.5}, 2.0},
      {"read at 1.8 s", {1.8}, 2.4},
      {"never read", {}, 8.0},
      {"read again and again", steady, 6.0},
  };
  copyUserText();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto& editor = apps().addTextEditor({.reads = SimPasteReading::never(), .frontmost = true});
    const std::size_t writesBefore = ownWrites().size();
    Reports reports;
    auto job =
        startJob({.pid = editor.pid(), .surface = Surface::canvas, .verify = false}, reports);
    runUntilSent(*job);
    int reader = 1000;
    // Each read by a reader of its own, since a reader is handed a promise only once.
    for (const double at : row.readsAt)
      atSinceSend(*job, at, [this, r = reader++] { board().readAs(r, pasteboard_type::png); });
    ASSERT_TRUE(runUntil([&] { return !jobs().isRunning(*job); }, 10));
    ASSERT_EQ(ownWrites().size(), writesBefore + 2);
    EXPECT_EQ(clipboardText(), kUserText);
    const double restored = ownWrites().back().atSeconds - job->sentAt();
    EXPECT_GE(restored, row.restoredFrom - 1e-6);
    EXPECT_LE(restored, row.restoredFrom + 0.1 + 1e-6);
    sim().scheduler().runUntilIdle();
    editor.quit();
  }
}

TEST_F(PasteOutcomeTest, SomebodyElsesLaterWriteIsKept) {
  copyUserText();
  auto& editor = apps().addTextEditor({.frontmost = true});
  Reports reports;
  auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
  runUntilSent(*job);
  atSinceSend(*job, 1.5, [this] {
    board().writeAs(kManager, {sim::SimPasteboard::textItem("copied meanwhile")});
  });
  run(1.65);
  EXPECT_FALSE(jobs().isRunning(*job)) << "given up at the next restore pass";
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(clipboardText(), "copied meanwhile");
  EXPECT_EQ(restoredAfter(*job), std::nullopt);
}

// The cards of one double-click go into a terminal one after another, as the router sends them:
// each next card 0.45 s after the previous one was accepted. The terminal's reads are scripted,
// so each can be timed; it copies its selection right after the first read.
class TerminalDeliveryTest : public PasteOutcomeTest {
 protected:
  void SetUp() override {
    copyUserText();
    terminal = &apps().addTerminal(
        {.reads = SimPasteReading::never(), .selection = "selected words", .frontmost = true});
    clipboard = PasteboardSnapshot(board());
  }

  // Starts the next card's job of `delivery` and runs until its ⌘V.
  std::shared_ptr<PasteJob> pasteNext(const std::shared_ptr<PasteDelivery>& delivery,
                                      Reports& reports) {
    auto job = startJob({.pid = terminal->pid(),
                         .surface = Surface::terminal,
                         .delivery = delivery,
                         .snapshot = clipboard},
                        reports);
    runUntilSent(*job);
    return job;
  }
  // The terminal takes the card `after` seconds after ⌘V; answers what it got.
  std::string readAfter(const PasteJob& job, double after) {
    run(job.sentAt() + after - now());
    return readText(terminal->pid());
  }
  void waitForOutcome(const Reports& reports) {
    ASSERT_TRUE(runUntil([&] { return !reports.outcomes.empty(); }, 3));
    EXPECT_EQ(reports.outcomes.front().kind, Kind::accepted);
  }

  sim::SimTerminal* terminal = nullptr;
  // The user's clipboard, taken once for the whole delivery.
  PasteboardSnapshot clipboard;
};

TEST_F(TerminalDeliveryTest, TheClipboardComesBackOnlyAfterTheLastCard) {
  auto delivery = PasteDelivery::make(3);
  Reports first, second, third;

  auto job1 = pasteNext(delivery, first);
  EXPECT_EQ(readAfter(*job1, 0.05), PastePolicy::shellQuoted(job1->delivery().file.string()));
  run(0.03);
  terminal->copySelection();  // adopted: the terminal's own doing after the read
  waitForOutcome(first);
  run(0.45);

  // The second card lands within the first card's guard window, and the terminal, busy, takes
  // it only 1.5 s later: after the first card's own restore time.
  auto job2 = pasteNext(delivery, second);
  EXPECT_LT(job2->sentAt() - job1->sentAt(), PastePolicy::overwriteWindow);
  EXPECT_EQ(readAfter(*job2, 1.5), PastePolicy::shellQuoted(job2->delivery().file.string()))
      << "the user's clipboard came back over the second card";
  EXPECT_GT(now() - job1->sentAt(), 2.0);
  waitForOutcome(second);
  run(0.45);

  auto job3 = pasteNext(delivery, third);
  EXPECT_EQ(readAfter(*job3, 0.3), PastePolicy::shellQuoted(job3->delivery().file.string()));
  waitForOutcome(third);
  EXPECT_NE(clipboardText(), kUserText);

  sim().scheduler().runUntilIdle();
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_EQ(restores(), 1) << "put back once, after the last card";
  EXPECT_TRUE(jobs().running().empty());
}

TEST_F(TerminalDeliveryTest, ADeliveryEndedEarlyLetsItsLastCardPutTheClipboardBack) {
  auto delivery = PasteDelivery::make(3);
  Reports first;
  auto job1 = pasteNext(delivery, first);
  readAfter(*job1, 0.05);
  waitForOutcome(first);

  // The router might still start the next card: the clipboard waits.
  run(3.0);
  EXPECT_TRUE(jobs().isRunning(*job1));
  EXPECT_NE(clipboardText(), kUserText);

  // The other cards were let go meanwhile.
  delivery->finish();
  run(0.11);
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_FALSE(jobs().isRunning(*job1));
}

TEST_F(TerminalDeliveryTest, AFollowingCardThatCannotBeOfferedDoesNotHoldTheClipboard) {
  auto delivery = PasteDelivery::make(2);
  Reports first, second;
  auto job1 = pasteNext(delivery, first);
  readAfter(*job1, 0.05);
  waitForOutcome(first);
  run(0.45);
  const HeldScreenshot broken(platform().random.uuid(), Image(), 2, platform().clock.now(), false,
                              0, std::nullopt, std::nullopt);
  startJob(
      {.pid = terminal->pid(), .surface = Surface::terminal, .delivery = delivery, .card = broken},
      second);
  ASSERT_EQ(second.outcomes.size(), 1u);
  EXPECT_EQ(second.outcomes.front().kind, Kind::failed);
  EXPECT_FALSE(delivery->moreToFollow()) << "both cards were started";
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(clipboardText(), kUserText);
}

TEST_F(PasteOutcomeTest, QuittingPutsTheClipboardBackUnlessSomebodyElseWroteIt) {
  struct Row {
    std::string name;
    std::string otherText;  // written by another application just before quitting; "" none
    std::string expected;
  };
  const std::vector<Row> rows{
      {"the card still there", "", kUserText},
      {"somebody else's copy since", "copied meanwhile", "copied meanwhile"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    copyUserText();
    auto& editor = apps().addTextEditor({.frontmost = true});
    Reports reports;
    auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
    runUntilSent(*job);
    run(0.5);
    ASSERT_TRUE(job->isRestoring());
    if (!row.otherText.empty())
      board().writeAs(kManager, {sim::SimPasteboard::textItem(row.otherText)});
    jobs().restoreAllAtTermination();
    EXPECT_EQ(clipboardText(), row.expected);
    EXPECT_TRUE(jobs().running().empty());
    const std::size_t writes = board().writes().size();
    sim().scheduler().runUntilIdle();
    EXPECT_EQ(board().writes().size(), writes) << "nothing more after quitting";
    editor.quit();
  }
}

TEST_F(PasteOutcomeTest, QuittingWhileTheButtonIsHeldWritesNothing) {
  copyUserText();
  auto& editor = apps().addTextEditor({.frontmost = true});
  input().mouseDown();
  Reports reports;
  auto job = startJob({.pid = editor.pid(), .element = editor.fieldElement()}, reports);
  run(0.5);
  jobs().restoreAllAtTermination();
  sim().scheduler().runUntilIdle();
  EXPECT_TRUE(ownWrites().empty());
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_TRUE(keys().posts().empty());
}

TEST_F(TerminalDeliveryTest, QuittingInTheMiddleOfADeliveryPutsTheClipboardBackOnce) {
  auto delivery = PasteDelivery::make(3);
  Reports first, second;
  auto job1 = pasteNext(delivery, first);
  readAfter(*job1, 0.05);
  run(0.03);
  terminal->copySelection();
  waitForOutcome(first);
  run(0.45);
  auto job2 = pasteNext(delivery, second);
  EXPECT_TRUE(job1->isRestoring());
  EXPECT_TRUE(job2->isRestoring());
  jobs().restoreAllAtTermination();
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_EQ(restores(), 1);
}

TEST_F(PasteOutcomeTest, TheShellPutsTheClipboardBackWhenTheApplicationQuits) {
  copyUserText();
  auto& editor = apps().addTextEditor({.reads = SimPasteReading::never(), .frontmost = true});
  auto app = AppDelegate::make(platform(), {});
  auto shell = AppShell::launch(platform(), app);
  run(0);
  auto job = PasteJob::make(app->pasteJobs(), card(), editor.pid(), editor.fieldElement(),
                            Surface::field, true, true, PasteboardSnapshot(board()), {});
  job->start();
  runUntilSent(*job);
  run(0.5);
  EXPECT_NE(clipboardText(), kUserText);
  sim().applicationShell().terminate();
  run(0);
  EXPECT_EQ(clipboardText(), kUserText);
  EXPECT_TRUE(app->pasteJobs().running().empty());
}

}  // namespace
}  // namespace moxel::paste_job_test
