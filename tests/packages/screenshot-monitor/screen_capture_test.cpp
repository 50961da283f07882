// The screenshot monitor's capture toolbox on the simulated desktop. The pixel checks are the
// heart of it: a capture through the framework must not show the screenshot tool's interface or
// our own windows (the pixels there show what lies beneath), while the window server's fallback
// shows everything; and a fallback that cannot cut out the selected region must fail rather
// than hand over the whole display as if it were the region.
#include "screenshot-monitor/screen_capture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Geometry = ScreenCapture::Geometry;
using ImageFormat = ScreenCapture::ImageFormat;
using CaptureStep = sim::SimScreenCapture::Step;

// ---- Pure conversions ----

TEST(ScreenCaptureGeometryTest, PixelSizeRoundsHalvesAwayAndKeepsAtLeastOnePixel) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    Size points;
    double scale;
    Geometry::PixelSize expected;
  };
  const Row rows[] = {
      {{100.25, 0.4}, 2, {201, 1}},  // 200.5 rounds up; 0.8 rounds to 1
      {{1440, 900}, 2, {2880, 1800}}, {{1440, 900}, 1, {1440, 900}},
      {{10.25, 10.75}, 1, {10, 11}},  {{0.2, 0}, 1, {1, 1}},
      {{-50, 3}, 1, {1, 3}},          {{nan, inf}, 1, {1, 2147483647}},
      {{5e9, 1}, 1, {2147483647, 1}}, {{100, 100}, nan, {1, 1}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Geometry::pixelSize(row.points, row.scale), row.expected)
        << row.points.width << " x " << row.points.height << " at " << row.scale;
  }
}

TEST(ScreenCaptureGeometryTest, PixelCropGrowsOutwardToWholePixelsAndClipsToTheImage) {
  struct Row {
    const char* what;
    Rect crop;
    Rect bounds;
    int width;
    int height;
    std::optional<PixelRect> expected;
  };
  const Rect retina{0, 0, 1440, 900};
  const Rect side{1440, -200, 1920, 1080};
  const Row rows[] = {
      {"fractional at scale 2",
       {10.2, 10.2, 20, 20},
       retina,
       2880,
       1800,
       PixelRect{20, 20, 41, 41}},
      {"whole points at scale 2",
       {100, 50, 300, 200},
       retina,
       2880,
       1800,
       PixelRect{200, 100, 600, 400}},
      {"fractional at scale 1",
       {10.5, 20.25, 5.25, 5.5},
       {0, 0, 1920, 1080},
       1920,
       1080,
       PixelRect{10, 20, 6, 6}},
      {"the whole display", retina, retina, 2880, 1800, PixelRect{0, 0, 2880, 1800}},
      {"a display right of and above the main one",
       {1540, -100, 100, 50},
       side,
       1920,
       1080,
       PixelRect{100, 100, 100, 50}},
      {"over the right edge",
       {1400, 800, 100, 200},
       retina,
       2880,
       1800,
       PixelRect{2800, 1600, 80, 200}},
      {"over the top-left corner", {-10, -10, 20, 20}, retina, 2880, 1800, PixelRect{0, 0, 20, 20}},
      {"a sliver narrower than a pixel",
       {100.1, 100, 0.1, 10},
       retina,
       2880,
       1800,
       PixelRect{200, 200, 1, 20}},
      {"an image of another density than the bounds",
       {100, 100, 100, 100},
       retina,
       1440,
       900,
       PixelRect{100, 100, 100, 100}},
      {"left of the display", {-200, 100, 100, 100}, retina, 2880, 1800, std::nullopt},
      {"ending exactly at the left edge", {-100, 100, 100, 100}, retina, 2880, 1800, std::nullopt},
      {"below the display", {100, 900, 100, 100}, retina, 2880, 1800, std::nullopt},
      {"display without width", {0, 0, 10, 10}, {0, 0, 0, 900}, 2880, 1800, std::nullopt},
      {"image without pixels", {0, 0, 10, 10}, retina, 0, 1800, std::nullopt},
      {"not a number", {std::nan(""), 0, 10, 10}, retina, 2880, 1800, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Geometry::pixelCrop(row.crop, row.bounds, row.width, row.height), row.expected)
        << row.what;
  }
}

TEST(ScreenCaptureImageFormatTest, EqualityTypesAndExtensions) {
  EXPECT_EQ(ImageFormat::jpeg(0.85), ImageFormat::jpeg(0.85));
  EXPECT_NE(ImageFormat::jpeg(0.85), ImageFormat::jpeg(0.9));
  EXPECT_NE(ImageFormat::jpeg(0.85), ImageFormat::png());
  EXPECT_EQ(ImageFormat::png(), ImageFormat::png());
  EXPECT_EQ(ImageFormat::jpeg(0.85).fileExtension(), "jpg");
  EXPECT_EQ(ImageFormat::jpeg(0.85).mimeType(), "image/jpeg");
  EXPECT_EQ(ImageFormat::png().fileExtension(), "png");
  EXPECT_EQ(ImageFormat::png().mimeType(), "image/png");
  EXPECT_EQ(ScreenCapture::Exclusions().bundleIdentifiers,
            (std::set<std::string, std::less<>>{"com.apple.screencaptureui"}));
  EXPECT_TRUE(ScreenCapture::Exclusions().pids.empty());
}

// ---- On the simulated desktop ----

constexpr std::uint32_t kEditorRed = 0xCC2222;
constexpr std::uint32_t kOverlayBlue = 0x2244CC;
constexpr std::uint32_t kPanelGreen = 0x22AA44;
constexpr std::uint32_t kSecretYellow = 0xDDCC22;

std::uint32_t opaque(std::uint32_t rgb) {
  return 0xFF000000u | rgb;
}

struct CaptureOutcome {
  int calls = 0;
  std::optional<Image> image;
  std::optional<std::string> message;
};

// An editor window fills the middle of the screen. The screenshot tool's interface floats over
// its left part, our own panel over its right part, and a window that refuses sharing sits on
// its lower part: only the editor may show in a capture through the framework.
class ScreenCaptureTest : public SimDesktopTest {
 protected:
  static constexpr Rect kEditor{100, 100, 800, 500};
  static constexpr Rect kOverlay{150, 150, 200, 150};
  static constexpr Rect kPanel{600, 150, 200, 150};
  static constexpr Rect kSecret{400, 450, 200, 100};
  static constexpr Rect kSelection{120, 120, 760, 460};

  ScreenCaptureTest() {
    const WindowId editorWindow = editor.bareWindow(kEditor, std::nullopt);
    server().setAppearance(editorWindow, {.fill = kEditorRed});
    overlay = tool.bareWindow(kOverlay, std::nullopt, window_layer::screenSaver);
    server().setAppearance(overlay, {.fill = kOverlayBlue});
    // Our panel shows a picture the application drew, at the display's scale.
    panel = desk.own().bareWindow(kPanel, std::nullopt, window_layer::floating);
    server().setContent(
        panel, Image(400, 300, std::vector<std::uint32_t>(400 * 300, opaque(kPanelGreen))));
    const WindowId secret = editor.bareWindow(kSecret, std::nullopt);
    server().setAppearance(secret, {.fill = kSecretYellow});
    server().setSharingType(secret, WindowSharingType::none);
  }

  sim::SimWindowServer& server() { return sim().desktop().windowServer(); }
  sim::SimScreenCapture& service() { return sim().screenCapture(); }

  // What the monitor passes: the tool's interface and our own process.
  ScreenCapture::Exclusions exclusions() const {
    ScreenCapture::Exclusions e;
    e.pids.insert(4242);
    return e;
  }

  ScreenCapture::Completion record(CaptureOutcome& outcome) {
    return [this, &outcome](std::optional<Image> image, std::optional<std::string> message) {
      EXPECT_TRUE(service().callbackQueue().isCurrent());
      ++outcome.calls;
      outcome.image = std::move(image);
      outcome.message = std::move(message);
    };
  }

  CaptureOutcome captureDisplay(DisplayId display, std::optional<Rect> crop,
                                ScreenCapture::Exclusions excluding) {
    CaptureOutcome outcome;
    capture.captureDisplay(display, crop, std::move(excluding), record(outcome));
    EXPECT_EQ(outcome.calls, 0) << "completed inside the call";
    sim().scheduler().runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    return outcome;
  }
  CaptureOutcome captureWindow(WindowId window) {
    CaptureOutcome outcome;
    capture.captureWindow(window, record(outcome));
    EXPECT_EQ(outcome.calls, 0) << "completed inside the call";
    sim().scheduler().runUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    return outcome;
  }

  // The colour a capture of `crop` on the main display (scale 2) shows at the global point.
  static std::uint32_t colourAt(const Image& image, Rect crop, Point p) {
    return image.pixel(int((p.x - crop.x) * 2), int((p.y - crop.y) * 2));
  }

  sim::SimDesktopBuilder desk{sim().desktop()};
  sim::SimAppBuilder editor = desk.app("com.example.Editor", "Editor");
  sim::SimAppBuilder tool = desk.app("com.apple.screencaptureui", "screencaptureui");
  WindowId overlay = 0;
  WindowId panel = 0;
  ScreenCapture capture{platform()};

  const Point overOverlay{250, 200};
  const Point overPanel{700, 200};
  const Point overSecret{500, 500};
  const Point overEditor{500, 400};
};

TEST_F(ScreenCaptureTest, TheFrameworkLeavesOutTheToolAndOurWindowsTheFallbackNothing) {
  const CaptureOutcome framework = captureDisplay(1, kSelection, exclusions());
  ASSERT_TRUE(framework.image);
  EXPECT_FALSE(framework.message);
  EXPECT_EQ(framework.image->width(), 1520);
  EXPECT_EQ(framework.image->height(), 920);
  for (Point p : {overOverlay, overPanel, overSecret, overEditor}) {
    EXPECT_EQ(colourAt(*framework.image, kSelection, p), opaque(kEditorRed)) << p.x << "," << p.y;
  }

  service().failNext(CaptureStep::shareableContent, "content unavailable");
  const CaptureOutcome fallback = captureDisplay(1, kSelection, exclusions());
  ASSERT_TRUE(fallback.image);
  EXPECT_EQ(fallback.message, "SCShareableContent: content unavailable");
  EXPECT_EQ(fallback.image->width(), 1520);
  EXPECT_EQ(colourAt(*fallback.image, kSelection, overOverlay), opaque(kOverlayBlue));
  EXPECT_EQ(colourAt(*fallback.image, kSelection, overPanel), opaque(kPanelGreen));
  // Even the window server never shows a window that refuses sharing.
  EXPECT_EQ(colourAt(*fallback.image, kSelection, overSecret), opaque(kEditorRed));
}

TEST_F(ScreenCaptureTest, OurWindowsAreLeftOutByBundleIdentifierAsWellAsByProcess) {
  ScreenCapture::Exclusions byBundle;
  byBundle.bundleIdentifiers.insert("com.moxel.dazuvu");
  const CaptureOutcome outcome = captureDisplay(1, kSelection, byBundle);
  ASSERT_TRUE(outcome.image);
  EXPECT_EQ(colourAt(*outcome.image, kSelection, overPanel), opaque(kEditorRed));
  EXPECT_EQ(colourAt(*outcome.image, kSelection, overOverlay), opaque(kEditorRed));

  ScreenCapture::Exclusions nothing;
  nothing.bundleIdentifiers.clear();
  const CaptureOutcome all = captureDisplay(1, kSelection, nothing);
  EXPECT_EQ(colourAt(*all.image, kSelection, overPanel), opaque(kPanelGreen));
  EXPECT_EQ(colourAt(*all.image, kSelection, overOverlay), opaque(kOverlayBlue));
}

TEST_F(ScreenCaptureTest, TheFrameworkIsAskedForTheRegionAtTheDisplaysScaleWithoutThePointer) {
  sim().desktop().input().moveTo(overEditor);
  const CaptureOutcome outcome = captureDisplay(1, Rect{10.2, 10.2, 20, 20}, exclusions());
  ASSERT_TRUE(outcome.image);
  EXPECT_EQ(outcome.image->width(), 40);
  EXPECT_EQ(outcome.image->height(), 40);

  ASSERT_EQ(service().screenshotRequests().size(), 1u);
  const auto& request = service().screenshotRequests()[0];
  // Applications in the order the framework lists them: ours was launched first.
  EXPECT_EQ(request.filter, ContentFilter::displayExcluding(1, {4242, tool.pid()}));
  EXPECT_EQ(
      request.configuration,
      (CaptureConfiguration{
          .sourceRect = {10.2, 10.2, 20, 20}, .width = 40, .height = 40, .showsCursor = false}));

  const CaptureOutcome whole = captureDisplay(1, Rect{450, 350, 100, 100}, exclusions());
  // Inside where the pointer's arrow would be drawn.
  EXPECT_EQ(whole.image->pixel(104, 116), opaque(kEditorRed));
}

TEST_F(ScreenCaptureTest, CropsThatAreTooSmallOrOffTheDisplayWidenToTheWholeDisplay) {
  const auto side = desk.display({1440, 0, 800, 600}, 1);
  struct Row {
    const char* what;
    DisplayId display;
    std::optional<Rect> crop;
    int width;
    int height;
  };
  const Row rows[] = {
      {"no crop", 1, std::nullopt, 2880, 1800},
      {"half a point wide", 1, Rect{100, 100, 0.5, 100}, 2880, 1800},
      {"wholly on another display", 1, Rect{1500, 100, 100, 100}, 2880, 1800},
      {"overlapping the edge", 1, Rect{1400, 800, 100, 200}, 80, 200},
      {"on the side display", side.id, Rect{1540, 100, 100, 50}, 100, 50},
      {"the side display whole", side.id, std::nullopt, 800, 600},
  };
  for (const Row& row : rows) {
    for (bool fallback : {false, true}) {
      if (fallback) service().failNext(CaptureStep::screenshot, "no screenshot");
      const CaptureOutcome outcome = captureDisplay(row.display, row.crop, exclusions());
      ASSERT_TRUE(outcome.image) << row.what;
      EXPECT_EQ(outcome.image->width(), row.width) << row.what << (fallback ? " (fallback)" : "");
      EXPECT_EQ(outcome.image->height(), row.height) << row.what << (fallback ? " (fallback)" : "");
    }
  }
}

TEST_F(ScreenCaptureTest, TheFallbackGrowsAFractionalCropOutwardToWholePixels) {
  service().failAlways(CaptureStep::screenshot, "stream failed");
  const CaptureOutcome outcome = captureDisplay(1, Rect{10.2, 10.2, 20, 20}, exclusions());
  ASSERT_TRUE(outcome.image);
  EXPECT_EQ(outcome.message, "SCScreenshotManager: stream failed");
  EXPECT_EQ(outcome.image->width(), 41);
  EXPECT_EQ(outcome.image->height(), 41);
  const Image whole = *service().displayImage(1);
  EXPECT_TRUE(samePixels(*outcome.image, *whole.cropped({20, 20, 41, 41})));
}

TEST_F(ScreenCaptureTest, WhenTheFallbackCannotCutTheRegionNoImageIsAnswered) {
  // The content query fails, and before the fallback runs the display changes to a smaller
  // resolution: the selected region is no longer on it.
  service().failNext(CaptureStep::shareableContent, "content unavailable");
  CaptureOutcome outcome;
  capture.captureDisplay(1, Rect{1200, 700, 200, 150}, exclusions(), record(outcome));
  auto& displays = sim().desktop().displays();
  displays.remove(1);
  DisplayInfo smaller;
  smaller.id = 1;
  smaller.bounds = {0, 0, 1024, 640};
  smaller.scale = 2;
  displays.add(smaller);
  sim().scheduler().runUntilIdle();

  ASSERT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.image) << "the whole display passed for the selected region";
  ASSERT_TRUE(outcome.message);
  EXPECT_EQ(outcome.message->rfind("SCShareableContent: content unavailable; ", 0), 0u)
      << *outcome.message;
  EXPECT_NE(outcome.message->find("could not be cut out"), std::string::npos);

  // A region still on the changed display is cut out as usual.
  service().failNext(CaptureStep::shareableContent, "content unavailable");
  const CaptureOutcome still = captureDisplay(1, Rect{100, 100, 50, 50}, exclusions());
  ASSERT_TRUE(still.image);
  EXPECT_EQ(still.image->width(), 100);
}

TEST_F(ScreenCaptureTest, WithoutPermissionOnlyTheDeniedMessageComesBack) {
  sim().permissions().setScreenCaptureAccess(false);
  for (const std::optional<Rect>& crop : {std::optional<Rect>(), std::optional<Rect>(kSelection)}) {
    const CaptureOutcome outcome = captureDisplay(1, crop, exclusions());
    EXPECT_FALSE(outcome.image);
    EXPECT_EQ(outcome.message, ScreenCapture::screenRecordingDeniedMessage);
  }
  const CaptureOutcome window = captureWindow(panel);
  EXPECT_FALSE(window.image);
  EXPECT_EQ(window.message, ScreenCapture::screenRecordingDeniedMessage);
  EXPECT_FALSE(capture.hasScreenRecordingPermission());
  EXPECT_EQ(service().windowServerImageRequests(), 0u);
}

TEST_F(ScreenCaptureTest, AFailedWindowServerImageAnswersNoImageWithTheCarriedMessage) {
  service().failNext(CaptureStep::screenshot, "stream failed");
  service().failNext(CaptureStep::windowServerImage);
  const CaptureOutcome failed = captureDisplay(1, kSelection, exclusions());
  EXPECT_FALSE(failed.image);
  EXPECT_EQ(failed.message, "SCScreenshotManager: stream failed");

  // An unknown display is not in the content: the fallback runs without a message and finds
  // nothing either.
  const CaptureOutcome unknown = captureDisplay(42, std::nullopt, exclusions());
  EXPECT_FALSE(unknown.image);
  EXPECT_FALSE(unknown.message);
}

TEST_F(ScreenCaptureTest, AWindowIsCapturedAloneAtItsDisplaysScale) {
  const CaptureOutcome outcome = captureWindow(panel);
  ASSERT_TRUE(outcome.image);
  EXPECT_FALSE(outcome.message);
  EXPECT_EQ(outcome.image->width(), 400);
  EXPECT_EQ(outcome.image->height(), 300);
  EXPECT_EQ(outcome.image->pixel(200, 150), opaque(kPanelGreen));

  const WindowId covered = editor.bareWindow({1000, 650, 100, 100}, std::nullopt);
  server().setAppearance(covered, {.fill = kEditorRed});
  const WindowId cover = editor.bareWindow({1000, 650, 50, 50}, std::nullopt);
  server().setAppearance(cover, {.fill = kOverlayBlue});
  const auto alone = captureWindow(covered);
  EXPECT_EQ(alone.image->pixel(20, 20), opaque(kEditorRed));
  const auto& request = service().screenshotRequests().back();
  EXPECT_EQ(request.filter, ContentFilter::desktopIndependentWindow(covered));
  EXPECT_EQ(request.configuration,
            (CaptureConfiguration{.width = 200, .height = 200, .showsCursor = false}));

  service().failNext(CaptureStep::shareableContent, "content unavailable");
  const CaptureOutcome fallback = captureWindow(covered);
  ASSERT_TRUE(fallback.image);
  EXPECT_EQ(fallback.message, "SCShareableContent: content unavailable");
  EXPECT_TRUE(samePixels(*fallback.image, *alone.image));
}

TEST_F(ScreenCaptureTest, AWindowThatRefusesSharingCannotBeCapturedAtAll) {
  const WindowId secret = editor.bareWindow({1000, 650, 100, 100}, std::nullopt);
  server().setSharingType(secret, WindowSharingType::none);
  const CaptureOutcome outcome = captureWindow(secret);
  EXPECT_FALSE(outcome.image);
  EXPECT_FALSE(outcome.message);
}

}  // namespace
}  // namespace moxel
