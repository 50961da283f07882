// The simulated system screenshot tool as the monitor meets it from outside: the processes and
// arguments its shortcuts start, the windows its interface shows, how it follows the user, and
// the file it writes where its preferences say.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "platform/sim/sim_platform.h"
#include "screenshot-monitor/screen_capture.h"
#include "screenshot-monitor/screencapture_invocation.h"
#include "screenshot-monitor/screenshot_process_scan.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Tool = sim::SimScreenshotTool;
using Outcome = sim::SimScreenshotRun::Outcome;
using Mode = ScreenshotMonitorRecords::Mode;
using Destination = ScreenshotMonitorRecords::Destination;
using Origin = ScreenshotMonitorRecords::Origin;

class ScreenshotToolTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    sim::SimDesktopBuilder desk(sim().desktop());
    editor = desk.app("com.example.Editor", "Editor")
                 .window({100, 100, 600, 400}, "Notes.txt")
                 .windowId();
  }

  Tool& tool() { return sim().screenshotTool(); }
  sim::SimInput& input() { return sim().desktop().input(); }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  void press(std::int64_t key, ModifierFlags flags = kCommandShift) {
    input().keyDown(key, flags);
    input().keyUp(key, flags);
    advance(0.01);
  }
  std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
      out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::optional<DecodedImage> decode(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sim().imageCodec().decode(bytes);
  }
  void setPreference(std::string_view key, DefaultsValue value) {
    sim().defaults().set(key, std::move(value), UserDefaults::kScreenCapture);
  }
  std::filesystem::path desktop() { return sim().locations().desktopFolder(); }

  WindowId editor = 0;
};

TEST_F(ScreenshotToolTest, ShortcutsStartTheToolWithTheArgumentsTheSystemPasses) {
  struct Row {
    const char* name;
    std::int64_t key;
    ModifierFlags flags;
    std::vector<std::string> arguments;
    Mode mode;
    Destination destination;
    bool interactive;
  };
  const Row rows[] = {
      {"⌘⇧3",
       key_code::digit3,
       kCommandShift,
       {"-z", "keyboard.screen"},
       Mode::screen,
       Destination::file,
       false},
      {"⌃⌘⇧3",
       key_code::digit3,
       kCommandShift | modifier::control,
       {"-c", "-z", "keyboard.screen.clipboard"},
       Mode::screen,
       Destination::clipboard,
       false},
      {"⌘⇧4",
       key_code::digit4,
       kCommandShift,
       {"-i", "-z", "keyboard.selection"},
       Mode::selection,
       Destination::file,
       true},
      {"⌃⌘⇧4",
       key_code::digit4,
       kCommandShift | modifier::control,
       {"-i", "-c", "-z", "keyboard.selection.clipboard"},
       Mode::selection,
       Destination::clipboard,
       true},
      {"⌘⇧5",
       key_code::digit5,
       kCommandShift,
       {"-U", "-z", "keyboard.interactive"},
       Mode::interactive,
       Destination::file,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = tool().runs().size();
    press(row.key, row.flags);
    ASSERT_EQ(tool().runs().size(), before + 1);
    const ProcessId pid = tool().runs().back().pid;
    const ProcessTable& table = sim().processTable();
    EXPECT_EQ(ScreenshotProcessScan::kindOf(table, pid),
              ScreenshotProcessScan::Kind::screencapture);
    const auto arguments = ScreenshotProcessScan::argumentsOf(table, pid);
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, row.arguments);
    const ScreencaptureInvocation invocation(*arguments);
    EXPECT_EQ(invocation.mode, row.mode);
    EXPECT_EQ(invocation.destination, row.destination);
    EXPECT_EQ(invocation.interactive, row.interactive);
    EXPECT_EQ(invocation.origin, Origin::hotkey);
    press(key_code::escape, 0);
  }
}

TEST_F(ScreenshotToolTest, OtherKeysStartNothing) {
  press(key_code::digit4, modifier::command);
  press(key_code::digit4, kCommandShift | modifier::option);
  input().keyDown(key_code::digit4, kCommandShift, true);
  press(key_code::digit5 + 1, kCommandShift);
  advance(0.1);
  EXPECT_TRUE(tool().runs().empty());
}

TEST_F(ScreenshotToolTest, AShortcutSwallowedByAnActiveTapNeverReachesTheTool) {
  auto tap = platform().eventTaps.createTap({.kind = TapKind::active,
                                             .placement = TapPlacement::head,
                                             .mask = eventMaskBit(EventType::keyDown)},
                                            platform().scheduler.mainQueue(),
                                            [](const InputEvent&) { return TapVerdict::swallow; });
  press(key_code::digit4);
  EXPECT_TRUE(tool().runs().empty());
  tap.reset();
  press(key_code::digit4);
  EXPECT_EQ(tool().runs().size(), 1u);
}

TEST_F(ScreenshotToolTest, ASelectionRunFromTheShortcutToTheFile) {
  press(key_code::digit4);
  ASSERT_TRUE(tool().interfacePid());
  const ProcessId ui = *tool().interfacePid();
  std::array<char, ProcessTable::kMaxPathBytes> path{};
  const auto length = sim().processTable().executablePath(ui, path);
  ASSERT_TRUE(length);
  EXPECT_EQ(std::string_view(path.data(), *length), Tool::kInterfacePath);
  const auto app = platform().runningApplications.application(ui);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleIdentifier, "com.apple.screencaptureui");

  // The overlay covers the display, above everything, in the interface process's name.
  ASSERT_EQ(tool().overlayWindows().size(), 1u);
  const auto overlay = platform().windowList.window(tool().overlayWindows()[0]);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->ownerName, "Screenshot");
  EXPECT_EQ(overlay->ownerPid, ui);
  EXPECT_EQ(overlay->bounds, (Rect{0, 0, 1440, 900}));
  EXPECT_GE(overlay->layer, 1000);
  EXPECT_EQ(sim().desktop().windowServer().windowTakingPointerAt({400, 300}),
            tool().overlayWindows()[0]);

  input().drag({200, 120}, {520, 380}, 8);
  const auto expected =
      sim().framebuffer().region(1, {200, 120, 320, 260}, 640, 520, {{ui}, {}}, std::nullopt);
  advance(0.01);
  const auto& run = tool().runs().at(0);
  EXPECT_EQ(run.region, (Rect{200, 120, 320, 260}));
  EXPECT_TRUE(sim().processTable().isRunning(run.pid));
  advance(0.2);
  EXPECT_FALSE(sim().processTable().isRunning(run.pid));
  EXPECT_TRUE(sim().desktop().windowServer().find(overlay->windowId) == nullptr);

  // The thumbnail floats in the corner; the file is written when it goes.
  advance(0.2);
  ASSERT_TRUE(tool().thumbnailWindow());
  EXPECT_TRUE(filesIn(desktop()).empty());
  advance(5);
  EXPECT_FALSE(tool().thumbnailWindow());
  EXPECT_EQ(run.outcome, Outcome::saved);
  EXPECT_EQ(filesIn(desktop()), std::vector<std::filesystem::path>{
                                    desktop() / "Screenshot 2026-01-05 at 14.00.00.png"});
  const auto decoded = decode(desktop() / "Screenshot 2026-01-05 at 14.00.00.png");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pointWidth, 320);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(samePixels(decoded->image, *expected));

  // With nothing left to show, the interface process quits.
  advance(1.1);
  EXPECT_FALSE(tool().interfacePid());
  EXPECT_FALSE(sim().processTable().isRunning(ui));
  EXPECT_FALSE(platform().runningApplications.application(ui));
}

TEST_F(ScreenshotToolTest, WhereTheFileGoes) {
  std::filesystem::create_directories(sim().locations().picturesFolder());
  struct Row {
    const char* name;
    std::optional<std::string> location;
    std::filesystem::path expectedFolder;
  };
  const Row rows[] = {
      {"default", std::nullopt, desktop()},
      {"home-relative", "~/Pictures", sim().locations().picturesFolder()},
      {"absolute", sim().locations().picturesFolder().string(), sim().locations().picturesFolder()},
      {"missing folder", "~/Nowhere", desktop()},
      {"relative", "Pictures", desktop()},
  };
  setPreference("show-thumbnail", false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.location) {
      setPreference("location", *row.location);
    } else {
      sim().defaults().remove("location", UserDefaults::kScreenCapture);
    }
    press(key_code::digit4);
    input().drag({200, 120}, {300, 220}, 2);
    advance(0.01);
    EXPECT_FALSE(tool().thumbnailWindow());
    const auto& run = tool().runs().back();
    ASSERT_EQ(run.files.size(), 1u);
    EXPECT_EQ(run.files[0].parent_path(), row.expectedFolder);
    EXPECT_TRUE(std::filesystem::exists(run.files[0]));
    advance(2);
  }
}

TEST_F(ScreenshotToolTest, PicturesTakenInTheSameSecondGetNumberedNames) {
  setPreference("show-thumbnail", false);
  press(key_code::digit3);
  press(key_code::digit3);
  advance(0.5);
  EXPECT_EQ(filesIn(desktop()), (std::vector<std::filesystem::path>{
                                    desktop() / "Screenshot 2026-01-05 at 14.00.00 (2).png",
                                    desktop() / "Screenshot 2026-01-05 at 14.00.00.png"}));
}

// The file appears whole or not at all: a disk that fills up part way leaves nothing under a
// screenshot's name, nor a hidden rest, and an earlier file the write was to replace stays.
TEST_F(ScreenshotToolTest, AWriteThatCannotFinishLeavesNoFileBehind) {
  setPreference("show-thumbnail", false);
  const auto named = sim().locations().homeFolder() / "shot.png";
  std::ofstream(named) << "the earlier shot";
  tool().setFailWritesAfter(100);
  press(key_code::digit3);
  tool().run({"-x", "-R", "10,20,30,40", named.string()});
  advance(0.5);
  ASSERT_EQ(tool().runs().size(), 2u);
  for (const auto& run : tool().runs()) {
    EXPECT_EQ(run.outcome, Outcome::cancelled);
    EXPECT_TRUE(run.files.empty());
  }
  EXPECT_TRUE(filesIn(desktop()).empty());
  std::ifstream in(named);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier shot");
  for (const auto& file : filesIn(named.parent_path()))
    EXPECT_FALSE(file.filename().string().starts_with(".screencapture")) << file;

  // With room again, the next shot is written whole.
  tool().setFailWritesAfter(std::nullopt);
  press(key_code::digit3);
  advance(0.5);
  ASSERT_EQ(filesIn(desktop()).size(), 1u);
  EXPECT_TRUE(decode(filesIn(desktop()).front()));
}

TEST_F(ScreenshotToolTest, EscapeAndAnEmptyReleaseTakeNothing) {
  press(key_code::digit4);
  press(key_code::escape, 0);
  input().click({10, 10});
  press(key_code::digit4);
  input().click({300, 300});
  advance(7);
  ASSERT_EQ(tool().runs().size(), 2u);
  for (const auto& run : tool().runs()) {
    EXPECT_EQ(run.outcome, Outcome::cancelled);
    EXPECT_FALSE(sim().processTable().isRunning(run.pid));
  }
  EXPECT_TRUE(filesIn(desktop()).empty());
  EXPECT_FALSE(tool().interfacePid());
}

TEST_F(ScreenshotToolTest, SpacePicksAWindowInsteadOfARegion) {
  setPreference("show-thumbnail", false);
  press(key_code::digit4);
  press(key_code::space, 0);
  EXPECT_TRUE(tool().pickingWindow());
  input().click({400, 300});
  advance(0.5);
  const auto& run = tool().runs().at(0);
  EXPECT_EQ(run.window, editor);
  ASSERT_EQ(run.files.size(), 1u);
  const auto decoded = decode(run.files[0]);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(samePixels(decoded->image, sim().framebuffer().windowImage(editor, 2).value()));
}

TEST_F(ScreenshotToolTest, ThePanelShowsAToolbarTheMonitorRecognises) {
  press(key_code::digit5);
  ASSERT_TRUE(tool().panelWindow());
  const ScreenCapture capture(platform());
  const auto toolbar = capture.screenshotToolbarBounds();
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(*toolbar, sim().desktop().windowServer().find(*tool().panelWindow())->bounds);
  EXPECT_TRUE(capture.isScreenshotChrome({toolbar->midX(), toolbar->midY()}));
  EXPECT_FALSE(capture.isScreenshotChrome({100, 100}));
  // The interface's windows are never the window under the pointer.
  EXPECT_EQ(capture.windowId({400, 300}, {}), editor);
}

TEST_F(ScreenshotToolTest, ThePanelFollowsItsStoredStyle) {
  struct Row {
    const char* name;
    std::string style;
    bool video;
    Outcome outcome;
  };
  const Row rows[] = {
      {"display", "display", false, Outcome::saved},
      {"window", "window", false, Outcome::saved},
      {"selection without a region", "selection", false, Outcome::saved},
      {"recording", "display", true, Outcome::recording},
  };
  setPreference("show-thumbnail", false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setPreference("style", row.style);
    setPreference("video", row.video);
    input().moveTo({400, 300});
    press(key_code::digit5);
    press(key_code::returnKey, 0);
    advance(1.5);
    const auto& run = tool().runs().back();
    EXPECT_EQ(run.outcome, row.outcome);
    EXPECT_EQ(run.files.size(), row.outcome == Outcome::saved ? 1u : 0u);
    if (row.style == "window" && !row.video) {
      EXPECT_EQ(run.window, editor);
    }
  }
}

TEST_F(ScreenshotToolTest, ThePanelShowsItsButtonsWithTheWayItsSettingsChoosePressed) {
  using Mark = sim::SimWindowMark;
  using Symbol = Mark::Symbol;
  struct Row {
    std::string style;
    bool video;
    Symbol pressed;
    std::string captureLabel;
  };
  const Row rows[] = {
      {"selection", false, Symbol::selection, "Capture"},
      {"window", false, Symbol::window, "Capture"},
      {"display", false, Symbol::screen, "Capture"},
      {"display", true, Symbol::recordScreen, "Record"},
      {"selection", true, Symbol::recordSelection, "Record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style + (row.video ? " recording" : ""));
    setPreference("style", row.style);
    setPreference("video", row.video);
    press(key_code::digit5);
    ASSERT_TRUE(tool().panelWindow());
    const auto& marks =
        sim().desktop().windowServer().find(*tool().panelWindow())->appearance.marks;
    std::vector<Symbol> symbols;
    std::vector<Symbol> pressed;
    std::vector<std::string> labels;
    for (const Mark& mark : marks) {
      if (mark.kind == Mark::Kind::text) labels.push_back(mark.text);
      if (mark.kind != Mark::Kind::symbol) continue;
      symbols.push_back(mark.symbol);
      const bool onAFace = std::any_of(marks.begin(), marks.end(), [&mark](const Mark& face) {
        return face.kind == Mark::Kind::button && face.frame.contains(mark.frame.origin()) &&
               face.frame.contains({mark.frame.maxX(), mark.frame.maxY()});
      });
      if (onAFace) pressed.push_back(mark.symbol);
    }
    EXPECT_EQ(symbols,
              (std::vector<Symbol>{Symbol::close, Symbol::screen, Symbol::window, Symbol::selection,
                                   Symbol::recordScreen, Symbol::recordSelection}));
    EXPECT_EQ(pressed, std::vector<Symbol>{row.pressed});
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), row.captureLabel);
    press(key_code::escape, 0);
    advance(1.5);
  }
}

TEST_F(ScreenshotToolTest, ThePointerIsTheToolsCrosshairWhileItsOverlayIsUp) {
  struct Row {
    const char* name;
    std::int64_t key;
    // Over the toolbar rather than the screen.
    bool overToolbar;
    bool crosshair;
  };
  const Row rows[] = {
      {"a selection", key_code::digit4, false, true},
      {"the panel, over the screen", key_code::digit5, false, true},
      {"the panel, over its toolbar", key_code::digit5, true, false},
  };
  const sim::SimWindowServer& server = sim().desktop().windowServer();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    input().moveTo({400, 300});
    EXPECT_FALSE(server.shownPointerImage(input().location()));
    press(row.key);
    if (row.overToolbar) {
      const Rect toolbar = server.find(*tool().panelWindow())->bounds;
      input().moveTo({toolbar.x + 200, toolbar.midY()});
    }
    const auto shown = server.shownPointerImage(input().location());
    ASSERT_EQ(shown.has_value(), row.crosshair);
    if (row.crosshair) {
      EXPECT_EQ(shown->size, (Size{24, 24}));
      EXPECT_EQ(shown->hotSpot, (Point{12, 12}));
      // The screen shows the cross's black lines through the pointer's tip, and not beside it.
      const Image screen = *sim().framebuffer().screenImage(1);
      EXPECT_EQ(screen.pixel(800, 600), 0xFF000000u);
      EXPECT_EQ(screen.pixel(800 - 8, 600), 0xFF000000u);
      EXPECT_NE(screen.pixel(800 - 8, 600 - 8), 0xFF000000u);
    }
    press(key_code::escape, 0);
    advance(1.5);
    EXPECT_FALSE(server.shownPointerImage(input().location()));
  }
}

TEST_F(ScreenshotToolTest, TheOverlayDimsTheScreenAndShowsADrawnSelectionAsItIs) {
  const auto pixel = [this](Point p) {
    return sim().framebuffer().screenImage(1)->pixel(int(p.x * 2), int(p.y * 2));
  };
  const Point inside{300, 250}, outside{650, 450};
  const std::uint32_t insideBefore = pixel(inside), outsideBefore = pixel(outside);
  press(key_code::digit5);
  input().drag({200, 150}, {500, 350});
  advance(0.01);
  ASSERT_EQ(tool().selection(), (Rect{200, 150, 300, 200}));
  EXPECT_EQ(pixel(inside), insideBefore);
  EXPECT_NE(pixel(outside), outsideBefore);
  press(key_code::escape, 0);
  advance(1.5);
  EXPECT_EQ(pixel(outside), outsideBefore);
}

TEST_F(ScreenshotToolTest, TheClipboardShortcutsPutAPictureOnThePasteboard) {
  press(key_code::digit4, kCommandShift | modifier::control);
  input().drag({200, 120}, {300, 220}, 2);
  advance(6);
  const auto& run = tool().runs().at(0);
  EXPECT_EQ(run.outcome, Outcome::copied);
  EXPECT_TRUE(run.files.empty());
  EXPECT_TRUE(filesIn(desktop()).empty());
  const auto contents = sim().pasteboard().contents();
  ASSERT_EQ(contents.size(), 1u);
  const auto* png = contents[0].entry("public.png");
  ASSERT_NE(png, nullptr);
  ASSERT_TRUE(png->data);
  const auto decoded = sim().imageCodec().decode(*png->data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->image.width(), 200);
}

TEST_F(ScreenshotToolTest, TerminalRunsWriteWhereTheyAreTold) {
  const auto target = sim().locations().homeFolder() / "shot.png";
  const auto windowTarget = sim().locations().homeFolder() / "window.png";
  const ProcessId regionRun = tool().run({"-x", "-R", "10,20,30,40", target.string()});
  tool().run({"-l", std::to_string(editor), windowTarget.string()});
  EXPECT_TRUE(sim().processTable().isRunning(regionRun));
  advance(0.5);
  EXPECT_FALSE(sim().processTable().isRunning(regionRun));
  const auto region = decode(target);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->image.width(), 60);
  EXPECT_EQ(region->image.height(), 80);
  const auto window = decode(windowTarget);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->image.width(), 1200);
  // A terminal's run shows no thumbnail and starts no interface.
  EXPECT_FALSE(tool().interfacePid());
}

TEST_F(ScreenshotToolTest, AShortcutDuringARunReplacesIt) {
  press(key_code::digit4);
  const ProcessId first = tool().runs().at(0).pid;
  press(key_code::digit5);
  ASSERT_EQ(tool().runs().size(), 2u);
  EXPECT_EQ(tool().runs()[0].outcome, Outcome::cancelled);
  EXPECT_FALSE(sim().processTable().isRunning(first));
  EXPECT_TRUE(tool().panelWindow());
  EXPECT_EQ(tool().activeRun(), &tool().runs()[1]);
}

}  // namespace
}  // namespace moxel
