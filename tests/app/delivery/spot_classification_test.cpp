// Spot classification on a fixture desktop: for each kind of place a double-click may land (text
// fields, terminals, a terminal inside a web page, drawing surfaces, Finder folders, the desktop,
// the application's own window, nothing at all), what the spot is classified as, which kind of
// paste it takes, and what the drop policy decides for a double-click there. The double-clicks
// go the real way, through the cursor monitor, and the classification runs on the router's own
// accessibility queue.
#include "app/delivery/drop_spot_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/delivery/ax_node.h"
#include "app/delivery/cursor_event_loop.h"
#include "app/delivery/drop_router.h"
#include "app/delivery/finder_target.h"
#include "app/delivery/paste_target.h"
#include "core/drop_policy.h"
#include "core/finder_drop_policy.h"
#include "cursor-monitor/cursor_monitor.h"
#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {

void PrintTo(const DropSpotInfo& spot, std::ostream* out) {
  *out << "{pid " << (spot.pid ? std::to_string(*spot.pid) : "-") << ", bundle "
       << spot.bundleID.value_or("-") << ", editable "
       << (spot.editable ? std::to_string(spot.editable->hash()) : "-")
       << (spot.finderDropSpot ? ", finder drop spot" : "")
       << (spot.webTerminal ? ", web terminal" : "") << (spot.canvas ? ", canvas" : "")
       << (spot.knownCanvasApp ? ", known canvas app" : "") << (spot.document ? ", document" : "")
       << "}";
}

namespace PasteTarget {
void PrintTo(Surface surface, std::ostream* out) {
  constexpr const char* names[] = {"field", "terminal", "canvas", "document"};
  *out << names[static_cast<int>(surface)];
}
}  // namespace PasteTarget

namespace DropPolicy {
void PrintTo(Action action, std::ostream* out) {
  *out << toString(action);
}
}  // namespace DropPolicy

namespace {

using PasteTarget::Surface;
using sim::SimAppBuilder;
using sim::SimDesktopBuilder;
using sim::SimElementBuilder;
using Action = DropPolicy::Action;

constexpr const char* kFinder = "com.apple.finder";
constexpr const char* kEditorBundle = "com.example.Editor";
constexpr const char* kTerminalBundle = "com.apple.Terminal";
constexpr const char* kITerm = "com.googlecode.iterm2";
constexpr const char* kChrome = "com.google.Chrome";
constexpr const char* kFigma = "com.figma.Desktop";

AccessibilityValue classes(std::initializer_list<const char*> names) {
  AccessibilityValue::List list;
  for (const char* name : names) list.emplace_back(name);
  return list;
}

AccessibilityValue address(const char* url) {
  return AccessibilityURL{url};
}

class SpotClassificationTest : public SimDesktopTest {
 protected:
  SpotClassificationTest()
      : desk(sim().desktop()),
        routerQueue(platform().scheduler.makeSerialQueue("moxel.drop-router.ax")) {}

  sim::SimAccessibility& ax() { return sim().desktop().accessibility(); }
  const RunningApplications& apps() { return platform().runningApplications; }

  // Classifies where the host does, on a background accessibility queue, and hands the value
  // back to the test on the main thread.
  DropSpotInfo classify(Point point) {
    std::optional<DropSpotInfo> spot;
    routerQueue->async([&, point] {
      EXPECT_FALSE(platform().scheduler.mainQueue().isCurrent());
      spot = DropSpotInfo::resolve(ax(), apps(), point, /*searchNearby=*/true);
    });
    sim().scheduler().advance(0);
    EXPECT_TRUE(spot);
    return spot.value_or(DropSpotInfo{});
  }

  SimDesktopBuilder desk;
  std::shared_ptr<Queue> routerQueue;
};

// A double-click through the cursor monitor, set up as the host sets it up, and the decision
// the drop policy takes on the facts the router reads from it.
class DoubleClicks {
 public:
  explicit DoubleClicks(sim::SimPlatform& sim) : sim_(sim), platform_(sim.platform()) {
    monitor_ = std::make_unique<CursorMonitor>(platform_, CursorEventLoop::monitorOptions());
    monitor_->onEvent = [this](const CursorEvent& event,
                               const std::optional<CursorContext>& context) {
      if (event.action == CursorAction::doubleClick) {
        event_ = event;
        context_ = context;
      }
    };
    EXPECT_TRUE(monitor_->start());
  }

  Action at(Point point) {
    event_.reset();
    context_.reset();
    sim_.desktop().input().doubleClick(point);
    sim_.scheduler().advance(0);
    EXPECT_TRUE(event_) << "no double-click reached the monitor";
    const Action action = event_ ? decide(*event_, context_) : Action::ignore;
    // Far apart in time, so the next double-click does not continue this one's click count.
    sim_.scheduler().advance(1);
    return action;
  }

 private:
  // The router's own reading of the spot, with cards held.
  Action decide(const CursorEvent& event, const std::optional<CursorContext>& context) {
    DropPolicy::DoubleClick click = DropRouter::spotFacts(
        platform_, event, context, DropRouter::pidForEvent(platform_, context));
    click.isHolding = true;
    return DropPolicy::decide(click);
  }

  sim::SimPlatform& sim_;
  Platform& platform_;
  std::unique_ptr<CursorMonitor> monitor_;
  std::optional<CursorEvent> event_;
  std::optional<CursorContext> context_;
};

TEST_F(SpotClassificationTest, WhatADoubleClickMeetsAcrossTheDesktop) {
  desk.display({1440, 0, 800, 600});

  // The Finder: the desktop behind everything, and a folder window with a toolbar and a list in
  // which a file is being renamed.
  const SimAppBuilder finder = desk.app(kFinder, "Finder");
  finder.window({0, 0, 1440, 900}, std::nullopt, window_layer::desktop)
      .add("AXScrollArea", {0, 0, 1440, 900});
  const auto folder = finder.window({920, 40, 500, 400}, "Documents");
  folder.add("AXToolbar", {920, 62, 500, 38}).add("AXGroup", {1100, 66, 120, 30});
  const auto list =
      folder.add("AXScrollArea", {920, 100, 500, 340}).add("AXOutline", {920, 100, 500, 340});
  list.add("AXTextField", {960, 102, 150, 16}).value("Report.pdf");

  // An editor with a text field, a text area, a password field and a search field whose
  // magnifier lies just beside it.
  const SimAppBuilder editor = desk.app(kEditorBundle, "Editor").frontmost();
  const auto notes = editor.window({20, 40, 460, 400}, "Notes");
  const auto field = notes.add("AXTextField", {40, 70, 200, 22});
  const auto textRun =
      notes.add("AXTextArea", {40, 110, 420, 160}).add("AXStaticText", {50, 120, 300, 16});
  notes.add("AXTextField", {40, 290, 200, 22}).subrole("AXSecureTextField");
  const auto searchBox = notes.add("AXGroup", {260, 70, 200, 22});
  const auto search = searchBox.add("AXSearchField", {280, 70, 180, 22});
  searchBox.add("AXImage", {262, 72, 17, 18});

  // Two terminals: one that reports its text view, one whose view reports no role at all.
  const SimAppBuilder terminal = desk.app(kTerminalBundle, "Terminal");
  const auto terminalText = terminal.window({500, 40, 400, 200}, "zsh")
                                .add("AXScrollArea", {500, 62, 400, 178})
                                .add("AXTextArea", {500, 62, 400, 178});
  const SimAppBuilder iterm = desk.app(kITerm, "iTerm2");
  iterm.window({500, 260, 400, 180}, "bash")
      .add("AXGroup", {500, 282, 400, 158})
      .withoutAttribute("AXRole");

  // A browser with a terminal page, a photo filling its page, and a page-drawn document.
  const SimAppBuilder chrome = desk.app(kChrome, "Google Chrome");
  const auto shellLine = chrome.window({20, 460, 460, 420}, "Shell")
                             .add("AXWebArea", {20, 500, 460, 380})
                             .attribute("AXURL", address("https://shell.example.com/"))
                             .add("AXGroup", {30, 510, 440, 360})
                             .attribute("AXDOMClassList", classes({"terminal", "xterm"}))
                             .add("AXGroup", {30, 510, 440, 360})
                             .attribute("AXDOMClassList", classes({"xterm-screen"}))
                             .add("AXStaticText", {30, 520, 400, 16});
  chrome.window({500, 460, 450, 420}, "Photo")
      .add("AXWebArea", {500, 500, 450, 380})
      .attribute("AXURL", address("https://photos.example.com/view?id=7"))
      .add("AXImage", {510, 510, 430, 360});
  chrome.window({960, 460, 460, 200}, "Report")
      .add("AXWebArea", {960, 490, 460, 170})
      .attribute("AXURL", address("https://docs.google.com/document/d/1x/edit"))
      .add("AXGroup", {960, 490, 460, 170});

  // A design tool on the second display, and an application that no longer answers.
  const SimAppBuilder figma = desk.app(kFigma, "Figma");
  figma.window({1460, 20, 500, 300}, "Untitled").add("AXGroup", {1460, 60, 500, 260});
  const SimAppBuilder frozen = desk.app("com.example.Frozen", "Frozen");
  frozen.window({1460, 340, 300, 200}, "Busy").add("AXTextField", {1470, 360, 200, 22});
  frozen.hung();

  // The application's own window.
  const SimAppBuilder own = desk.own();
  own.window({960, 680, 200, 150}, "Panel").add("AXButton", {970, 700, 60, 24});

  auto at = [](const SimAppBuilder& app, const char* bundle) {
    return DropSpotInfo{.pid = app.pid(), .bundleID = bundle};
  };
  auto with = [](DropSpotInfo spot, std::function<void(DropSpotInfo&)> change) {
    change(spot);
    return spot;
  };
  auto editing = [&](const SimAppBuilder& app, const char* bundle, const SimElementBuilder& e) {
    return with(at(app, bundle), [&](auto& s) { s.editable = e.element(); });
  };

  struct Row {
    const char* spot;
    Point point;
    DropSpotInfo info;
    Surface surface;
    Action action;
  };
  const Row rows[] = {
      {"text field",
       {100, 80},
       editing(editor, kEditorBundle, field),
       Surface::field,
       Action::paste},
      // The run of text inside the area is what was hit, and it is taken as it is.
      {"multi-line field",
       {100, 125},
       editing(editor, kEditorBundle, textRun),
       Surface::field,
       Action::paste},
      {"password field",
       {100, 300},
       at(editor, kEditorBundle),
       Surface::field,
       Action::checkFocusAfterMouseUp},
      {"a search field's magnifier beside it",
       {278.5, 80},
       editing(editor, kEditorBundle, search),
       Surface::field,
       Action::checkFocusAfterMouseUp},
      {"terminal",
       {700, 150},
       editing(terminal, kTerminalBundle, terminalText),
       Surface::terminal,
       Action::paste},
      {"terminal view without a role",
       {700, 350},
       at(iterm, kITerm),
       Surface::terminal,
       Action::paste},
      {"web terminal",
       {100, 525},
       with(editing(chrome, kChrome, shellLine), [](auto& s) { s.webTerminal = true; }),
       Surface::terminal,
       Action::checkFocusAfterMouseUp},
      {"canvas of a design tool",
       {1700, 150},
       with(at(figma, kFigma),
            [](auto& s) {
              s.canvas = true;
              s.knownCanvasApp = true;
            }),
       Surface::canvas,
       Action::checkFocusAfterMouseUp},
      {"photo filling a web page",
       {700, 700},
       with(at(chrome, kChrome), [](auto& s) { s.canvas = true; }),
       Surface::canvas,
       Action::checkFocusAfterMouseUp},
      {"page-drawn document",
       {1100, 600},
       with(at(chrome, kChrome),
            [](auto& s) {
              s.canvas = true;
              s.knownCanvasApp = true;
              s.document = true;
            }),
       Surface::document,
       Action::checkFocusAfterMouseUp},
      {"Finder window's file list",
       {1100, 300},
       with(at(finder, kFinder), [](auto& s) { s.finderDropSpot = true; }),
       Surface::field,
       Action::saveToFinder},
      {"Finder window's toolbar", {1150, 80}, at(finder, kFinder), Surface::field, Action::ignore},
      {"file name being edited in the Finder",
       {1000, 110},
       at(finder, kFinder),
       Surface::field,
       Action::ignore},
      {"desktop",
       {700, 890},
       with(at(finder, kFinder), [](auto& s) { s.finderDropSpot = true; }),
       Surface::field,
       Action::saveToFinder},
      {"our own window", {1000, 710}, at(own, "com.moxel.dazuvu"), Surface::field, Action::ignore},
      {"an application that does not answer",
       {1500, 370},
       {},
       Surface::field,
       Action::checkFocusAfterMouseUp},
      {"nothing", {2100, 500}, {}, Surface::field, Action::checkFocusAfterMouseUp},
  };

  DoubleClicks doubleClick(sim());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.spot);
    const DropSpotInfo spot = classify(row.point);
    EXPECT_EQ(spot, row.info);
    EXPECT_EQ(spot.surface(apps()), row.surface);
    EXPECT_EQ(doubleClick.at(row.point), row.action);
  }
}

// A terminal page nested `depth` groups below a web area, the class list on the group at
// `classLevel` (1 is the hit's parent), in a new browser window at the front.
TEST_F(SpotClassificationTest, ATerminalCountsOnlyInsideThePageAndWithinReach) {
  const SimAppBuilder chrome = desk.app(kChrome, "Google Chrome");
  const SimAppBuilder native = desk.app("com.example.Console", "Console");
  constexpr Rect kBox{110, 140, 400, 300};
  constexpr Point kPoint{300, 300};

  // Builds window > [above] > page > groups... > hit, and answers the hit.
  struct Shape {
    bool inPage = true;
    bool classAbovePage = false;
    int depth = 0;       // groups between the page (or the window) and the hit
    int classLevel = 0;  // 0: on the hit itself; n: on the n-th group above the hit
    const char* className = "xterm";
    const char* hitRole = "AXGroup";
  };
  auto build = [&](const SimAppBuilder& app, const Shape& shape) {
    SimElementBuilder top = app.window({100, 100, 600, 400});
    if (shape.classAbovePage) {
      top = top.add("AXGroup", kBox).attribute("AXDOMClassList", classes({shape.className}));
    }
    if (shape.inPage) {
      top = top.add("AXWebArea", kBox).attribute("AXURL", address("https://shell.example.com/"));
    }
    SimElementBuilder current = top;
    for (int level = shape.depth; level >= 1; --level) {
      current = current.add("AXGroup", kBox);
      if (!shape.classAbovePage && level == shape.classLevel) {
        current.attribute("AXDOMClassList", classes({shape.className}));
      }
    }
    current = current.add(shape.hitRole, kBox);
    if (!shape.classAbovePage && shape.classLevel == 0) {
      current.attribute("AXDOMClassList", classes({shape.className}));
    }
    return current;
  };

  struct Row {
    const char* name;
    bool native;
    Shape shape;
    bool webTerminal;
  };
  const Row rows[] = {
      {"the hit itself carries the class", false, {.depth = 0, .classLevel = 0}, true},
      // The text input the terminal types through wins as a terminal, not as a text field.
      {"the terminal's own text input",
       false,
       {.depth = 1, .classLevel = 0, .className = "xterm-helper-textarea", .hitRole = "AXTextArea"},
       true},
      {"the eighth node of the chain", false, {.depth = 7, .classLevel = 7}, true},
      {"the ninth node of the chain", false, {.depth = 8, .classLevel = 8}, false},
      {"a class around the whole page", false, {.classAbovePage = true, .depth = 2}, false},
      {"a class that only contains the word",
       false,
       {.depth = 2, .classLevel = 1, .className = "my-xterm"},
       false},
      {"a native application with the class",
       true,
       {.inPage = false, .depth = 2, .classLevel = 1},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto hit = build(row.native ? native : chrome, row.shape);
    const DropSpotInfo spot = classify(kPoint);
    EXPECT_EQ(spot.webTerminal, row.webTerminal);
    if (row.webTerminal) {
      EXPECT_EQ(spot.editable, hit.element());
      EXPECT_EQ(spot.surface(apps()), Surface::terminal);
    } else {
      EXPECT_EQ(spot.editable, std::nullopt);
      EXPECT_EQ(spot.surface(apps()), Surface::field);
    }
  }
}

TEST_F(SpotClassificationTest, DrawingSurfacesAreJudgedByTheirPage) {
  const SimAppBuilder browser = desk.app("com.apple.Safari", "Safari");
  constexpr Rect kPage{100, 140, 600, 360};
  struct Row {
    const char* name;
    const char* url;
    std::function<void(SimElementBuilder page)> fill;
    DropSpotInfo::CanvasFacts facts;
    Surface surface;
  };
  const Row rows[] = {
      {"an image covering half the page",
       "https://photos.example.com/a",
       [](auto page) {
         page.add("AXImage", {100, 140, 600, 180});
       },
       {.canvas = true},
       Surface::canvas},
      {"an image covering less than half",
       "https://photos.example.com/a",
       [](auto page) {
         page.add("AXImage", {100, 140, 600, 179});
       },
       {},
       Surface::field},
      {"a page whose own frame is unknown",
       "https://photos.example.com/a",
       [](auto page) {
         page.withoutAttribute("AXSize");
         page.add("AXCanvas", {100, 140, 600, 360});
       },
       {},
       Surface::field},
      // The address is the page's: nothing below it names one.
      {"a plain group on a whiteboard service",
       "https://www.Miro.com/app/board/x?y",
       [](auto page) {
         page.add("AXGroup", {100, 160, 600, 300});
       },
       {.canvas = true, .known = true},
       Surface::canvas},
      {"a canvas inside a toolbar of that service",
       "https://miro.com/app/board/x",
       [](auto page) {
         page.add("AXToolbar", {100, 160, 600, 300}).add("AXCanvas", {100, 160, 600, 300});
       },
       {.known = true},
       Surface::field},
      {"the page-drawn document editor",
       "https://docs.google.com/document/d/1/edit",
       [](auto page) {
         page.add("AXGroup", {100, 160, 600, 300}).add("AXImage", {110, 170, 20, 20});
       },
       {.canvas = true, .known = true, .document = true},
       Surface::document},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto page = browser.window({100, 100, 600, 400})
                          .add("AXWebArea", kPage)
                          .attribute("AXURL", address(row.url));
    row.fill(page);
    const DropSpotInfo spot = classify({300, 300});
    EXPECT_EQ((DropSpotInfo::CanvasFacts{spot.canvas, spot.knownCanvasApp, spot.document}),
              row.facts);
    EXPECT_EQ(spot.editable, std::nullopt);
    EXPECT_EQ(spot.surface(apps()), row.surface);
  }
}

TEST_F(SpotClassificationTest, TheSurfaceAsksWhichApplicationRunsNow) {
  const ProcessId terminal = desk.app(kTerminalBundle, "Terminal").pid();
  const SimAppBuilder editorApp = desk.app(kEditorBundle, "Editor");
  const ProcessId editor = editorApp.pid();
  const ProcessId gone = desk.app(kITerm, "iTerm2").pid();
  sim().desktop().quit(gone);
  const auto anyElement = editorApp.element();

  struct Row {
    const char* name;
    DropSpotInfo spot;
    Surface expected;
  };
  const Row rows[] = {
      {"nothing known", {}, Surface::field},
      {"a terminal's process", {.pid = terminal}, Surface::terminal},
      {"a terminal's process with a stale identifier",
       {.pid = terminal, .bundleID = kEditorBundle},
       Surface::terminal},
      {"an editor's process with a terminal's identifier",
       {.pid = editor, .bundleID = kTerminalBundle},
       Surface::field},
      {"a terminal that has quit", {.pid = gone, .bundleID = kITerm}, Surface::field},
      {"a web terminal", {.webTerminal = true}, Surface::terminal},
      {"a canvas", {.canvas = true}, Surface::canvas},
      {"a page-drawn document", {.canvas = true, .document = true}, Surface::document},
      {"a document page without a canvas under the point", {.document = true}, Surface::field},
      {"a text field found on a canvas", {.editable = anyElement, .canvas = true}, Surface::field},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.spot.surface(apps()), row.expected);
  }
}

}  // namespace
}  // namespace moxel
