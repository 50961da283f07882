// What one poll of the screenshot monitor's process scan costs. The monitor polls every 0.03 s
// for as long as the screenshots capability runs, so a poll must be cheap and must not
// allocate: the "allocs_per_poll" counter is the figure to keep at 0.
//
// Allocations are counted by replacing the global allocation functions in this program only.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/sim/sim_platform.h"
#include "screenshot-monitor/process_scanner.h"

namespace moxel {
namespace {

constexpr double kPollInterval = 0.03;

// A desktop of about 400 processes, as a Mac with a browser, a few applications and the
// usual daemons has.
void populate(sim::SimProcessTable& table) {
  struct Kind {
    const char* name;
    const char* path;
    int count;
  };
  const std::vector<Kind> kinds = {
      {"WindowServer",
       "/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer", 1},
      {"loginwindow", "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow", 1},
      {"Finder", "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", 1},
      {"Dock", "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", 1},
      {"SystemUIServer",
       "/System/Library/CoreServices/SystemUIServer.app/Contents/MacOS/SystemUIServer", 1},
      {"ControlCenter",
       "/System/Library/CoreServices/ControlCenter.app/Contents/MacOS/ControlCenter", 1},
      {"mds", "/System/Library/Frameworks/CoreServices.framework/Versions/A/Support/mds", 1},
      {"mds_stores", "/System/Library/Frameworks/CoreServices.framework/Support/mds_stores", 1},
      {"mdworker_shared", "/System/Library/Frameworks/CoreServices.framework/mdworker_shared", 24},
      {"distnoted", "/usr/sbin/distnoted", 6},
      {"cfprefsd", "/usr/sbin/cfprefsd", 3},
      {"syslogd", "/usr/sbin/syslogd", 1},
      {"logd", "/usr/libexec/logd", 1},
      {"securityd", "/usr/sbin/securityd", 1},
      {"trustd", "/usr/libexec/trustd", 2},
      {"opendirectoryd", "/usr/libexec/opendirectoryd", 1},
      {"coreaudiod", "/usr/sbin/coreaudiod", 1},
      {"bluetoothd", "/usr/sbin/bluetoothd", 1},
      {"airportd", "/usr/libexec/airportd", 1},
      {"sharingd", "/usr/libexec/sharingd", 1},
      {"usernoted", "/usr/libexec/usernoted", 1},
      {"notifyd", "/usr/sbin/notifyd", 1},
      {"powerd", "/System/Library/CoreServices/powerd.bundle/powerd", 1},
      {"xpcproxy", "/usr/libexec/xpcproxy", 4},
      {"launchservicesd", "/System/Library/CoreServices/launchservicesd", 1},
      {"runningboardd", "/usr/libexec/runningboardd", 1},
      {"tccd", "/System/Library/PrivateFrameworks/TCC.framework/Support/tccd", 2},
      {"zsh", "/bin/zsh", 8},
      {"login", "/usr/bin/login", 8},
      {"Terminal", "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal", 1},
      {"Safari", "/Applications/Safari.app/Contents/MacOS/Safari", 1},
      {"com.apple.WebKit.WebContent",
       "/System/Library/Frameworks/WebKit.framework/XPCServices/WebContent", 30},
      {"com.apple.WebKit.Networking",
       "/System/Library/Frameworks/WebKit.framework/XPCServices/Networking", 2},
      {"Google Chrome", "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", 1},
      {"Google Chrome Helper (Renderer)",
       "/Applications/Google Chrome.app/Contents/Frameworks/Helpers/Renderer", 40},
      {"Google Chrome Helper", "/Applications/Google Chrome.app/Contents/Frameworks/Helpers/Helper",
       12},
      {"Slack", "/Applications/Slack.app/Contents/MacOS/Slack", 1},
      {"Slack Helper (Renderer)", "/Applications/Slack.app/Contents/Frameworks/Renderer", 6},
      {"Code", "/Applications/Visual Studio Code.app/Contents/MacOS/Electron", 1},
      {"Code Helper (Plugin)", "/Applications/Visual Studio Code.app/Contents/Frameworks/Plugin",
       20},
      {"Moxel Dazuvu", "/Applications/Moxel Dazuvu.app/Contents/MacOS/Moxel Dazuvu", 1},
  };
  for (const auto& kind : kinds) {
    for (int i = 0; i < kind.count; ++i) {
      table.spawn({.name = kind.name,
                   .executablePath = kind.path,
                   .arguments = {kind.path},
                   .environment = {"HOME=/Users/me", "PATH=/usr/bin:/bin"}});
    }
  }
  // Per-application agents and services fill the rest.
  int n = 0;
  while (table.processCount() < 400) {
    const std::string name = "com.apple.agent." + std::to_string(n++);
    table.spawn({.name = name, .executablePath = "/System/Library/PrivateFrameworks/" + name});
  }
}

// Polls until the scanner's buffers, its memory of processes and the result have all reached
// their steady size, then measures polls; state.range(0) says whether a run of the tool is
// under way (its process and its interface are listed). With `everyPollFull` every poll
// classifies every process, the most a poll ever does.
void runPolls(benchmark::State& state, bool everyPollFull) {
  sim::SimPlatform sim;
  populate(sim.processTable());
  if (state.range(0) != 0) {
    sim.processTable().spawn({.name = "screencapture",
                              .executablePath = "/usr/sbin/screencapture",
                              .arguments = {"screencapture", "-i", "-z", "keyboard.selection"}});
    sim.processTable().spawn(
        {.name = "screencaptureui",
         .executablePath = std::string(ScreenshotProcessScan::kInterfacePath)});
  }
  ProcessScanner scanner(sim.processTable(), sim.clock());
  if (everyPollFull) scanner.setFullScanInterval(0);
  ScreenshotProcessScan current;
  ScreenshotProcessScan previous;
  for (int i = 0; i < 200; ++i) {
    sim.scheduler().advanceClockOnly(kPollInterval);
    scanner.scan(current);
    std::swap(current, previous);  // as the monitor keeps its previous scan
  }

  // A zero only means something if the counter sees allocations at all.
  const std::size_t probe = bench::allocationsSoFar();
  benchmark::DoNotOptimize(std::make_unique<std::vector<int>>(1));
  if (bench::allocationsSoFar() == probe) {
    state.SkipWithError("allocations are not being counted");
    return;
  }

  std::size_t allocations = 0;
  for (auto _ : state) {
    sim.scheduler().advanceClockOnly(kPollInterval);
    const std::size_t before = bench::allocationsSoFar();
    scanner.scan(current);
    allocations += bench::allocationsSoFar() - before;
    benchmark::DoNotOptimize(current);
    std::swap(current, previous);
  }
  state.counters["processes"] = double(sim.processTable().processCount());
  state.counters["allocs_per_poll"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  if (allocations != 0) state.SkipWithError("a steady-state poll allocated");
}

void BM_SteadyStatePoll(benchmark::State& state) {
  runPolls(state, false);
}
BENCHMARK(BM_SteadyStatePoll)->Arg(0)->Arg(1)->ArgName("toolRunning");

void BM_FullScanPoll(benchmark::State& state) {
  runPolls(state, true);
}
BENCHMARK(BM_FullScanPoll)->Arg(0)->Arg(1)->ArgName("toolRunning");

}  // namespace
}  // namespace moxel

BENCHMARK_MAIN();
