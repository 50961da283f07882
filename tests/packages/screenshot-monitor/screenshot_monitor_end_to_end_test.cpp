// The screenshot monitor with nothing scripted behind it: the user presses the system's
// shortcuts, the simulated screenshot tool starts its processes and puts up its interface, and
// the monitor's default environment reads the process table, the window list and the screens'
// pixels. The captures are checked pixel for pixel against the screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "platform/sim/sim_platform.h"
#include "screenshot-monitor/screenshot_monitor.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Tool = sim::SimScreenshotTool;
using Lines = std::vector<std::string>;
constexpr ProcessId kOwnPid = 4242;

class ScreenshotMonitorEndToEndTest : public SimDesktopTest {
 protected:
  ScreenshotMonitorEndToEndTest() = default;
  explicit ScreenshotMonitorEndToEndTest(sim::SimConfig config)
      : SimDesktopTest(std::move(config)) {}

  void SetUp() override {
    sim::SimDesktopBuilder desk(sim().desktop());
    editor = desk.app("com.example.Editor", "Editor")
                 .frontmost()
                 .window({100, 100, 600, 400}, "Notes.txt")
                 .windowId();
    sim().desktop().windowServer().setAppearance(
        editor, {.fill = 0xF2E8D0, .lines = {"The quick brown fox", "jumps over"}, .content = {}});
    // Our own companion, which the monitor must never capture.
    ownWindow = desk.own().window({250, 150, 200, 100}, "Companion").windowId();
    sim().desktop().windowServer().setAppearance(ownWindow,
                                                 {.fill = 0xFF00FF, .lines = {}, .content = {}});
  }

  void TearDown() override {
    if (monitor) monitor->stop();
  }

  ScreenshotMonitor::Options options() {
    ScreenshotMonitor::Options o(platform());
    o.writeTempFile = false;
    o.hotkeyOnly = true;
    o.debugLogging = true;
    o.excludedBundleIdentifiers = {"com.moxel.dazuvu"};
    return o;
  }

  void startMonitor(ScreenshotMonitor::Options o) {
    monitor = ScreenshotMonitor::make(platform(), std::move(o));
    monitor->onEvent = [this](const ScreenshotEventRecord& r) {
      records.push_back(r);
      trace.push_back("record:" + r.type());
    };
    monitor->onSessionStarted = [this](ScreenshotMonitor::Mode mode,
                                       ScreenshotMonitor::Destination) {
      trace.push_back("started:" + std::string(rawValue(mode)));
    };
    monitor->onCapture = [this](const ScreenshotMonitor::Capture& c) {
      captures.push_back(c);
      trace.push_back("capture:" + std::string(rawValue(c.mode())));
    };
    monitor->onSessionEnded = [this](bool cancelled) {
      trace.push_back(cancelled ? "ended:cancelled" : "ended:captured");
    };
    monitor->onError = [this](ScreenshotMonitor::Problem problem, const std::string&) {
      trace.push_back("error:" + std::string(rawValue(problem)));
    };
    monitor->standardError = [this](std::string_view line) { lines.emplace_back(line); };
    monitor->start();
  }
  void startMonitor() { startMonitor(options()); }

  Lines sessionTrace() const {
    Lines out;
    for (const auto& l : trace) {
      if (l.starts_with("started:") || l.starts_with("capture:") || l.starts_with("ended:")) {
        out.push_back(l);
      }
    }
    return out;
  }
  bool logged(std::string_view message) const {
    return std::find(lines.begin(), lines.end(),
                     std::string(ScreenshotMonitor::kLinePrefix) + std::string(message) + "\n") !=
           lines.end();
  }

  sim::SimInput& input() { return sim().desktop().input(); }
  Tool& tool() { return sim().screenshotTool(); }
  sim::SimFramebuffer& framebuffer() { return sim().framebuffer(); }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  void press(std::int64_t key, ModifierFlags flags = kCommandShift) {
    input().keyDown(key, flags);
    input().keyUp(key, flags);
  }

  // The region's pixels as the primary display (scale 2) shows them without `omitted`.
  Image screenRegion(Rect r, std::vector<ProcessId> omitted) {
    auto image = framebuffer().region(1, r, int(r.width * 2), int(r.height * 2),
                                      {std::move(omitted), {}}, std::nullopt);
    EXPECT_TRUE(image);
    return image.value_or(Image());
  }

  WindowId editor = 0;
  WindowId ownWindow = 0;
  Lines trace;
  std::vector<ScreenshotEventRecord> records;
  std::vector<ScreenshotMonitor::Capture> captures;
  Lines lines;
  std::shared_ptr<ScreenshotMonitor> monitor;
};

TEST_F(ScreenshotMonitorEndToEndTest, ASelectionIsCapturedWithoutTheToolsOverlayOrOurWindows) {
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  EXPECT_EQ(sessionTrace(), Lines{"started:selection"});
  const auto started = records.back().type() == "screencaptureui_started"
                           ? records[records.size() - 2]
                           : records.back();
  EXPECT_EQ(started.text("origin"), "hotkey");
  ASSERT_TRUE(tool().interfacePid());
  const ProcessId ui = *tool().interfacePid();

  const Rect region{200, 120, 320, 260};
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.08);
  // The tool's overlay is still fading out when the monitor grabs; our window is on screen.
  const auto stack = sim().desktop().windowServer().stack();
  ASSERT_TRUE(std::any_of(stack.begin(), stack.end(), [ui](const sim::SimWindow& w) {
    return w.ownerPid == ui && w.layer == Tool::kOverlayLayer;
  }));
  const Image withEverything = screenRegion(region, {});
  const Image expected = screenRegion(region, {ui, kOwnPid});
  ASSERT_FALSE(samePixels(withEverything, expected));
  EXPECT_TRUE(captures.empty());

  advance(0.2);
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "capture:selection", "ended:captured"}));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].rect(), region);
  EXPECT_EQ(captures[0].scale(), 2);
  EXPECT_TRUE(samePixels(captures[0].image(), expected));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("capture warning") != std::string::npos;
  }));

  // The tool goes on its own way: its process ends and its file lands on the Desktop once the
  // thumbnail has gone.
  advance(6);
  ASSERT_EQ(tool().runs().size(), 1u);
  const auto& run = tool().runs()[0];
  EXPECT_EQ(run.outcome, sim::SimScreenshotRun::Outcome::saved);
  EXPECT_FALSE(sim().processTable().isRunning(run.pid));
  ASSERT_EQ(run.files.size(), 1u);
  EXPECT_EQ(run.files[0].parent_path(), sim().locations().desktopFolder());
  EXPECT_TRUE(std::filesystem::exists(run.files[0]));
}

TEST_F(ScreenshotMonitorEndToEndTest, TheWholeScreenShortcutIsGrabbedWhenTheToolIsDone) {
  startMonitor();
  input().moveTo({800, 500});
  press(key_code::digit3);
  advance(0.2);
  EXPECT_EQ(sessionTrace(), Lines{"started:screen"});
  const Image expected = framebuffer().displayImage(1, {{kOwnPid}, {}}).value();
  advance(0.4);
  EXPECT_EQ(sessionTrace(), (Lines{"started:screen", "capture:screen", "ended:captured"}));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_FALSE(captures[0].rect());
  EXPECT_EQ(captures[0].image().width(), 2880);
  EXPECT_TRUE(samePixels(captures[0].image(), expected));
}

TEST_F(ScreenshotMonitorEndToEndTest, SpaceAndAClickCaptureTheWindowUnderThePointer) {
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  press(49, 0);
  advance(0.05);
  EXPECT_TRUE(tool().pickingWindow());
  input().click({600, 450});
  advance(0.3);
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "capture:window", "ended:captured"}));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_FALSE(captures[0].rect());
  EXPECT_TRUE(samePixels(captures[0].image(), framebuffer().windowImage(editor, 2).value()));
  EXPECT_EQ(tool().runs()[0].window, editor);
}

TEST_F(ScreenshotMonitorEndToEndTest, ThePanelInDisplayStyleTakesTheClickedDisplay) {
  sim().defaults().set("style", std::string("display"), UserDefaults::kScreenCapture);
  startMonitor();
  input().moveTo({700, 300});
  press(key_code::digit5);
  advance(0.2);
  ASSERT_TRUE(tool().panelWindow());
  EXPECT_EQ(sessionTrace(), Lines{"started:interactive"});
  const Image expected =
      framebuffer().displayImage(1, {{kOwnPid, *tool().interfacePid()}, {}}).value();
  input().click({300, 600});
  advance(0.3);
  EXPECT_EQ(sessionTrace(),
            (Lines{"started:interactive", "capture:interactive", "ended:captured"}));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_TRUE(samePixels(captures[0].image(), expected));
}

TEST_F(ScreenshotMonitorEndToEndTest, ThePanelsCaptureButtonTakesTheSelection) {
  startMonitor();
  press(key_code::digit5);
  advance(0.2);
  const auto panel = sim().desktop().windowServer().find(*tool().panelWindow());
  ASSERT_NE(panel, nullptr);
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.05);
  const Image expected = screenRegion({200, 120, 320, 260}, {kOwnPid, *tool().interfacePid()});
  input().click({panel->bounds.maxX() - 40, panel->bounds.midY()});
  advance(0.3);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].rect(), (Rect{200, 120, 320, 260}));
  EXPECT_TRUE(samePixels(captures[0].image(), expected));
  EXPECT_EQ(tool().runs()[0].region, (Rect{200, 120, 320, 260}));
}

// Set to record the screen, the tool closes its panel as it takes the click on the capture
// button, before the click reaches the monitor's queue: the session still ends at once, without
// a picture, and the companion is not kept waiting for the session's time-out.
TEST_F(ScreenshotMonitorEndToEndTest, ThePanelsRecordButtonEndsTheSessionAtOnce) {
  sim().defaults().set("video", true, UserDefaults::kScreenCapture);
  startMonitor();
  press(key_code::digit5);
  advance(0.2);
  const auto panel = sim().desktop().windowServer().find(*tool().panelWindow());
  ASSERT_NE(panel, nullptr);
  input().click({panel->bounds.maxX() - 40, panel->bounds.midY()});
  advance(0.3);
  EXPECT_FALSE(tool().panelWindow());
  EXPECT_EQ(sessionTrace(), (Lines{"started:interactive", "ended:cancelled"}));
  EXPECT_TRUE(logged("panel is recording video → session ends without a capture"));
  EXPECT_TRUE(captures.empty());
}

TEST_F(ScreenshotMonitorEndToEndTest, EscapeEndsTheToolAndTheSession) {
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  press(53, 0);
  advance(2);
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "ended:cancelled"}));
  EXPECT_EQ(tool().runs()[0].outcome, sim::SimScreenshotRun::Outcome::cancelled);
  EXPECT_TRUE(tool().runs()[0].files.empty());
  EXPECT_FALSE(tool().interfacePid());
  EXPECT_EQ(trace.back(), "record:screencaptureui_ended");
}

TEST_F(ScreenshotMonitorEndToEndTest, TheFallbackLeavesNothingOut) {
  auto timing = tool().timing();
  timing.overlayFadeOut = 1;
  tool().setTiming(timing);
  sim().screenCapture().failAlways(sim::SimScreenCapture::Step::screenshot, "boom");
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  const Rect region{200, 120, 320, 260};
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.01);
  const Image withEverything = screenRegion(region, {});
  advance(0.3);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_TRUE(samePixels(captures[0].image(), withEverything));
  EXPECT_TRUE(logged("capture warning: SCScreenshotManager: boom"));
}

TEST_F(ScreenshotMonitorEndToEndTest, AProgramThatOnlyTakesTheToolsNameOpensNoSession) {
  auto o = options();
  o.hotkeyOnly = false;
  startMonitor(std::move(o));
  sim().processTable().spawn({.name = "screencapture",
                              .executablePath = "/Users/someone/bin/screencapture",
                              .arguments = {"screencapture", "-R", "0,0,100,100"}});
  advance(1);
  EXPECT_TRUE(sessionTrace().empty());
  tool().run({"-R", "0,0,100,100", (sim().locations().homeFolder() / "x.png").string()});
  advance(1);
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "capture:selection", "ended:captured"}));
}

TEST_F(ScreenshotMonitorEndToEndTest, StoppingFromInsideACallbackLeavesTheToolAlone) {
  startMonitor();
  monitor->onSessionStarted = [this](ScreenshotMonitor::Mode, ScreenshotMonitor::Destination) {
    trace.push_back("started");
    monitor->stop();
  };
  press(key_code::digit4);
  advance(0.2);
  EXPECT_EQ(sessionTrace(), Lines{"ended:cancelled"});
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  input().drag({200, 120}, {520, 380}, 8);
  advance(1);
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(tool().runs()[0].region, (Rect{200, 120, 320, 260}));
}

TEST_F(ScreenshotMonitorEndToEndTest, LettingTheMonitorGoFromItsOwnCallback) {
  startMonitor();
  std::weak_ptr<ScreenshotMonitor> weak = monitor;
  monitor->onSessionEnded = [this](bool) {
    trace.push_back("ended");
    monitor.reset();  // the last owner lets go in the middle of the monitor's own step
  };
  press(key_code::digit4);
  advance(0.2);
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.3);
  EXPECT_EQ(captures.size(), 1u);
  EXPECT_EQ(trace.back(), "ended");
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  // Input on its way to the dead monitor's tap goes nowhere.
  press(key_code::digit4);
  input().drag({10, 10}, {100, 100}, 4);
  advance(1);
  EXPECT_EQ(captures.size(), 1u);
}

TEST_F(ScreenshotMonitorEndToEndTest, DestructionStopsTheTapBeforeTheStateGoes) {
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  // Events already posted toward the tap when the owner lets go.
  input().drag({200, 120}, {520, 380}, 8);
  input().keyDown(53);
  std::weak_ptr<ScreenshotMonitor> weak = monitor;
  monitor.reset();
  EXPECT_TRUE(weak.expired());
  // The open session ended with the monitor.
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "ended:cancelled"}));
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  const std::size_t before = trace.size();
  advance(1);
  EXPECT_EQ(trace.size(), before);
  for (const auto& pending : sim().scheduler().pending()) {
    EXPECT_FALSE(pending.queue.starts_with("vesk.screenshot-monitor")) << pending.queue;
  }
}

TEST_F(ScreenshotMonitorEndToEndTest, AGrabInFlightKeepsTheMonitorUntilItsResultIsHandled) {
  startMonitor();
  press(key_code::digit4);
  advance(0.2);
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.1);  // the grab has been handed to the capture service
  std::weak_ptr<ScreenshotMonitor> weak = monitor;
  monitor.reset();
  EXPECT_FALSE(weak.expired());
  advance(0.2);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "capture:selection", "ended:captured"}));
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
}

class DeniedScreenRecordingEndToEndTest : public ScreenshotMonitorEndToEndTest {
 protected:
  DeniedScreenRecordingEndToEndTest()
      : ScreenshotMonitorEndToEndTest({.screenCaptureAccess = false}) {}
};

TEST_F(DeniedScreenRecordingEndToEndTest, TheGrabFailsAndSaysWhy) {
  startMonitor();
  EXPECT_EQ(trace, (Lines{"record:ready", "record:error", "error:screen_recording_denied"}));
  press(key_code::digit4);
  advance(0.2);
  input().drag({200, 120}, {520, 380}, 8);
  advance(0.3);
  EXPECT_EQ(sessionTrace(), (Lines{"started:selection", "ended:cancelled"}));
  std::vector<ScreenshotEventRecord> failed;
  for (const auto& r : records) {
    if (r.type() == "screenshot_capture_failed") failed.push_back(r);
  }
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].text("reason"), std::string(ScreenCapture::screenRecordingDeniedMessage));
  EXPECT_EQ(failed[0].text("displayId"), "1");
}

}  // namespace
}  // namespace moxel
