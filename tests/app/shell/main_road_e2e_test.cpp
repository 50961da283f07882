// The road of one screenshot, end to end, through the real application on the simulated
// desktop: the user presses ⌘⇧4 and drags over a part of the screen, the system tool runs, the
// screenshot monitor follows it and grabs the region itself, the screenshots capability hands
// the picture to the host, and a double-click of the scripted mouse pastes it into the text
// editor. What arrives there must be the very pixels that were on the screen; the user's
// clipboard and the system tool's own settings must be theirs again afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/pasteboard_snapshot.h"
#include "app/hints_shown.h"
#include "app/host/app_delegate.h"
#include "app/host/status_menu.h"
#include "app/shell/app_shell.h"
#include "core/key_codes.h"
#include "platform/sim/apps/sim_apps.h"
#include "platform/sim/apps/sim_text_editor.h"
#include "support/files.h"
#include "support/key_chords.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using Tool = sim::SimScreenshotTool;

constexpr ProcessId kCopier = 777;
constexpr std::string_view kScreenCaptureDomain = UserDefaults::kScreenCapture;

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

class MainRoadTest : public SimDesktopTest {
 protected:
  MainRoadTest() : SimDesktopTest(sim::SimConfig{.environment = {{"MOXEL_DEBUG", "1"}}}) {}

  void SetUp() override {
    const fs::path documents = home() / "Documents";
    fs::create_directories(documents);
    desk = sim().apps().addDefaultDesktop(documents);
  }

  // The process entry and the launch, as the run command does it; permissions are granted.
  // A returning user: the welcome guide was seen on an earlier launch, so it stays away.
  void launch() {
    sim().defaults().set("guide.seen", true);
    app = AppDelegate::make(platform());
    shell = AppShell::launch(platform(), app);
    run(0);
  }
  void run(double seconds) { sim().scheduler().advance(seconds); }
  fs::path home() { return sim().locations().homeFolder(); }
  sim::SimInput& input() { return sim().desktop().input(); }
  MoxelState& state() { return app->state(); }
  std::size_t held() const { return app->state().pile().active().size(); }

  DisplayInfo mainDisplay() {
    const auto display = platform().displays.primaryDisplay();
    EXPECT_TRUE(display);
    return display.value_or(DisplayInfo{});
  }
  // What a capture of the region would hold now: the shared windows' pixels at the display's
  // scale.
  std::optional<Image> screenPixels(Rect region) {
    const DisplayInfo display = mainDisplay();
    const auto whole = sim().framebuffer().displayImage(display.id);
    if (!whole) return std::nullopt;
    const double scale = display.scale;
    return whole->cropped({int(region.x * scale), int(region.y * scale), int(region.width * scale),
                           int(region.height * scale)});
  }

  void pressCommandShift(std::int64_t key) {
    input().keyDown(key, kCommandShift);
    input().keyUp(key, kCommandShift);
  }
  // Rests over the place, as a hand does, and answers the hint the companion shows there.
  std::optional<std::string> restOver(Point point) {
    input().moveTo({point.x - 40, point.y - 30});
    run(0.05);
    input().moveTo(point);
    run(0.3);
    return state().hint();
  }
  std::vector<std::string> hintsFor(double seconds, double step = 0.01) {
    return hintsShown(sim().scheduler(), state(), seconds, step);
  }

  sim::SimDefaultDesktop desk;
  std::shared_ptr<AppDelegate> app;
  std::shared_ptr<AppShell> shell;
};

TEST_F(MainRoadTest, AScreenshotIsCarriedPastedIntoTheEditorKeptAndTheSystemToolIsLeftAsFound) {
  // Before the application ever ran: the user's own screenshot folder and thumbnail choice,
  // every screenshot to be kept, and something the user copied.
  const fs::path ownShots = home() / "Pictures" / "Screens";
  fs::create_directories(ownShots);
  sim().defaults().set("location", std::string("~/Pictures/Screens"), kScreenCaptureDomain);
  sim().defaults().set("show-thumbnail", true, kScreenCaptureDomain);
  sim().defaults().set("screenshots.keep", true);
  sim().pasteboard().writeAs(kCopier, {sim::SimPasteboard::textItem("the user's own words")});
  const PasteboardSnapshot userClipboard(platform().pasteboard);

  launch();
  run(0.5);
  // The system tool now writes into the private folder, without its thumbnail.
  const auto takenOver = sim().defaults().text("location", kScreenCaptureDomain);
  ASSERT_TRUE(takenOver);
  const fs::path privateFolder = *takenOver;
  EXPECT_TRUE(privateFolder.string().ends_with("Moxel Dazuvu/Captures")) << *takenOver;
  EXPECT_EQ(sim().defaults().boolean("show-thumbnail", kScreenCaptureDomain), false);

  // Over the terminal and the Finder's window, on whole points.
  const Rect region{600, 100, 480, 220};
  const auto onScreen = screenPixels(region);
  ASSERT_TRUE(onScreen);

  pressCommandShift(key_code::digit4);
  run(0.2);
  ASSERT_TRUE(sim().screenshotTool().activeRun());
  EXPECT_FALSE(sim().screenshotTool().overlayWindows().empty());
  EXPECT_TRUE(state().hiddenForCapture());
  input().drag(region.origin(), {region.maxX(), region.maxY()}, 8);
  EXPECT_TRUE(state().hiddenForCapture());
  run(1);

  // The session is over: the companion shows again, carrying the region.
  ASSERT_FALSE(sim().screenshotTool().runs().empty());
  EXPECT_EQ(sim().screenshotTool().runs().back().outcome, sim::SimScreenshotRun::Outcome::saved);
  EXPECT_TRUE(sim().screenshotTool().overlayWindows().empty());
  EXPECT_FALSE(state().hiddenForCapture());
  const std::vector<HeldScreenshot> cards = app->carried();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_TRUE(cards.front().kept());
  EXPECT_EQ(cards.front().scale(), mainDisplay().scale);
  EXPECT_TRUE(samePixels(cards.front().image(), *onScreen));
  EXPECT_EQ(state().hint(), "saved · shake to let go");

  // Into the editor's field with a double-click.
  run(3);
  sim::SimTextEditor& editor = *desk.editor;
  const Point field{editor.fieldFrame().midX(), editor.fieldFrame().midY()};
  EXPECT_EQ(restOver(field), "double-click to paste");
  input().doubleClick(field);
  EXPECT_THAT(hintsFor(10), Contains("pasted"));
  EXPECT_EQ(held(), 0u);
  ASSERT_EQ(editor.pastedImages().size(), 1u);
  const auto pasted = sim().imageCodec().decode(editor.pastedImages().front());
  ASSERT_TRUE(pasted);
  EXPECT_TRUE(samePixels(pasted->image, *onScreen));
  EXPECT_EQ(PasteboardSnapshot(platform().pasteboard), userClipboard);

  // Kept in the user's own screenshot folder, the one the tool saved to before.
  const std::vector<fs::path> kept = filesIn(ownShots);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept.front().filename().string().starts_with("Screenshot 2026-01-05 at "))
      << kept.front();
  EXPECT_EQ(kept.front().extension(), ".png");
  const auto file = sim().imageCodec().decode(readBytes(kept.front()));
  ASSERT_TRUE(file);
  EXPECT_TRUE(samePixels(file->image, *onScreen));
  EXPECT_EQ(file->pointWidth, region.width);
  EXPECT_EQ(file->pointHeight, region.height);
  // The tool's own file went to the private folder and was swept from there; what is left is
  // the pasted card's own file, which Restore may still bring back.
  std::vector<fs::path> inUse = app->captureFilesInUse();
  std::vector<fs::path> left = filesIn(privateFolder);
  std::sort(inUse.begin(), inUse.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, inUse);
  EXPECT_EQ(inUse.size(), 1u);

  // Quitting puts the system tool's settings back as the user had them.
  EXPECT_EQ(sim().applicationShell().choose({StatusMenu::kQuit}),
            sim::SimApplicationShell::Choice::chosen);
  run(0);
  EXPECT_TRUE(sim().applicationShell().hasTerminated());
  EXPECT_EQ(sim().defaults().text("location", kScreenCaptureDomain), "~/Pictures/Screens");
  EXPECT_EQ(sim().defaults().boolean("show-thumbnail", kScreenCaptureDomain), true);
  EXPECT_FALSE(sim().defaults().value("takeover.saved"));
}

// The companion with a card on it leaves the screen while the tool's interface is up and comes
// back when the session is over, cancelled or not.
TEST_F(MainRoadTest, TheCompanionLeavesTheScreenWhileTheToolIsUp) {
  launch();
  pressCommandShift(key_code::digit4);
  run(0.2);
  input().drag({100, 100}, {300, 200}, 8);
  run(1);
  ASSERT_EQ(held(), 1u);
  input().moveTo({700, 600});
  run(1);

  const DisplayInfo display = mainDisplay();
  const auto& framebuffer = sim().framebuffer();
  // The panel refuses sharing: below the menu bar and away from the pointer, which only the
  // user sees too, the difference between what the user sees and what a capture reads is the
  // companion itself.
  const auto companionShows = [&] {
    const auto seen = framebuffer.screenImage(display.id);
    const auto shared = framebuffer.displayImage(display.id);
    if (!seen || !shared) return false;
    const Point tip = input().location();
    for (int y = 0; y < seen->height(); ++y) {
      for (int x = 0; x < seen->width(); ++x) {
        const Point at{display.bounds.x + x / display.scale, display.bounds.y + y / display.scale};
        // The arrow below and right of the tip, or the screenshot tool's crosshair around it.
        const bool byPointer =
            at.x >= tip.x - 14 && at.x < tip.x + 20 && at.y >= tip.y - 14 && at.y < tip.y + 28;
        if (at.y >= display.visibleBounds.y && !byPointer &&
            seen->pixel(x, y) != shared->pixel(x, y)) {
          return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(companionShows());

  pressCommandShift(key_code::digit4);
  run(0.5);
  EXPECT_TRUE(state().hiddenForCapture());
  EXPECT_FALSE(companionShows());

  input().keyDown(key_code::escape);
  input().keyUp(key_code::escape);
  run(1);
  EXPECT_EQ(sim().screenshotTool().runs().back().outcome,
            sim::SimScreenshotRun::Outcome::cancelled);
  EXPECT_FALSE(state().hiddenForCapture());
  EXPECT_TRUE(companionShows());
  EXPECT_EQ(held(), 1u);
}

}  // namespace
}  // namespace moxel
