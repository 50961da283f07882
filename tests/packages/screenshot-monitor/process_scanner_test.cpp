// The scanner's pace: whom it asks again on which scan, and what it reports. A scanner that asks
// too rarely misses the tool that a shell has just exec'd; one that forgets too little reports
// a process that is gone.
#include "screenshot-monitor/process_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {

inline void PrintTo(const ScreenshotProcessScan& scan, std::ostream* out) {
  *out << "screencapture " << ::testing::PrintToString(scan.screencapture) << ", screencaptureui "
       << ::testing::PrintToString(scan.screencaptureui);
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = ScreenshotProcessScan::Kind;

// A scripted process table and clock; counts how often each process is classified.
class ScriptedScanner : public ::testing::Test {
 protected:
  ScriptedScanner()
      : scanner_([this] { return std::span<const ProcessId>(listing_); },
                 [this](ProcessId pid) {
                   ++classified_[pid];
                   const auto it = kinds_.find(pid);
                   return it == kinds_.end() ? Kind::other : it->second;
                 },
                 [this] { return now_; }) {}

  // Scans at `time` and answers the processes classified by that scan.
  std::vector<ProcessId> scanAt(double time) {
    now_ = time;
    classified_.clear();
    last_ = scanner_.scan();
    std::vector<ProcessId> pids;
    for (const auto& [pid, count] : classified_) pids.push_back(pid);
    return pids;
  }

  ProcessScanner scanner_;
  std::vector<ProcessId> listing_;
  std::map<ProcessId, Kind> kinds_;
  std::map<ProcessId, int> classified_;
  ScreenshotProcessScan last_;
  double now_ = 0;
};

TEST_F(ScriptedScanner, TheFirstScanClassifiesEveryProcessWhateverTheClockReads) {
  listing_ = {7, 3, 5};
  kinds_ = {{3, Kind::screencapture}, {5, Kind::screencaptureui}};
  EXPECT_THAT(scanAt(-1e9), ElementsAre(3, 5, 7));
  EXPECT_THAT(last_.screencapture, ElementsAre(3));
  EXPECT_THAT(last_.screencaptureui, ElementsAre(5));
}

TEST_F(ScriptedScanner, YoungProcessesAreClassifiedUntilTheirFirstSecondEnds) {
  listing_ = {1};
  EXPECT_THAT(scanAt(8.25), ElementsAre(1));
  listing_ = {1, 2};
  EXPECT_THAT(scanAt(10.0), ElementsAre(2));      // new
  EXPECT_THAT(scanAt(10.25), ElementsAre(1, 2));  // full; the next one is due at 12.25
  EXPECT_THAT(scanAt(10.5), ElementsAre(2));
  EXPECT_THAT(scanAt(10.99), ElementsAre(2));
  EXPECT_THAT(scanAt(11.0), IsEmpty());  // exactly one second old: settled
  EXPECT_THAT(scanAt(12.0), IsEmpty());
  EXPECT_THAT(scanAt(12.25), ElementsAre(1, 2));
}

TEST_F(ScriptedScanner, FullScansComeAtMostOncePerInterval) {
  listing_ = {1, 2};
  EXPECT_THAT(scanAt(10.0), ElementsAre(1, 2));
  EXPECT_THAT(scanAt(11.0), IsEmpty());
  EXPECT_THAT(scanAt(11.999), IsEmpty());
  EXPECT_THAT(scanAt(12.0), ElementsAre(1, 2));
  EXPECT_THAT(scanAt(12.5), IsEmpty());
  EXPECT_THAT(scanAt(13.9), IsEmpty());
  // Counted from the last full scan, not from a fixed grid.
  EXPECT_THAT(scanAt(14.5), ElementsAre(1, 2));
  EXPECT_THAT(scanAt(16.0), IsEmpty());
  EXPECT_THAT(scanAt(16.5), ElementsAre(1, 2));
}

TEST_F(ScriptedScanner, ANameChangeIsSeenAtOnceWhileYoungAndAtTheNextFullScanLater) {
  listing_ = {1};
  scanAt(10.0);
  listing_ = {1, 2, 3};
  scanAt(10.2);
  kinds_[2] = Kind::screencapture;  // exec'd within its first second
  scanAt(10.5);
  EXPECT_THAT(last_.screencapture, ElementsAre(2));

  kinds_[3] = Kind::screencapture;  // exec'd after its first second
  scanAt(11.5);
  EXPECT_THAT(last_.screencapture, ElementsAre(2));
  scanAt(12.0);
  EXPECT_THAT(last_.screencapture, ElementsAre(2, 3));
}

TEST_F(ScriptedScanner, AProcessThatComesBackWithTheSameIdIsNew) {
  listing_ = {1, 2};
  scanAt(10.0);
  scanAt(11.5);
  listing_ = {1};
  scanAt(11.6);
  listing_ = {1, 2};
  kinds_[2] = Kind::screencapture;
  EXPECT_THAT(scanAt(11.7), ElementsAre(2));
  EXPECT_THAT(last_.screencapture, ElementsAre(2));
  EXPECT_THAT(scanAt(11.9), ElementsAre(2));  // young again
}

TEST_F(ScriptedScanner, AFailedListingForgetsEveryProcess) {
  listing_ = {1, 2};
  kinds_[2] = Kind::screencaptureui;
  scanAt(10.0);
  listing_ = {};
  EXPECT_THAT(scanAt(11.5), IsEmpty());
  EXPECT_EQ(last_, ScreenshotProcessScan{});
  listing_ = {1, 2};
  EXPECT_THAT(scanAt(11.6), ElementsAre(1, 2));
  EXPECT_THAT(last_.screencaptureui, ElementsAre(2));
}

TEST_F(ScriptedScanner, SettingsChangeThePace) {
  scanner_.setSettleTime(0.1);
  scanner_.setFullScanInterval(10);
  listing_ = {1};
  scanAt(0);
  listing_ = {1, 2};
  EXPECT_THAT(scanAt(1), ElementsAre(2));
  EXPECT_THAT(scanAt(1.05), ElementsAre(2));
  EXPECT_THAT(scanAt(1.1), IsEmpty());
  EXPECT_THAT(scanAt(9.9), IsEmpty());
  EXPECT_THAT(scanAt(10), ElementsAre(1, 2));
}

TEST_F(ScriptedScanner, AnIdListedTwiceIsReportedOnce) {
  listing_ = {4, 4};
  kinds_[4] = Kind::screencapture;
  scanAt(0);
  EXPECT_THAT(last_.screencapture, ElementsAre(4));
  listing_ = {4};
  EXPECT_THAT(scanAt(0.5), ElementsAre(4));  // still known, still young
}

// The scanner over the simulated kernel's table, on virtual time.
class ProcessScannerOnTheDesktop : public SimDesktopTest {
 protected:
  ProcessScannerOnTheDesktop() : scanner_(sim().processTable(), sim().clock()) {
    for (int i = 0; i < 40; ++i) {
      table().spawn({.name = "mdworker", .executablePath = "/usr/libexec/mdworker"});
    }
    table().spawn(
        {.name = "Finder",
         .executablePath = "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder"});
  }

  sim::SimProcessTable& table() { return sim().processTable(); }
  // One poll of the monitor: 0.03 s later, a scan.
  const ScreenshotProcessScan& poll() {
    sim().scheduler().advance(0.03);
    scanner_.scan(scan_);
    return scan_;
  }
  ProcessId startTool(std::vector<std::string> arguments) {
    return table().spawn({.name = "screencapture",
                          .executablePath = "/usr/sbin/screencapture",
                          .arguments = std::move(arguments)});
  }

  ProcessScanner scanner_;
  ScreenshotProcessScan scan_;
};

TEST_F(ProcessScannerOnTheDesktop, SeesTheToolComeAndGo) {
  EXPECT_EQ(poll(), ScreenshotProcessScan{});

  const ProcessId tool = startTool({"screencapture", "-i", "-z", "keyboard.selection"});
  const ProcessId ui =
      table().spawn({.name = "screencaptureui",
                     .executablePath = std::string(ScreenshotProcessScan::kInterfacePath)});
  EXPECT_EQ(poll(), (ScreenshotProcessScan{{tool}, {ui}}));

  // Unchanged for as long as the user takes, across settling and full scans.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(poll(), (ScreenshotProcessScan{{tool}, {ui}})) << i;

  table().exit(tool);
  EXPECT_EQ(poll(), (ScreenshotProcessScan{{}, {ui}}));
  table().exit(ui);
  EXPECT_EQ(poll(), ScreenshotProcessScan{});
}

TEST_F(ProcessScannerOnTheDesktop, AUserProgramNamedLikeTheToolIsNeverReported) {
  table().spawn({.name = "screencapture",
                 .executablePath = "/Users/me/bin/screencapture",
                 .arguments = {"screencapture", "-i", "-z", "keyboard.selection"}});
  table().spawn({.name = "screencaptureui", .executablePath = "/tmp/screencaptureui"});
  for (int i = 0; i < 100; ++i) ASSERT_EQ(poll(), ScreenshotProcessScan{}) << i;
}

TEST_F(ProcessScannerOnTheDesktop, AShellThatExecsTheToolIsReportedAtTheNextPoll) {
  poll();
  const ProcessId pid = table().spawn({.name = "zsh", .executablePath = "/bin/zsh"});
  EXPECT_EQ(poll(), ScreenshotProcessScan{});
  sim().scheduler().advance(0.5);
  table().exec(pid, "screencapture", "/usr/sbin/screencapture", {"screencapture", "-c"});
  EXPECT_EQ(poll(), (ScreenshotProcessScan{{pid}, {}}));
}

TEST_F(ProcessScannerOnTheDesktop, TwoToolRunsAreReportedInAscendingOrder) {
  poll();
  const ProcessId first = startTool({"screencapture"});
  const ProcessId second = startTool({"screencapture", "-x"});
  ASSERT_LT(first, second);
  EXPECT_THAT(poll().screencapture, ElementsAre(first, second));
}

TEST_F(ProcessScannerOnTheDesktop, ARefusedListingReportsNothingUntilTheKernelAnswersAgain) {
  const ProcessId tool = startTool({"screencapture", "-i"});
  EXPECT_THAT(poll().screencapture, ElementsAre(tool));
  table().setListingFails(true);
  EXPECT_EQ(poll(), ScreenshotProcessScan{});
  table().setListingFails(false);
  EXPECT_THAT(poll().screencapture, ElementsAre(tool));
}

}  // namespace
}  // namespace moxel
