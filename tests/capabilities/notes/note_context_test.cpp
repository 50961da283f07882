// The spot test and the place of a note on a fixture desktop: the bare desktop, the Finder, a
// text editor, web pages answered through accessibility or through a script, a hung browser and
// this application's own window.
#include "capabilities/notes/note_context.h"

#include <gtest/gtest.h>

#include "platform/sim/apps/sim_apps.h"
#include "platform/sim/apps/sim_web_terminal.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class NoteContextTest : public SimDesktopTest {
 protected:
  NoteContextTest()
      : desk(sim().desktop()),
        finder(platform().appleScript, platform().systemLog),
        web(platform().runningApplications, platform().accessibility),
        context({platform().accessibility, platform().windowList, platform().runningApplications,
                 finder, web}) {
    auto finderApp = desk.app("com.apple.finder", "Finder");
    auto folder = finderApp.window({100, 100, 300, 300}, "Documents");
    auto list = folder.add("AXList", {100, 130, 300, 270});
    list.add("AXImage", {110, 140, 40, 40}).title("report.pdf");

    auto editor = desk.app("com.apple.TextEdit", "TextEdit");
    auto doc = editor.window({500, 100, 300, 300}, "notes.txt");
    doc.attribute("AXDocument", "file:///Users/me/notes.txt");
    doc.add("AXTextArea", {500, 130, 300, 100});
    doc.add("AXGroup", {500, 240, 300, 150});

    auto safari = desk.app("com.apple.Safari", "Safari");
    auto page = safari.window({100, 450, 300, 300}, "Example");
    auto top = page.add("AXWebArea", {100, 480, 300, 270})
                   .attribute("AXURL", AccessibilityURL{"https://user:pw@www.example.com/a"});
    top.add("AXWebArea", {120, 500, 100, 100})
        .attribute("AXURL", AccessibilityURL{"https://frame.example.net/"})
        .add("AXGroup", {130, 510, 50, 50});
    top.add("AXTextField", {250, 500, 100, 20});

    auto chrome = desk.app("com.google.Chrome", "Google Chrome");
    chrome.window({500, 450, 300, 300}, "Docs").add("AXGroup", {500, 480, 300, 270});
    auto brave = desk.app("com.brave.Browser", "Brave");
    brave.window({900, 450, 300, 300}, "Hung").add("AXGroup", {900, 480, 300, 270});

    desk.own().window({900, 100, 200, 200}, "Note").add("AXTextArea", {900, 130, 200, 170});
  }

  void scriptAnswer(const std::string& bundle, std::string answer, double delay = 0) {
    sim().appleScript().setResponder(
        bundle, [answer](const sim::SimScriptCall&) { return AppleScriptResult::success(answer); },
        delay);
  }

  sim::SimDesktopBuilder desk;
  Finder finder;
  WebAccessibility web;
  NoteContext context;
};

TEST_F(NoteContextTest, TellsEmptySpaceFromTextAndControls) {
  const struct {
    const char* name;
    Point point;
    bool previous;
    bool empty;
  } rows[] = {
      {"bare desktop", {1300, 850}, false, true},
      {"Finder file list", {300, 350}, false, true},
      {"Finder file icon", {120, 150}, true, false},
      {"text area", {600, 150}, true, false},
      {"editor background group", {600, 300}, false, true},
      {"web page", {300, 700}, false, true},
      {"text field in a page", {260, 505}, true, false},
      {"own window keeps the answer (true)", {950, 200}, true, true},
      {"own window keeps the answer (false)", {950, 200}, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(context.isEmptySpot(row.point, row.previous), row.empty);
  }
}

TEST_F(NoteContextTest, NamesWhereANoteComesFrom) {
  scriptAnswer("com.google.Chrome", "https://docs.example.org/d/1");
  using K = NoteOrigin::Kind;
  const struct {
    const char* name;
    Point point;
    NoteOrigin origin;
  } rows[] = {
      {"desktop", {1300, 850}, {}},
      {"editor",
       {600, 300},
       {K::app, "TextEdit", "com.apple.TextEdit", "notes.txt", "file:///Users/me/notes.txt"}},
      {"page through accessibility, outermost, without credentials",
       {140, 520},
       {K::web, "Safari", "com.apple.Safari", "Example", "https://www.example.com/a"}},
      {"page through its script",
       {600, 600},
       {K::web, "Google Chrome", "com.google.Chrome", "Docs", std::nullopt}},
      {"finder window",
       {300, 350},
       {K::app, "Finder", "com.apple.finder", "Documents", std::nullopt}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NoteOrigin expected = row.origin;
    if (std::string(row.name) == "page through its script")
      expected.url = "https://docs.example.org/d/1";
    EXPECT_EQ(context.origin(row.point), expected);
  }
}

TEST_F(NoteContextTest, AScriptAnswerCountsOnlyAsAPageAddress) {
  const std::pair<std::string, std::optional<std::string>> answers[] = {
      {"https://a.example/x", "https://a.example/x"},
      {"http://me:secret@a.example/", "http://a.example/"},
      {"file:///tmp/page.html", "file:///tmp/page.html"},
      {"httpfoo", std::nullopt},
      {"chrome://newtab/", std::nullopt},
      {"missing value", std::nullopt},
      {"https://", std::nullopt},
  };
  for (const auto& [answer, url] : answers) {
    SCOPED_TRACE(answer);
    scriptAnswer("com.google.Chrome", answer);
    const NoteOrigin origin = context.origin({600, 600});
    EXPECT_EQ(origin.url, url);
    EXPECT_EQ(origin.kind, url ? NoteOrigin::Kind::web : NoteOrigin::Kind::app);
  }
}

TEST_F(NoteContextTest, AHungBrowserCostsAtMostTheScriptDeadline) {
  scriptAnswer("com.brave.Browser", "https://never.example/", 3600);
  const double before = sim().clock().monotonicSeconds();
  const NoteOrigin origin = context.origin({1000, 600});
  const double spent = sim().clock().monotonicSeconds() - before;
  EXPECT_EQ(origin.kind, NoteOrigin::Kind::app);
  EXPECT_EQ(origin.url, std::nullopt);
  EXPECT_LE(spent, NoteContext::kScriptDeadlineSeconds + 1.0);
}

TEST_F(NoteContextTest, DescribesTheElementForTheLog) {
  EXPECT_EQ(context.describe({600, 150}),
            "role=AXTextArea subrole=- app=com.apple.TextEdit editable=true");
  EXPECT_EQ(context.describe({1300, 850}), "role=nil subrole=- app=- editable=false");
}

// A window title or document address of any length is kept to 500 characters, cut between
// two of them, so an application cannot fill a note's header.
TEST_F(SimDesktopTest, LongTextsFromOtherApplicationsAreCapped) {
  std::string title;
  for (int i = 0; i < 600; ++i) title += "é";
  sim::SimDesktopBuilder desk(sim().desktop());
  auto window = desk.app("com.example.Long", "Long").window({100, 100, 300, 300}, title);
  window.attribute("AXDocument", "file:///" + std::string(700, 'a'));
  window.add("AXGroup", {100, 130, 300, 270});
  Finder finder(platform().appleScript, platform().systemLog);
  WebAccessibility web(platform().runningApplications, platform().accessibility);
  NoteContext context({platform().accessibility, platform().windowList,
                       platform().runningApplications, finder, web});
  const NoteOrigin origin = context.origin({200, 200});
  ASSERT_TRUE(origin.windowTitle.has_value());
  EXPECT_EQ(*origin.windowTitle, title.substr(0, 2 * NoteContext::kTextCap));
  ASSERT_TRUE(origin.url.has_value());
  EXPECT_EQ(origin.url->size(), NoteContext::kTextCap);
}

// The simulated browser tells its page's address through accessibility or, when its web area
// keeps it, through its script interface; one that hangs costs the script's deadline and gives
// no address.
using BrowserOriginTest = SimDesktopTest;

TEST_F(BrowserOriginTest, ThePageIsAWebOriginByEitherWayOfAsking) {
  const struct {
    bool exposesAddress;
    double scriptDelaySeconds;
    std::optional<std::string> url;
  } rows[] = {
      {true, 3600, "https://shell.example.com/"},
      {false, 0.2, "https://shell.example.com/"},
      {false, 3600, std::nullopt},
  };
  Finder finder(platform().appleScript, platform().systemLog);
  WebAccessibility web(platform().runningApplications, platform().accessibility);
  NoteContext context({platform().accessibility, platform().windowList,
                       platform().runningApplications, finder, web});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.exposesAddress ? "accessibility" : "script");
    auto& browser = sim().apps().addWebTerminal({.window = {100, 100, 400, 300},
                                                 .exposesAddress = row.exposesAddress,
                                                 .scriptDelaySeconds = row.scriptDelaySeconds});
    // The page's margin beside the terminal.
    const Point margin{browser.terminalFrame().x - 4, browser.terminalFrame().midY()};
    EXPECT_TRUE(context.isEmptySpot(margin, false));
    const double before = sim().clock().monotonicSeconds();
    const NoteOrigin origin = context.origin(margin);
    EXPECT_EQ(origin.url, row.url);
    EXPECT_EQ(origin.kind, row.url ? NoteOrigin::Kind::web : NoteOrigin::Kind::app);
    EXPECT_EQ(origin.appName, "Google Chrome");
    EXPECT_LE(sim().clock().monotonicSeconds() - before, NoteContext::kScriptDeadlineSeconds);
    browser.quit();
  }
}

}  // namespace
}  // namespace moxel
