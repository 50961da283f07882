// The simulated accessibility interface: hit-testing on a small desktop, the statuses a query
// answers, and the virtual time a slow or hung application costs the queue that asks it.
#include "platform/sim/desktop/sim_accessibility.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using sim::SimNodeId;

// Virtual time counts nanoseconds from far above 0; seconds read back within a microsecond.
constexpr double kTimeTolerance = 1e-6;

class SimAccessibilityTest : public SimDesktopTest {
 protected:
  Accessibility& ax() { return platform().accessibility; }
  sim::SimAccessibility& simAx() { return sim().desktop().accessibility(); }

  // The role of what the system-wide element finds at a point, or the failure.
  std::optional<SimNodeId> hit(Point p, AccessibilityStatus* status = nullptr) {
    auto found = ax().elementAtPosition(ax().systemWideElement(), float(p.x), float(p.y));
    if (status) *status = found.status;
    if (!found.ok()) return std::nullopt;
    return simAx().nodeOf(*found.value);
  }

  // Seconds of virtual time `query` takes when run on a queue of its own.
  template <typename Query>
  double timeOnQueue(Query query) {
    auto queue = platform().scheduler.makeSerialQueue("test.ax");
    double spent = -1;
    queue->async([&] {
      const double start = platform().clock.monotonicSeconds();
      query();
      spent = platform().clock.monotonicSeconds() - start;
    });
    sim().scheduler().runUntilIdle();
    return spent;
  }

  sim::SimDesktopBuilder desk{sim().desktop()};
};

// Finder's desktop at the back; an editor window with a toolbar and a text area; a browser
// window in front overlapping the editor, its text field inside a group without a frame; a
// window whose application offers no elements for it; a companion panel of this process that
// lets clicks through; a status item.
class HitTestingTest : public SimAccessibilityTest {
 protected:
  HitTestingTest() {
    auto finder = desk.app("com.apple.finder", "Finder");
    desktopArea = finder.window({0, 0, 1440, 900}, "", window_layer::desktop)
                      .add("AXScrollArea", {0, 0, 1440, 900})
                      .node();

    auto editor = desk.app("com.example.Editor", "Editor");
    auto doc = editor.window({100, 100, 600, 400}, "Doc");
    editorWindow = doc.node();
    auto toolbar = doc.add("AXToolbar", {100, 100, 600, 40});
    toolbarNode = toolbar.node();
    button = toolbar.add("AXButton", {110, 110, 30, 20}).node();
    auto area = doc.add("AXTextArea", {100, 140, 600, 360});
    textArea = area.node();
    staticText = area.add("AXStaticText", {120, 160, 100, 20}).node();

    auto browser = desk.app("com.example.Browser", "Browser").frontmost();
    auto page = browser.window({500, 300, 400, 300}, "Page");
    browserWindow = page.node();
    auto web = page.add("AXWebArea", {500, 340, 400, 260});
    webArea = web.node();
    textField = web.add("AXGroup").add("AXTextField", {520, 360, 200, 24}).node();

    auto plain = desk.app("com.example.Plain", "Plain");
    plain.bareWindow({1000, 100, 200, 200}, "No elements");
    plainApp = plain.applicationElement().node();

    desk.own().window({100, 600, 60, 60}, "Companion").ignoresMouseEvents();

    auto menuExtra = desk.app("com.example.MenuExtra", "Menu Extra", ActivationPolicy::accessory);
    statusItem = menuExtra.window({1300, 0, 30, 24}, std::nullopt, window_layer::statusBar)
                     .add("AXMenuBarItem", {1300, 0, 30, 24})
                     .node();
  }

  SimNodeId desktopArea{}, editorWindow{}, toolbarNode{}, button{}, textArea{}, staticText{};
  SimNodeId browserWindow{}, webArea{}, textField{}, plainApp{}, statusItem{};
};

TEST_F(HitTestingTest, FindsTheDeepestElementInTheFrontWindowAtEachPoint) {
  struct Row {
    const char* what;
    Point point;
    SimNodeId expected;
  };
  const Row rows[] = {
      {"a button in a toolbar", {115, 115}, button},
      {"the toolbar beside the button", {300, 120}, toolbarNode},
      {"static text inside the text area", {130, 165}, staticText},
      {"the text area around the text", {300, 300}, textArea},
      {"the window's own top-left corner", {100, 100}, toolbarNode},
      {"the browser in front of the editor", {650, 450}, webArea},
      {"a field inside a group without a frame", {600, 370}, textField},
      {"the browser window above its web area", {600, 320}, browserWindow},
      {"the editor's right edge lies outside it", {700, 200}, desktopArea},
      {"a window without elements answers its application", {1100, 150}, plainApp},
      {"through a panel that lets clicks pass", {120, 620}, desktopArea},
      {"a status item above everything", {1310, 10}, statusItem},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(hit(row.point), row.expected) << row.what;
  }
}

TEST_F(HitTestingTest, APointOnNoWindowFindsNothing) {
  AccessibilityStatus status{};
  EXPECT_FALSE(hit({2000, 2000}, &status));
  EXPECT_EQ(status, AccessibilityStatus::noValue);
}

TEST_F(HitTestingTest, AnApplicationElementFindsOnlyItsOwnWindows) {
  // The browser covers this point, but the editor's element asks about the editor alone.
  const auto editorPid = *ax().processId(simAx().element(editorWindow)).value;
  const auto found = ax().elementAtPosition(ax().applicationElement(editorPid), 650, 450);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(simAx().nodeOf(*found.value), textArea);
}

TEST_F(HitTestingTest, WindowElementsFollowTheWindowServer) {
  const auto window = simAx().element(editorWindow);
  auto position = ax().pointAttribute(window, "AXPosition");
  ASSERT_TRUE(position.ok());
  EXPECT_EQ(*position.value, (Point{100, 100}));

  // Moving the window through accessibility moves it in the window list, and back.
  simAx().setSettable(editorWindow, "AXPosition");
  ASSERT_EQ(ax().setAttributeValue(window, "AXPosition", Point{40, 50}),
            AccessibilityStatus::success);
  const auto listed = platform().windowList.windows({});
  bool seen = false;
  for (const auto& w : *listed) {
    if (w.title == "Doc") {
      seen = true;
      EXPECT_EQ(w.bounds, (Rect{40, 50, 600, 400}));
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(*ax().stringAttribute(window, "AXTitle").value, "Doc");
}

TEST_F(SimAccessibilityTest, ReadsAttributesWithTheirStatus) {
  auto app = desk.app("com.example.Editor", "Editor");
  auto window = app.window({0, 0, 400, 300}, "Doc");
  auto field = window.add("AXTextField", {10, 10, 200, 24})
                   .subrole("AXSecureTextField")
                   .value("hunter2")
                   .attribute("AXDOMClassList", AccessibilityValue::List{"xterm", 3, "xterm-rows"})
                   .attribute("AXEnabled", true);
  simAx().setAttributeWithoutValue(field.node(), "AXPlaceholderValue");
  const auto e = field.element();

  EXPECT_EQ(*ax().stringAttribute(e, "AXRole").value, "AXTextField");
  EXPECT_EQ(*ax().boolAttribute(e, "AXEnabled").value, true);
  EXPECT_EQ(ax().numberAttribute(e, "AXRole").status, AccessibilityStatus::kindMismatch);
  EXPECT_EQ(ax().stringAttribute(e, "AXPlaceholderValue").status, AccessibilityStatus::noValue);
  EXPECT_EQ(ax().stringAttribute(e, "AXHelp").status, AccessibilityStatus::attributeUnsupported);
  EXPECT_EQ(*ax().stringListAttribute(e, "AXDOMClassList").value,
            (std::vector<std::string>{"xterm", "xterm-rows"}));
  EXPECT_EQ(*ax().sizeAttribute(e, "AXSize").value, (Size{200, 24}));

  // Links the tree gives: parent, window, children.
  EXPECT_EQ(*ax().elementAttribute(e, "AXParent").value, window.element());
  EXPECT_EQ(*ax().elementAttribute(e, "AXWindow").value, window.element());
  EXPECT_EQ(*ax().elementAttribute(window.element(), "AXParent").value, app.element());
  EXPECT_EQ(*ax().elementListAttribute(window.element(), "AXChildren").value,
            (std::vector<AccessibilityElement>{e}));
  EXPECT_EQ(*ax().elementListAttribute(app.element(), "AXWindows").value,
            (std::vector<AccessibilityElement>{window.element()}));
  EXPECT_EQ(ax().elementListAttribute(e, "AXRole").status, AccessibilityStatus::kindMismatch);

  const auto names = *ax().attributeNames(e).value;
  for (const char* name :
       {"AXRole", "AXSubrole", "AXValue", "AXParent", "AXWindow", "AXPosition"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }

  // An element can be made without the window link, as some applications offer none.
  field.withoutAttribute("AXWindow");
  EXPECT_EQ(ax().elementAttribute(e, "AXWindow").status, AccessibilityStatus::attributeUnsupported);
  const auto fewer = *ax().attributeNames(e).value;
  EXPECT_EQ(std::find(fewer.begin(), fewer.end(), "AXWindow"), fewer.end());
}

TEST_F(SimAccessibilityTest, ChildrenListsMayHoldThingsThatAreNotElements) {
  auto window = desk.app("com.example.Odd", "Odd").window({0, 0, 100, 100});
  auto child = window.add("AXButton", {0, 0, 10, 10});
  window.attribute("AXChildren", AccessibilityValue::List{"text", child.element(), 4});
  EXPECT_EQ(*ax().elementListAttribute(window.element(), "AXChildren").value,
            (std::vector<AccessibilityElement>{child.element()}));
  EXPECT_EQ(ax().attributeValue(window.element(), "AXChildren")
                .value->get<AccessibilityValue::List>()
                ->size(),
            3u);
}

TEST_F(SimAccessibilityTest, FocusedElementsOfAnApplicationAndOfTheSystem) {
  auto app = desk.app("com.example.Editor", "Editor");
  auto window = app.window({0, 0, 400, 300}, "Doc");
  auto field = window.add("AXTextField", {10, 10, 200, 24});

  EXPECT_EQ(ax().elementAttribute(app.element(), "AXFocusedUIElement").status,
            AccessibilityStatus::noValue);
  field.focus();
  EXPECT_EQ(*ax().elementAttribute(app.element(), "AXFocusedUIElement").value, field.element());
  EXPECT_EQ(*ax().elementAttribute(app.element(), "AXFocusedWindow").value, window.element());

  // The system-wide element answers for the frontmost application only.
  EXPECT_EQ(ax().elementAttribute(ax().systemWideElement(), "AXFocusedUIElement").status,
            AccessibilityStatus::noValue);
  app.frontmost();
  EXPECT_EQ(*ax().elementAttribute(ax().systemWideElement(), "AXFocusedUIElement").value,
            field.element());
  EXPECT_EQ(*ax().elementAttribute(ax().systemWideElement(), "AXFocusedApplication").value,
            app.element());
}

TEST_F(SimAccessibilityTest, SettableTestsWritesAndActions) {
  auto app = desk.app("com.example.Electron", "Chat");
  auto field = app.window({0, 0, 400, 300}).add("AXTextArea", {0, 0, 10, 10}).settable("AXValue");
  auto button = app.window({0, 0, 10, 10}).add("AXButton", {0, 0, 10, 10});
  int pressed = 0;
  button.action("AXPress", [&] { ++pressed; });
  // The switch for web content's accessibility is writable though no element lists it.
  app.applicationElement().settable("AXManualAccessibility");

  EXPECT_EQ(*ax().isAttributeSettable(field.element(), "AXValue").value, true);
  EXPECT_EQ(*ax().isAttributeSettable(field.element(), "AXRole").value, false);
  EXPECT_EQ(ax().isAttributeSettable(field.element(), "AXHelp").status,
            AccessibilityStatus::attributeUnsupported);

  EXPECT_EQ(ax().setAttributeValue(field.element(), "AXValue", "typed"),
            AccessibilityStatus::success);
  EXPECT_EQ(*ax().stringAttribute(field.element(), "AXValue").value, "typed");
  EXPECT_EQ(ax().setAttributeValue(field.element(), "AXRole", "AXButton"),
            AccessibilityStatus::illegalArgument);
  EXPECT_EQ(ax().setAttributeValue(field.element(), "AXHelp", "x"),
            AccessibilityStatus::attributeUnsupported);
  EXPECT_EQ(ax().setAttributeValue(app.element(), "AXManualAccessibility", true),
            AccessibilityStatus::success);
  ASSERT_EQ(simAx().writes().size(), 2u);
  EXPECT_EQ(simAx().writes()[1].attribute, "AXManualAccessibility");
  EXPECT_EQ(simAx().storedValue(app.applicationElement().node(), "AXManualAccessibility"),
            AccessibilityValue(true));

  EXPECT_EQ(*ax().actionNames(button.element()).value, (std::vector<std::string>{"AXPress"}));
  EXPECT_EQ(ax().performAction(button.element(), "AXPress"), AccessibilityStatus::success);
  EXPECT_EQ(ax().performAction(button.element(), "AXShowMenu"),
            AccessibilityStatus::actionUnsupported);
  EXPECT_EQ(pressed, 1);
}

TEST_F(SimAccessibilityTest, ElementsThatWentAwayAndProcessesThatQuit) {
  auto app = desk.app("com.example.Editor", "Editor");
  auto window = app.window({0, 0, 400, 300}, "Doc");
  auto field = window.add("AXTextField", {10, 10, 200, 24});
  const auto e = field.element();
  const auto w = window.element();

  simAx().removeElement(field.node());
  EXPECT_EQ(ax().stringAttribute(e, "AXRole").status, AccessibilityStatus::invalidElement);
  EXPECT_TRUE(ax().elementListAttribute(w, "AXChildren").value->empty());

  // A window closed in the window server takes its element with it.
  sim().desktop().windowServer().close(window.windowId());
  EXPECT_EQ(ax().pointAttribute(w, "AXPosition").status, AccessibilityStatus::invalidElement);

  // A process that quit answers nothing, though the handle still names it.
  sim().desktop().quit(app.pid());
  EXPECT_EQ(ax().stringAttribute(app.element(), "AXRole").status,
            AccessibilityStatus::cannotComplete);
  EXPECT_EQ(*ax().processId(app.element()).value, app.pid());
}

TEST_F(SimAccessibilityTest, AnUntrustedProcessIsRefusedEveryQuery) {
  auto window = desk.app("com.example.Editor", "Editor").window({0, 0, 400, 300}, "Doc");
  sim().permissions().setAccessibilityTrusted(false);
  EXPECT_EQ(ax().stringAttribute(window.element(), "AXRole").status,
            AccessibilityStatus::apiDisabled);
  EXPECT_EQ(ax().elementAtPosition(ax().systemWideElement(), 10, 10).status,
            AccessibilityStatus::apiDisabled);
}

TEST_F(SimAccessibilityTest, ASlowApplicationCostsItsDelayPerQuery) {
  auto app = desk.app("com.example.Slow", "Slow").slow(0.1);
  auto window = app.window({0, 0, 400, 300}, "Doc");
  AccessibilityResult<std::string> role;
  const double spent = timeOnQueue([&] {
    role = ax().stringAttribute(window.element(), "AXRole");
    ax().stringAttribute(window.element(), "AXTitle");
  });
  EXPECT_TRUE(role.ok());
  EXPECT_NEAR(spent, 0.2, kTimeTolerance);
  EXPECT_EQ(simAx().queryCount(app.pid()), 2u);
}

TEST_F(SimAccessibilityTest, AHungApplicationCostsTheTimeOutThatApplies) {
  auto app = desk.app("com.example.Hung", "Hung").hung();
  auto window = app.window({0, 0, 400, 300}, "Doc");
  auto field = window.add("AXTextField", {10, 10, 100, 20});
  const auto element = field.element();

  struct Row {
    const char* what;
    std::function<void()> setUp;
    double expectedSeconds;
  };
  const Row rows[] = {
      {"the platform's default", [] {}, sim::SimAccessibility::kDefaultMessagingTimeoutSeconds},
      {"the process-wide default set on the system-wide element",
       [&] { ax().setMessagingTimeout(ax().systemWideElement(), 0.25); }, 0.25},
      {"the handle's own time-out", [&] { ax().setMessagingTimeout(element, 0.1); }, 0.1},
  };
  for (const auto& row : rows) {
    row.setUp();
    AccessibilityResult<std::string> role;
    const double spent = timeOnQueue([&] { role = ax().stringAttribute(element, "AXRole"); });
    EXPECT_EQ(role.status, AccessibilityStatus::cannotComplete) << row.what;
    EXPECT_NEAR(spent, row.expectedSeconds, kTimeTolerance) << row.what;
  }

  // A handle on the same element reached another way starts without a time-out of its own.
  app.slow(0);
  simAx().setHung(app.pid(), false);
  const auto again = *ax().elementAtPosition(ax().systemWideElement(), 20, 15).value;
  EXPECT_EQ(again, element);
  simAx().setHung(app.pid(), true);
  EXPECT_NEAR(timeOnQueue([&] { ax().attributeNames(again); }), 0.25, kTimeTolerance);
}

TEST_F(SimAccessibilityTest, ADelayPastTheTimeOutFailsAtTheTimeOut) {
  auto app = desk.app("com.example.Slow", "Slow").slow(0.3);
  auto window = app.window({0, 0, 400, 300}, "Doc");
  ax().setMessagingTimeout(ax().systemWideElement(), 0.25);
  AccessibilityResult<AccessibilityElement> found;
  const double spent =
      timeOnQueue([&] { found = ax().elementAtPosition(ax().systemWideElement(), 10, 10); });
  EXPECT_EQ(found.status, AccessibilityStatus::cannotComplete);
  EXPECT_NEAR(spent, 0.25, kTimeTolerance);
  (void)window;
}

TEST_F(SimAccessibilityTest, AHungApplicationHoldsOnlyTheQueueThatAsked) {
  desk.app("com.example.Hung", "Hung").hung().window({0, 0, 400, 300}, "Doc");
  ax().setMessagingTimeout(ax().systemWideElement(), 0.25);
  auto queue = platform().scheduler.makeSerialQueue("test.ax");
  double mainRanAt = 0, nextOnQueueAt = 0;
  const double start = platform().clock.monotonicSeconds();
  queue->async([&] { ax().elementAtPosition(ax().systemWideElement(), 10, 10); });
  queue->async([&] { nextOnQueueAt = platform().clock.monotonicSeconds() - start; });
  platform().scheduler.mainQueue().asyncAfter(
      0.1, [&] { mainRanAt = platform().clock.monotonicSeconds() - start; });
  sim().scheduler().runUntilIdle();
  EXPECT_NEAR(mainRanAt, 0.1, kTimeTolerance);
  EXPECT_NEAR(nextOnQueueAt, 0.25, kTimeTolerance);
}

TEST_F(SimAccessibilityTest, HandlesCompareByElementAndHash) {
  auto window = desk.app("com.example.Editor", "Editor").window({0, 0, 400, 300}, "Doc");
  auto a = window.add("AXButton", {0, 0, 10, 10});
  auto b = window.add("AXButton", {20, 0, 10, 10});
  EXPECT_EQ(a.element(), a.element());
  EXPECT_NE(a.element(), b.element());
  EXPECT_EQ(std::hash<AccessibilityElement>{}(a.element()),
            std::hash<AccessibilityElement>{}(a.element()));
  EXPECT_NE(a.element(), AccessibilityElement{});
  EXPECT_EQ(AccessibilityElement{}, AccessibilityElement{});
  EXPECT_EQ(ax().stringAttribute(AccessibilityElement{}, "AXRole").status,
            AccessibilityStatus::illegalArgument);
}

}  // namespace
}  // namespace moxel
