// A screenshot monitor on the simulated desktop with a scripted world behind its environment:
// the test says which tool processes run with which arguments, where the pointer and the
// windows are and what a grab answers, while the user's input still goes the real way, through
// the monitor's own tap. Everything the monitor reports lands in one trace, in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "screenshot-monitor/screenshot_monitor.h"
#include "support/sim_desktop_test.h"

namespace moxel {

// The world the monitor's environment reads. Two displays side by side: 1 (scale 2) left of
// x = 1440, 2 (scale 1) from there on.
struct ScriptedSystem {
  struct DisplayGrab {
    DisplayId display = 0;
    std::optional<Rect> rect;
    ScreenCapture::Exclusions exclusions;
    double atSeconds = 0;
    ScreenCapture::Completion completion;
  };
  struct WindowGrab {
    WindowId window = 0;
    double atSeconds = 0;
    ScreenCapture::Completion completion;
  };
  struct Reply {
    std::optional<Image> image;
    std::optional<std::string> message;
  };

  ScreenshotProcessScan scan;
  std::map<ProcessId, std::vector<std::string>> arguments;
  Point pointer{700, 450};
  // Which window the monitor finds under a point (the exclusions it passed are kept too).
  std::function<std::optional<WindowId>(Point)> windowUnder = [](Point) {
    return std::optional<WindowId>();
  };
  std::vector<ScreenCapture::Exclusions> windowLookups;
  std::map<WindowId, Rect> windowBounds;
  std::optional<Rect> toolbar;
  std::optional<std::string> style;
  bool video = false;
  bool permission = true;
  std::function<bool(Point)> chromeAt = [](Point) { return false; };
  // Every grab answers this at once; absent: the completions wait in the grabs for the test.
  std::optional<Reply> reply = Reply{Image(4, 3, std::vector<std::uint32_t>(12, 0xFF336699u)), {}};
  std::vector<DisplayGrab> displayGrabs;
  std::vector<WindowGrab> windowGrabs;
  int scans = 0;

  static DisplayId displayAt(Point p) { return p.x >= 1440 ? 2 : 1; }

  // Points every slot of `environment` here; `clock` stamps the grabs.
  void wire(ScreenshotMonitor::Environment& environment, const Clock& clock) {
    environment.scan = [this] {
      ++scans;
      return scan;
    };
    environment.arguments = [this](ProcessId pid) -> std::optional<std::vector<std::string>> {
      const auto it = arguments.find(pid);
      if (it == arguments.end()) return std::nullopt;
      return it->second;
    };
    environment.displayContaining = [](Point p) { return displayAt(p); };
    environment.onAnyDisplay = [](Rect r) {
      return Rect{0, 0, 1440, 900}.intersects(r) || Rect{1440, 0, 1920, 1080}.intersects(r);
    };
    environment.backingScale = [](DisplayId d) { return d == 1 ? 2.0 : 1.0; };
    environment.mouseLocation = [this] { return pointer; };
    environment.hasScreenRecordingPermission = [this] { return permission; };
    environment.windowAt = [this](Point p, const ScreenCapture::Exclusions& exclusions) {
      windowLookups.push_back(exclusions);
      return windowUnder(p);
    };
    environment.windowBounds = [this](WindowId w) -> std::optional<Rect> {
      const auto it = windowBounds.find(w);
      if (it == windowBounds.end()) return std::nullopt;
      return it->second;
    };
    environment.toolbarBounds = [this] { return toolbar; };
    environment.panelStyle = [this] { return style; };
    environment.panelRecordsVideo = [this] { return video; };
    environment.screenshotChromeAt = [this](Point p) { return chromeAt(p); };
    environment.captureDisplay = [this, &clock](DisplayId display, std::optional<Rect> rect,
                                                const ScreenCapture::Exclusions& exclusions,
                                                ScreenCapture::Completion completion) {
      displayGrabs.push_back({display, rect, exclusions, clock.monotonicSeconds(), {}});
      answer(std::move(completion), displayGrabs.back().completion);
    };
    environment.captureWindow = [this, &clock](WindowId window,
                                               ScreenCapture::Completion completion) {
      windowGrabs.push_back({window, clock.monotonicSeconds(), {}});
      answer(std::move(completion), windowGrabs.back().completion);
    };
  }

  void answer(ScreenCapture::Completion completion, ScreenCapture::Completion& held) {
    if (reply) {
      completion(reply->image, reply->message);
    } else {
      held = std::move(completion);
    }
  }

  void toolStarts(ProcessId pid, std::vector<std::string> args) {
    scan.screencapture.insert(pid);
    arguments[pid] = std::move(args);
  }
  void toolEnds(ProcessId pid) { scan.screencapture.erase(pid); }
};

class ScreenshotMonitorTest : public SimDesktopTest {
 protected:
  using Monitor = ScreenshotMonitor;
  using Mode = ScreenshotMonitor::Mode;

  ScreenshotMonitorTest() = default;
  explicit ScreenshotMonitorTest(sim::SimConfig config) : SimDesktopTest(std::move(config)) {}

  // Stops a monitor the test left running while everything its callbacks write to still
  // exists.
  void TearDown() override {
    if (monitor) monitor->stop();
  }

  // The options every test starts from: the scripted world, no temporary files, debug lines on.
  Monitor::Options options() {
    Monitor::Options o(platform());
    system.wire(o.environment, sim().clock());
    o.writeTempFile = false;
    o.debugLogging = true;
    return o;
  }

  std::shared_ptr<Monitor> makeMonitor(Monitor::Options o) {
    monitor = Monitor::make(platform(), std::move(o));
    listen(*monitor);
    return monitor;
  }
  std::shared_ptr<Monitor> makeMonitor() { return makeMonitor(options()); }

  // Started, with its "ready" and start-up problems cleared from the trace.
  std::shared_ptr<Monitor> startMonitor(Monitor::Options o) {
    makeMonitor(std::move(o));
    monitor->start();
    clearTrace();
    return monitor;
  }
  std::shared_ptr<Monitor> startMonitor() { return startMonitor(options()); }

  void listen(Monitor& m) {
    m.onEvent = [this](const ScreenshotEventRecord& record) {
      records.push_back(record);
      note("record:" + record.type());
    };
    m.onSessionStarted = [this](Mode mode, Monitor::Destination destination) {
      note("started:" + std::string(rawValue(mode)) + ":" + std::string(rawValue(destination)));
    };
    m.onSelectionChanged = [this](const Rect& r) { note("selection:" + describe(r)); };
    m.onCapture = [this](const Monitor::Capture& capture) {
      captures.push_back(capture);
      note("capture:" + std::string(rawValue(capture.mode())));
    };
    m.onSessionEnded = [this](bool cancelled) {
      note(cancelled ? "ended:cancelled" : "ended:captured");
    };
    m.onError = [this](Monitor::Problem problem, const std::string& message) {
      errors.push_back(message);
      note("error:" + std::string(rawValue(problem)));
    };
    m.standardError = [this](std::string_view line) { standardError.emplace_back(line); };
  }

  // Every callback ends here; the first line that starts with `stopOn` stops the monitor from
  // inside that callback.
  void note(std::string line) {
    const bool stops = stopOn && line.starts_with(*stopOn);
    trace.push_back(std::move(line));
    if (stops) {
      stopOn.reset();
      monitor->stop();
    }
  }

  static std::string describe(const Rect& r) {
    auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return n(r.x) + "," + n(r.y) + "," + n(r.width) + "," + n(r.height);
  }

  void clearTrace() {
    trace.clear();
    records.clear();
    captures.clear();
    errors.clear();
    standardError.clear();
  }

  // The records of one type, in order.
  std::vector<ScreenshotEventRecord> recordsOf(std::string_view type) const {
    std::vector<ScreenshotEventRecord> out;
    for (const auto& r : records) {
      if (r.type() == type) out.push_back(r);
    }
    return out;
  }
  bool logged(std::string_view debugLine) const {
    const std::string line = std::string(Monitor::kLinePrefix) + std::string(debugLine) + "\n";
    for (const auto& l : standardError) {
      if (l == line) return true;
    }
    return false;
  }

  sim::SimInput& input() { return sim().desktop().input(); }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  // Lets posted input and work reach the monitor without moving the clock.
  void settle() { sim().scheduler().advance(0); }
  double now() { return sim().clock().monotonicSeconds(); }

  // A run of the tool that the next poll sees.
  void openSession(ProcessId pid, std::vector<std::string> args) {
    system.toolStarts(pid, std::move(args));
    advance(0.05);
  }

  ScriptedSystem system;
  std::optional<std::string> stopOn;
  std::vector<std::string> trace;
  std::vector<ScreenshotEventRecord> records;
  std::vector<Monitor::Capture> captures;
  std::vector<std::string> errors;
  std::vector<std::string> standardError;
  // Last, so that it goes first, while everything its callbacks write to still exists.
  std::shared_ptr<Monitor> monitor;
};

// The monitor's trace as lines, and the arguments of the tool's runs from its shortcuts.
using Lines = std::vector<std::string>;

inline const std::vector<std::string> kHotkeySelection{"-i", "-z", "keyboard.selection"};
inline const std::vector<std::string> kHotkeyScreen{"-z", "keyboard.screen"};
inline const std::vector<std::string> kHotkeyPanel{"-U", "-z", "keyboard.interactive"};

// The trace from the first line equal to `from` on.
inline Lines tail(const Lines& lines, std::string_view from) {
  const auto at = std::find(lines.begin(), lines.end(), from);
  return Lines(at, lines.end());
}

inline int count(const Lines& lines, std::string_view line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace moxel
