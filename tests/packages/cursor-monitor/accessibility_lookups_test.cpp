// The lookups on a small fixture desktop: what lies under each point, which window is reported
// when the application's own windows or overlays are in front, what is never read out of a
// password field, and what slow and hung applications cost the caller.
#include <gtest/gtest.h>

#include <string>

#include "cursor-monitor/accessibility_lookups.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using sim::SimDesktopBuilder;
using sim::SimElementBuilder;

class AccessibilityLookupsTest : public SimDesktopTest {
 protected:
  AccessibilityLookupsTest() : desk(sim().desktop()) {}

  Accessibility& ax() { return platform().accessibility; }
  double now() { return sim().clock().monotonicSeconds(); }
  std::optional<WindowInfo> windowAt(Point p, std::unordered_set<ProcessId> excluded = {}) {
    return windowAtPoint(platform().windowList, platform().runningApplications, p, excluded);
  }

  SimDesktopBuilder desk;
};

// An editor, a browser with a login form, an overlay in the menu-bar band and a window of this
// application lying over the editor.
class FixtureDesktopTest : public AccessibilityLookupsTest {
 protected:
  FixtureDesktopTest() {
    editor = desk.app("com.example.Editor", "Editor");
    auto doc = editor.window({100, 100, 600, 400}, "Notes.txt");
    doc.add("AXTextField", {110, 110, 200, 20}).title("Find").value("needle");
    auto area = doc.add("AXTextArea", {110, 140, 580, 350}).value("hello world");
    area.add("AXStaticText", {120, 150, 100, 20}).value("hello");
    doc.add("AXButton", {600, 110, 80, 20}).title("Save").description("save the note");

    browser = desk.app("com.example.Browser", "Browser");
    auto page = browser.window({800, 100, 500, 500}, "Login");
    auto web = page.add("AXWebArea", {800, 130, 500, 470});
    web.add("AXStaticText", {810, 140, 100, 20})
        .value("type here")
        .attribute("AXEditableAncestor", AccessibilityValue(web.element()));
    auto password = web.add("AXTextField", {810, 200, 200, 20})
                        .subrole("AXSecureTextField")
                        .title("Password")
                        .value("hunter2");
    password.add("AXStaticText", {812, 202, 60, 16})
        .value("hunter2")
        .title("hunter2")
        .description("hunter2");
    // A clear-text icon drawn over the search field, its sibling.
    web.add("AXTextField", {990, 290, 200, 40}).value("query");
    web.add("AXImage", {1150, 300, 20, 20}).description("clear");

    auto menuExtra = desk.app("com.example.Overlay", "Overlay", ActivationPolicy::accessory);
    menuExtra.window({0, 0, 1440, 25}, "bar", window_layer::statusBar);

    own = desk.own();
    own.window({300, 300, 200, 200}, "Companion").add("AXImage", {310, 310, 50, 50});
  }

  sim::SimAppBuilder editor{sim().desktop(), 0};
  sim::SimAppBuilder browser{sim().desktop(), 0};
  sim::SimAppBuilder own{sim().desktop(), 0};
};

TEST_F(FixtureDesktopTest, TellsWhatLiesUnderEachPoint) {
  struct Row {
    const char* name;
    Point point;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> label;
    std::optional<std::string> value;
    bool editable;
    std::optional<std::string> windowTitle;  // with this application's windows left out
  };
  const std::optional<std::string> none;
  const Row rows[] = {
      {"text field", {150, 115}, "AXTextField", none, "Find", "needle", true, "Notes.txt"},
      {"static text in a text area",
       {130, 155},
       "AXStaticText",
       none,
       none,
       "hello",
       true,
       "Notes.txt"},
      {"text area itself", {600, 450}, "AXTextArea", none, none, "hello world", true, "Notes.txt"},
      {"button", {610, 115}, "AXButton", none, "Save", none, false, "Notes.txt"},
      {"window background",
       {695, 495},
       "AXWindow",
       "AXStandardWindow",
       "Notes.txt",
       none,
       false,
       "Notes.txt"},
      {"right edge of the editor is outside", {700, 495}, none, none, none, none, false, none},
      {"text in a web page's editable region",
       {815, 145},
       "AXStaticText",
       none,
       none,
       "type here",
       true,
       "Login"},
      {"password field",
       {900, 210},
       "AXTextField",
       "AXSecureTextField",
       "Password",
       none,
       false,
       "Login"},
      {"text inside the password field",
       {815, 205},
       "AXStaticText",
       none,
       none,
       none,
       false,
       "Login"},
      {"decoration over a field", {1155, 305}, "AXImage", none, none, none, true, "Login"},
      {"own window: element reported, window the one behind",
       {320, 320},
       "AXImage",
       none,
       none,
       none,
       false,
       "Notes.txt"},
      {"desktop", {50, 850}, none, none, none, none, false, none},
      {"status-bar overlay is never a window under the pointer",
       {50, 10},
       "AXWindow",
       "AXStandardWindow",
       "bar",
       none,
       false,
       none},
  };
  const std::unordered_set<ProcessId> ownPid{platform().runningApplications.currentProcessId()};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AXElementInfo info = axElementAtPoint(ax(), row.point);
    EXPECT_EQ(info.role, row.role);
    EXPECT_EQ(info.subrole, row.subrole);
    EXPECT_EQ(info.label, row.label);
    EXPECT_EQ(info.value, row.value);
    EXPECT_EQ(info.isEditableText, row.editable);
    EXPECT_EQ(info.element.isNull(), !row.role.has_value());
    const auto window = windowAt(row.point, ownPid);
    EXPECT_EQ(window ? std::optional(window->title) : std::nullopt, row.windowTitle);
  }
}

TEST_F(FixtureDesktopTest, DescribesTheWindowAndLeavesOutOnlyTheExcludedOwners) {
  const Point overOwnWindow{320, 320};
  const auto front = windowAt(overOwnWindow);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->title, "Companion");
  EXPECT_EQ(front->bundleId, "com.moxel.dazuvu");

  const auto behind = windowAt(overOwnWindow, {own.pid()});
  ASSERT_TRUE(behind);
  EXPECT_EQ(behind->title, "Notes.txt");
  EXPECT_EQ(behind->ownerName, "Editor");
  EXPECT_EQ(behind->bundleId, "com.example.Editor");
  EXPECT_EQ(behind->pid, editor.pid());
  EXPECT_EQ(behind->bounds, (Rect{100, 100, 600, 400}));
  EXPECT_NE(behind->windowId, 0u);

  EXPECT_FALSE(windowAt(overOwnWindow, {own.pid(), editor.pid()}));

  sim().desktop().windowServer().setListUnavailable(true);
  EXPECT_FALSE(windowAt(overOwnWindow));
}

TEST_F(AccessibilityLookupsTest, WindowFieldsTheListWithholdsReadAsEmpty) {
  RunningApplication plainProcess;
  plainProcess.localizedName = "tool";  // a bare executable: no bundle
  const ProcessId pid = sim().desktop().launch(plainProcess);
  sim::SimAppBuilder(sim().desktop(), pid).bareWindow({0, 100, 100, 100});

  const auto window = windowAt({10, 110});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->title, "");
  EXPECT_EQ(window->bundleId, "");
  EXPECT_EQ(window->ownerName, "tool");
  EXPECT_EQ(window->pid, pid);
}

TEST_F(FixtureDesktopTest, NeverReadsOutWhatAPasswordFieldHolds) {
  const auto insideField = axElementAtPoint(ax(), {815, 205});
  EXPECT_EQ(insideField.role, "AXStaticText");
  EXPECT_FALSE(insideField.value);
  EXPECT_FALSE(insideField.label);
  EXPECT_FALSE(insideField.description);

  // The focused password field: its label is kept, its value never read.
  auto& a = sim().desktop().accessibility();
  const auto field = axElementAtPoint(ax(), {900, 210});
  a.setFocusedElement(browser.pid(), *a.nodeOf(field.element));
  const auto focused = axFocusedElementInfo(ax(), browser.pid());
  EXPECT_EQ(focused.subrole, "AXSecureTextField");
  EXPECT_EQ(focused.label, "Password");
  EXPECT_FALSE(focused.value);
  EXPECT_FALSE(focused.isEditableText);

  // Nothing anywhere in the answers carries the password.
  for (const AXElementInfo& info : {insideField, field, focused}) {
    for (const auto& text : {info.role, info.subrole, info.label, info.description, info.value}) {
      EXPECT_NE(text.value_or(""), "hunter2");
    }
  }
}

TEST_F(FixtureDesktopTest, FocusedElementIsDescribedWithoutItsValue) {
  auto& a = sim().desktop().accessibility();
  const auto area = axElementAtPoint(ax(), {600, 450});
  a.setFocusedElement(editor.pid(), *a.nodeOf(area.element));
  const auto focused = axFocusedElementInfo(ax(), editor.pid());
  EXPECT_EQ(focused.element, area.element);
  EXPECT_EQ(focused.role, "AXTextArea");
  EXPECT_FALSE(focused.value);
  EXPECT_TRUE(focused.isEditableText);

  EXPECT_EQ(axFocusedElementInfo(ax(), browser.pid()), AXElementInfo{}) << "nothing focused";
  EXPECT_EQ(axFocusedElementInfo(ax(), 99999), AXElementInfo{}) << "no such process";
}

TEST_F(AccessibilityLookupsTest, CapsTextsByUserPerceivedCharacters) {
  auto app = desk.app("com.example.Long", "Long");
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  std::string flags;
  for (int i = 0; i < 300; ++i) flags += flag;
  auto window = app.window({0, 100, 400, 400}, std::string(600, 'w'));
  auto field = window.add("AXTextField", {10, 110, 100, 20}).title("").value(flags);
  auto label = window.add("AXStaticText", {10, 150, 100, 20}).value(AccessibilityValue(42.0));

  const auto title = axStringAttribute(ax(), window.element(), "AXTitle", 500);
  EXPECT_EQ(title, std::string(500, 'w'));
  EXPECT_FALSE(axStringAttribute(ax(), field.element(), "AXTitle", 500)) << "empty is absent";
  EXPECT_FALSE(axStringAttribute(ax(), label.element(), "AXValue", 500)) << "not a text";
  EXPECT_FALSE(axStringAttribute(ax(), field.element(), "AXPlaceholderValue", 500));
  EXPECT_EQ(axStringAttribute(ax(), field.element(), "AXValue", 0), flag) << "at least one";

  const auto info = axElementAtPoint(ax(), {20, 115});
  ASSERT_TRUE(info.value);
  EXPECT_EQ(info.value->size(), 200 * flag.size()) << "the value is capped at 200 flags";
  EXPECT_FALSE(info.label);
}

// The look next to the element: a field among the first 64 element children of the parent (or
// of the grandparent) counts when its frame holds the point.
TEST_F(AccessibilityLookupsTest, LooksAtMostAt64SiblingsNextToTheElement) {
  for (const int fieldIndex : {63, 64}) {
    SCOPED_TRACE(fieldIndex);
    auto app = desk.app("com.example.Form" + std::to_string(fieldIndex), "Form");
    auto window = app.window({0, 100, 400, 400});
    auto group = window.add("AXGroup", {0, 100, 400, 400});
    auto row = group.add("AXGroup");  // no frame: the decoration's parent, looked through
    // The icon's own parent is the first child, so the field is the child at `fieldIndex`.
    for (int i = 0; i < fieldIndex - 1; ++i) group.add("AXStaticText", {0, 100, 1, 1});
    group.add("AXTextField", {10, 110, 200, 40});
    const auto icon = row.add("AXImage", {20, 120, 10, 10});
    // The field is a sibling of the icon's parent, the second level looked at.
    const bool expected = fieldIndex < 64;
    EXPECT_EQ(axIsEditableText(ax(), icon.element(), std::nullopt, Point{25, 125}), expected);
    EXPECT_FALSE(axIsEditableText(ax(), icon.element(), std::nullopt, std::nullopt))
        << "without a point there is no looking next to it";
    sim().desktop().quit(app.pid());
  }
}

TEST_F(AccessibilityLookupsTest, EditableTestStopsWhereThePartsSay) {
  auto app = desk.app("com.example.Deep", "Deep");
  auto window = app.window({0, 100, 400, 400});

  // Directly inside a window: nothing next to it is looked at.
  window.add("AXTextField", {10, 110, 100, 20});
  const auto direct = window.add("AXImage", {20, 115, 10, 10});
  EXPECT_FALSE(axIsEditableText(ax(), direct.element(), std::nullopt, Point{25, 118}));

  // Third ancestor secure, nearer ones plain: false, although an editable sibling lies under
  // the point.
  auto secure = window.add("AXTextField", {0, 200, 400, 100}).subrole("AXSecureTextField");
  auto outer = secure.add("AXGroup");
  outer.add("AXTextField", {0, 200, 400, 100});
  auto inner = outer.add("AXGroup").add("AXGroup");
  const auto deepText = inner.add("AXStaticText", {10, 210, 10, 10});
  EXPECT_FALSE(axIsEditableText(ax(), deepText.element(), std::nullopt, Point{15, 215}));

  // Twelve plain ancestors between the text and a text area: the walk gives up one short.
  auto area = window.add("AXTextArea", {0, 320, 400, 100});
  SimElementBuilder level = area;
  for (int i = 0; i < 11; ++i) level = level.add("AXGroup");
  const auto eleventhBelow = level.add("AXStaticText");
  const auto twelfthBelow = level.add("AXGroup").add("AXStaticText");
  EXPECT_TRUE(axIsEditableText(ax(), eleventhBelow.element(), std::nullopt, std::nullopt));
  EXPECT_FALSE(axIsEditableText(ax(), twelfthBelow.element(), std::nullopt, std::nullopt));
}

TEST_F(AccessibilityLookupsTest, FindsTheWindowAtMost30LevelsUp) {
  auto app = desk.app("com.example.Nested", "Nested");
  auto window = app.window({0, 100, 400, 400}, "Nested");
  SimElementBuilder level = window;
  for (int depth = 1; depth <= 31; ++depth) {
    level = level.add("AXGroup").withoutAttribute("AXWindow");
    const auto found = axWindow(ax(), level.element());
    if (depth <= 30) {
      EXPECT_EQ(found, std::optional(window.element())) << depth;
    } else {
      EXPECT_FALSE(found) << depth;
    }
  }
  // With its "AXWindow" attribute readable, the element answers at once.
  const auto direct = level.add("AXGroup");
  EXPECT_EQ(axWindow(ax(), direct.element()), std::optional(window.element()));
  EXPECT_FALSE(axWindow(ax(), app.element())) << "an application is in no window";
}

TEST_F(AccessibilityLookupsTest, HungApplicationsCostOneTimeOutPerLookup) {
  auto app = desk.app("com.example.Hung", "Hung");
  auto window = app.window({0, 100, 400, 400}, "Frozen");
  auto area = window.add("AXTextArea", {0, 100, 400, 400});
  const auto text = area.add("AXStaticText", {10, 110, 50, 20}).value("x");
  app.hung();

  const struct {
    const char* name;
    std::function<bool()> lookup;  // true when the lookup found nothing
  } rows[] = {
      {"element at point",
       [&] {
         return axElementAtPoint(ax(), {15, 115}) == AXElementInfo{};
       }},
      {"editable test",
       [&] {
         return !axIsEditableText(ax(), text.element(), std::nullopt, Point{15, 115});
       }},
      {"window of an element", [&] { return !axWindow(ax(), text.element()); }},
      {"focused element", [&] { return axFocusedElementInfo(ax(), app.pid()) == AXElementInfo{}; }},
  };
  for (const auto& row : rows) {
    const double before = now();
    EXPECT_TRUE(row.lookup()) << row.name;
    EXPECT_DOUBLE_EQ(now() - before, kAXMessagingTimeoutSeconds) << row.name;
  }
  // The window list does not ask the application at all.
  const double before = now();
  EXPECT_TRUE(windowAt({15, 115}));
  EXPECT_EQ(now(), before);
}

// An application slow on one value answers the rest: the field is still a field to drop on.
// Each slow attribute costs its own time-out, and the lookup as a whole stops after two.
TEST_F(AccessibilityLookupsTest, AnAttributeThatHangsCostsItselfAndTheLookupStaysBounded) {
  auto& a = sim().desktop().accessibility();
  struct Row {
    std::vector<std::string> hung;
    std::optional<std::string> label;
    std::optional<std::string> value;
    int timeouts;
  };
  const Row rows[] = {
      {{"AXValue"}, "Search", std::nullopt, 1},
      {{"AXTitle"}, std::nullopt, "query", 1},
      // Two time-outs spend the lookup's allowance: the value is not asked for any more.
      {{"AXTitle", "AXDescription"}, std::nullopt, std::nullopt, 2},
      {{"AXTitle", "AXDescription", "AXValue"}, std::nullopt, std::nullopt, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.hung));
    auto app = desk.app("com.example.Stuck", "Stuck");
    auto field =
        app.window({0, 100, 400, 400}).add("AXTextField", {0, 100, 400, 40}).title("Search");
    field.value("query").description("search the page");
    for (const auto& attribute : row.hung) a.setAttributeHung(field.node(), attribute);

    const double before = now();
    const AXElementInfo info = axElementAtPoint(ax(), {15, 115});
    EXPECT_EQ(info.role, "AXTextField");
    EXPECT_TRUE(info.isEditableText);
    EXPECT_EQ(info.label, row.label);
    EXPECT_EQ(info.value, row.value);
    EXPECT_DOUBLE_EQ(now() - before, row.timeouts * kAXMessagingTimeoutSeconds);
    sim().desktop().quit(app.pid());
  }
}

TEST_F(AccessibilityLookupsTest, SlowApplicationsAnswerInFullAtTheirOwnPace) {
  auto& a = sim().desktop().accessibility();
  for (const double delay : {0.05, 0.3}) {
    SCOPED_TRACE(delay);
    auto app = desk.app("com.example.Slow", "Slow");
    auto window = app.window({0, 100, 400, 400}, "Slow");
    window.add("AXTextArea", {0, 100, 400, 400}).value("slow text");
    app.slow(delay);

    const std::size_t queriesBefore = a.queryCount(app.pid());
    const double before = now();
    const auto info = axElementAtPoint(ax(), {15, 115});
    const double spent = now() - before;
    const std::size_t queries = a.queryCount(app.pid()) - queriesBefore;
    if (delay < kAXMessagingTimeoutSeconds) {
      EXPECT_EQ(info.value, "slow text");
      EXPECT_TRUE(info.isEditableText);
      EXPECT_NEAR(spent, double(queries) * delay, 1e-9);
    } else {
      // Slower than the time-out is as good as hung, and costs the time-out once.
      EXPECT_EQ(info, AXElementInfo{});
      EXPECT_DOUBLE_EQ(spent, kAXMessagingTimeoutSeconds);
      EXPECT_EQ(queries, 1u);
    }
    sim().desktop().quit(app.pid());
  }
}

TEST_F(AccessibilityLookupsTest, NoAnswerWithoutAccessibilityTrust) {
  auto app = desk.app("com.example.Editor", "Editor");
  app.window({0, 100, 400, 400}).add("AXTextField", {0, 100, 400, 400}).value("secret-ish");
  sim().permissions().setAccessibilityTrusted(false);
  EXPECT_EQ(axElementAtPoint(ax(), {10, 110}), AXElementInfo{});
}

}  // namespace
}  // namespace moxel
