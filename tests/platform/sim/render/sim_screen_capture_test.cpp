// The simulated capture service as its callers meet it: answers arrive later on the service's
// own queue, the permission and injected failures are honoured on every path, and what is
// filtered out or refuses sharing is missing from the pixels, not merely from a list.
#include "platform/sim/render/sim_screen_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Step = sim::SimScreenCapture::Step;

constexpr std::uint32_t kCaptureRed = 0xFFCC2222;
constexpr std::uint32_t kCaptureBlue = 0xFF2244CC;

class SimScreenCaptureTest : public SimDesktopTest {
 protected:
  SimScreenCaptureTest() {
    editorWindow = editor.bareWindow({100, 100, 400, 300});
    server().setAppearance(editorWindow, {.fill = 0xCC2222});
    overlayWindow = tool.bareWindow({200, 150, 200, 100}, std::nullopt, window_layer::floating);
    server().setAppearance(overlayWindow, {.fill = 0x2244CC});
  }

  sim::SimScreenCapture& service() { return sim().screenCapture(); }
  sim::SimWindowServer& server() { return sim().desktop().windowServer(); }

  std::optional<CaptureResult<ShareableContent>> content(ShareableContentOptions options = {}) {
    std::optional<CaptureResult<ShareableContent>> answer;
    service().shareableContent(options, [&](CaptureResult<ShareableContent> r) {
      EXPECT_TRUE(service().callbackQueue().isCurrent());
      answer = std::move(r);
    });
    EXPECT_FALSE(answer) << "answered inside the call";
    sim().scheduler().runUntilIdle();
    return answer;
  }

  std::optional<CaptureResult<Image>> shot(ContentFilter filter,
                                           CaptureConfiguration configuration = {}) {
    std::optional<CaptureResult<Image>> answer;
    service().captureImage(std::move(filter), configuration,
                           [&](CaptureResult<Image> r) { answer = std::move(r); });
    EXPECT_FALSE(answer) << "answered inside the call";
    sim().scheduler().runUntilIdle();
    return answer;
  }

  sim::SimDesktopBuilder desk{sim().desktop()};
  sim::SimAppBuilder editor = desk.app("com.example.Editor", "Editor");
  sim::SimAppBuilder tool = desk.app("com.apple.screencaptureui", "screencaptureui");
  WindowId editorWindow = 0;
  WindowId overlayWindow = 0;
};

TEST_F(SimScreenCaptureTest, ContentListsDisplaysWindowsFrontToBackAndTheirApplications) {
  const WindowId secret = editor.bareWindow({0, 0, 10, 10});
  server().setSharingType(secret, WindowSharingType::none);
  const WindowId hidden = editor.bareWindow({0, 0, 10, 10});
  server().setOnScreen(hidden, false);
  const WindowId picture =
      editor.bareWindow({0, 0, 1440, 900}, std::nullopt, window_layer::desktop);
  sim::SimWindow helper;
  helper.ownerPid = 77;
  helper.ownerName = "Window Server";
  helper.bounds = {0, 0, 1440, 24};
  helper.layer = window_layer::mainMenu;
  const WindowId menuBar = server().open(helper);

  const auto answer = content();
  ASSERT_TRUE(answer && answer->ok());
  const ShareableContent& c = answer->value();
  ASSERT_EQ(c.displays.size(), 1u);
  EXPECT_EQ(c.displays[0], (ShareableDisplay{1, {0, 0, 1440, 900}, 1440, 900}));

  std::vector<WindowId> ids;
  for (const auto& w : c.windows) ids.push_back(w.windowId);
  EXPECT_EQ(ids, (std::vector<WindowId>{menuBar, overlayWindow, editorWindow, picture}));
  EXPECT_EQ(c.windows[1].owningApplication,
            (ShareableApplication{tool.pid(), "com.apple.screencaptureui", "screencaptureui"}));
  // A process without an application still owns windows, and is offered as one.
  EXPECT_EQ(c.windows[0].owningApplication, (ShareableApplication{77, "", "Window Server"}));
  const auto listed = [&](ProcessId pid) {
    return std::any_of(c.applications.begin(), c.applications.end(),
                       [&](const ShareableApplication& a) { return a.processId == pid; });
  };
  EXPECT_TRUE(listed(editor.pid()) && listed(tool.pid()) && listed(77) && listed(4242));

  const auto noDesktop = content({.excludeDesktopWindows = true, .onScreenWindowsOnly = false});
  ids.clear();
  for (const auto& w : noDesktop->value().windows) ids.push_back(w.windowId);
  EXPECT_EQ(ids, (std::vector<WindowId>{menuBar, overlayWindow, hidden, editorWindow}));
}

TEST_F(SimScreenCaptureTest, AnswersTakeTheirTimeOnTheCallbackQueue) {
  service().setTiming({.shareableContentSeconds = 0.25, .screenshotSeconds = 0.5});
  bool answered = false;
  service().shareableContent({}, [&](CaptureResult<ShareableContent>) { answered = true; });
  sim().scheduler().advance(0.2);
  EXPECT_FALSE(answered);
  sim().scheduler().advance(0.05);
  EXPECT_TRUE(answered);

  answered = false;
  service().captureImage(ContentFilter::displayExcluding(1, {}), {},
                         [&](CaptureResult<Image>) { answered = true; });
  sim().scheduler().advance(0.49);
  EXPECT_FALSE(answered);
  sim().scheduler().advance(0.01);
  EXPECT_TRUE(answered);
}

TEST_F(SimScreenCaptureTest, WithoutPermissionNothingIsCaptured) {
  sim().permissions().setScreenCaptureAccess(false);

  const auto listing = content();
  ASSERT_TRUE(listing && !listing->ok());
  EXPECT_EQ(listing->error().code, CaptureError::Code::userDeclined);
  const auto image = shot(ContentFilter::displayExcluding(1, {}));
  ASSERT_TRUE(image && !image->ok());
  EXPECT_EQ(image->error().code, CaptureError::Code::userDeclined);
  EXPECT_FALSE(service().displayImage(1));
  EXPECT_FALSE(service().windowImage(editorWindow));

  // Granted while a request is on its way: it is judged when it runs.
  service().shareableContent({}, [](CaptureResult<ShareableContent> r) { EXPECT_TRUE(r.ok()); });
  sim().permissions().setScreenCaptureAccess(true);
  sim().scheduler().runUntilIdle();
}

TEST_F(SimScreenCaptureTest, InjectedFailuresComeOnceOrUntilCleared) {
  service().failNext(Step::shareableContent, "no content today");
  const auto failed = content();
  ASSERT_TRUE(failed && !failed->ok());
  EXPECT_EQ(failed->error(), (CaptureError{CaptureError::Code::failed, "no content today"}));
  EXPECT_TRUE(content()->ok());

  service().failAlways(Step::screenshot, "broken");
  EXPECT_FALSE(shot(ContentFilter::displayExcluding(1, {}))->ok());
  EXPECT_EQ(shot(ContentFilter::displayExcluding(1, {}))->error().localizedDescription, "broken");
  service().failNext(Step::windowServerImage);
  EXPECT_FALSE(service().displayImage(1));
  EXPECT_TRUE(service().displayImage(1));
  service().clearFailures();
  EXPECT_TRUE(shot(ContentFilter::displayExcluding(1, {}))->ok());
  EXPECT_EQ(service().shareableContentRequests(), 2u);
  EXPECT_EQ(service().screenshotRequests().size(), 3u);
  EXPECT_EQ(service().windowServerImageRequests(), 2u);
}

TEST_F(SimScreenCaptureTest, AFilteredApplicationIsMissingFromThePixels) {
  const CaptureConfiguration region{.sourceRect = {200, 150, 100, 50}, .showsCursor = false};

  const auto everything = shot(ContentFilter::displayExcluding(1, {}), region);
  ASSERT_TRUE(everything && everything->ok());
  EXPECT_EQ(everything->value().width(), 200);
  EXPECT_EQ(everything->value().height(), 100);
  EXPECT_EQ(everything->value().pixel(10, 10), kCaptureBlue);

  const auto withoutTool = shot(ContentFilter::displayExcluding(1, {tool.pid()}), region);
  EXPECT_EQ(withoutTool->value().pixel(10, 10), kCaptureRed);
  const auto withoutWindow = shot(ContentFilter::displayExcluding(1, {}, {overlayWindow}), region);
  EXPECT_EQ(withoutWindow->value().pixel(10, 10), kCaptureRed);
  // A window the excluded application opens later is left out as well.
  const WindowId later = tool.bareWindow({200, 150, 50, 50}, std::nullopt, window_layer::floating);
  server().setAppearance(later, {.fill = 0x2244CC});
  EXPECT_EQ(shot(ContentFilter::displayExcluding(1, {tool.pid()}), region)->value().pixel(10, 10),
            kCaptureRed);

  // The window server's image leaves nothing out.
  EXPECT_EQ(service().displayImage(1)->pixel(410, 310), kCaptureBlue);
}

TEST_F(SimScreenCaptureTest, AWindowThatRefusesSharingIsNeverCaptured) {
  server().setSharingType(overlayWindow, WindowSharingType::none);

  const auto screenshot = shot(ContentFilter::displayExcluding(1, {}),
                               {.sourceRect = {200, 150, 100, 50}, .showsCursor = false});
  EXPECT_EQ(screenshot->value().pixel(10, 10), kCaptureRed);
  EXPECT_EQ(service().displayImage(1)->pixel(410, 310), kCaptureRed);
  EXPECT_FALSE(service().windowImage(overlayWindow));
  const auto alone = shot(ContentFilter::desktopIndependentWindow(overlayWindow));
  ASSERT_TRUE(alone && !alone->ok());
  EXPECT_EQ(alone->error().code, CaptureError::Code::noContent);
}

TEST_F(SimScreenCaptureTest, AWindowOnItsOwnIsTakenApartFromWhatCoversIt) {
  const auto alone = shot(ContentFilter::desktopIndependentWindow(editorWindow));
  ASSERT_TRUE(alone && alone->ok());
  EXPECT_EQ(alone->value().width(), 800);
  EXPECT_EQ(alone->value().height(), 600);
  EXPECT_EQ(alone->value().pixel(250, 150), kCaptureRed);  // under the overlay on screen

  const auto part = shot(ContentFilter::desktopIndependentWindow(editorWindow),
                         {.sourceRect = {0, 0, 100, 100}, .width = 50, .height = 50});
  EXPECT_EQ(part->value().width(), 50);
  EXPECT_EQ(part->value().pixel(25, 25), kCaptureRed);

  const auto byServer = service().windowImage(editorWindow);
  ASSERT_TRUE(byServer);
  EXPECT_TRUE(samePixels(*byServer, alone->value()));
}

TEST_F(SimScreenCaptureTest, UnknownContentAndImpossibleSizesAreFailures) {
  const auto noDisplay = shot(ContentFilter::displayExcluding(9, {}));
  EXPECT_EQ(noDisplay->error().code, CaptureError::Code::noContent);
  const auto noWindow = shot(ContentFilter::desktopIndependentWindow(9999));
  EXPECT_EQ(noWindow->error().code, CaptureError::Code::noContent);
  const auto huge =
      shot(ContentFilter::displayExcluding(1, {}), {.width = 2147483647, .height = 2147483647});
  EXPECT_EQ(huge->error().code, CaptureError::Code::invalidParameter);
  EXPECT_FALSE(service().displayImage(9));
}

TEST_F(SimScreenCaptureTest, ThePointerShowsOnlyWhenTheConfigurationAsksForIt) {
  sim().desktop().input().moveTo({300, 350});
  EXPECT_EQ(service().pointerLocation(), (Point{300, 350}));
  const Rect around{290, 340, 40, 40};
  const auto hidden =
      shot(ContentFilter::displayExcluding(1, {}), {.sourceRect = around, .showsCursor = false});
  const auto shown = shot(ContentFilter::displayExcluding(1, {}), {.sourceRect = around});
  EXPECT_EQ(hidden->value().pixel(24, 36), kCaptureRed);
  EXPECT_EQ(shown->value().pixel(24, 36), 0xFF000000u);
}

}  // namespace
}  // namespace moxel
