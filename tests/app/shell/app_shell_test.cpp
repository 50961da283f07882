// The application shell on the simulated desktop: the status menu in each state of the pile and
// the permissions, choosing its items, the launch with and without Accessibility, the
// shut-down order and the examination of applications that launch while watching.
#include "app/shell/app_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/logo_mark.h"
#include "kit/action_menu_item.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;
using Titles = std::vector<std::string>;
using Choice = sim::SimApplicationShell::Choice;

// A capability that offers the menu items it is given and writes down, when it is stopped,
// whether the cursor monitor and the follower still ran at that moment.
class ProbeCapability final : public Capability {
 public:
  using Journal = std::vector<std::string>;

  ProbeCapability(std::string id, std::set<Permission> permissions,
                  std::shared_ptr<Journal> journal, std::function<std::string()> shellState)
      : manifest_{.id = std::move(id),
                  .name = "Probe",
                  .summary = "A capability for the shell's tests.",
                  .version = "1.0",
                  .permissions = std::move(permissions),
                  .shortcuts = {}},
        journal_(std::move(journal)),
        shellState_(std::move(shellState)) {}

  const CapabilityManifest& manifest() const override { return manifest_; }
  void activate(std::weak_ptr<MoxelHost> host) override {
    journal_->push_back("activate " + manifest_.id);
    if (auto strong = host.lock(); strong && onActivate) onActivate(*strong);
  }
  void deactivate() override {
    journal_->push_back("deactivate " + manifest_.id + " (" + shellState_() + ")");
  }
  MenuItems menuItems() override { return items ? items() : MenuItems{}; }

  std::function<MenuItems()> items;
  std::function<void(MoxelHost&)> onActivate;

 private:
  CapabilityManifest manifest_;
  std::shared_ptr<Journal> journal_;
  std::function<std::string()> shellState_;
};

Image tinyImage() {
  return Image(4, 2, std::vector<std::uint32_t>(8, 0xFF102030u));
}

// The menu as a person reads it: separators as "---", disabled items marked, submenus after
// their item's title.
Titles render(const MenuItems& items) {
  Titles out;
  for (const auto& item : items) {
    if (item->separator) {
      out.push_back("---");
      continue;
    }
    std::string line = item->title + (item->enabled ? "" : " (off)");
    if (!item->submenu.empty()) line += " > " + render(item->submenu).front();
    out.push_back(line);
  }
  return out;
}

class AppShellTest : public SimDesktopTest {
 public:
  AppShellTest() : SimDesktopTest(sim::SimConfig{.environment = {{"MOXEL_DEBUG", "1"}}}) {}

  // Three capabilities in registry order: "a" needs screen recording, "b" offers no items,
  // "c" needs nothing.
  void makeHost() {
    const auto running = [this] {
      const bool monitor = shell && shell->cursorMonitor() && shell->cursorMonitor()->isRunning();
      const bool follower = shell && shell->follower() && shell->follower()->isRunning();
      return std::string(monitor ? "monitor running" : "monitor stopped") +
             (follower ? ", follower running" : ", follower stopped");
    };
    a = std::make_shared<ProbeCapability>("a", std::set{Permission::screenRecording}, journal,
                                          running);
    b = std::make_shared<ProbeCapability>("b", std::set<Permission>{}, journal, running);
    c = std::make_shared<ProbeCapability>("c", std::set<Permission>{}, journal, running);
    app = AppDelegate::make(platform(), {a, b, c});
  }
  // The process entry, then the application's launch on the main queue.
  void launch() {
    if (!app) makeHost();
    shell = AppShell::launch(platform(), app);
    sim().scheduler().advance(0);
  }
  Titles menu() {
    auto items = sim().applicationShell().openMenu();
    return items ? render(*items) : Titles{"(no status item)"};
  }
  void carry(bool kept) { app->carry(tinyImage(), 2, sim().clock().now(), kept); }
  void advance(double seconds) { sim().scheduler().advance(seconds); }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const auto& line : const_cast<AppShellTest*>(this)->sim().systemLog().lines())
      lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
  }
  std::size_t logIndex(const std::string& line) const {
    const auto lines = logLines();
    return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }

  std::shared_ptr<ProbeCapability::Journal> journal = std::make_shared<ProbeCapability::Journal>();
  std::shared_ptr<ProbeCapability> a, b, c;
  std::shared_ptr<AppDelegate> app;
  std::shared_ptr<AppShell> shell;
};

const Titles kTail{"---", "Welcome Guide…", "Settings…", "Quit Moxel Dazuvu"};

Titles with(Titles head, const Titles& tail = kTail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(AppShellTest, TheMenuFollowsThePileInEachOfItsStates) {
  struct Row {
    const char* name;
    std::function<void(AppShellTest&)> arrange;
    Titles head;
  };
  const Row rows[] = {
      {"nothing held", [](AppShellTest&) {}, {"Nothing held (off)"}},
      {"one kept card",
       [](AppShellTest& t) { t.carry(true); },
       {"Holding 1 screenshot (off)", "Let Go of Top Screenshot"}},
      {"one card not kept",
       [](AppShellTest& t) { t.carry(false); },
       {"Holding 1 screenshot (off)", "Discard Top Screenshot"}},
      {"three cards, one not kept",
       [](AppShellTest& t) {
         t.carry(true);
         t.carry(false);
         t.carry(true);
       },
       {"Holding 3 screenshots (off)", "Discard Top Screenshot", "Discard All"}},
      {"a leaving card is not counted, and can be restored",
       [](AppShellTest& t) {
         t.carry(true);
         t.carry(true);
         t.carry(true);
         t.app->state().dissolve();
       },
       {"Holding 2 screenshots (off)", "Let Go of Top Screenshot", "Let Go of All",
        "Restore Last Screenshot"}},
      {"all let go",
       [](AppShellTest& t) {
         t.carry(false);
         t.carry(false);
         t.app->state().discardAll();
         t.advance(1);
       },
       {"Nothing held (off)", "Restore Last Screenshot"}},
  };
  launch();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app->state().discardAll();
    advance(1);
    app->state().pile().prune(std::numeric_limits<double>::infinity());
    row.arrange(*this);
    EXPECT_THAT(menu(), ElementsAreArray(with(row.head)));
  }
}

TEST_F(AppShellTest, RestoreIsGoneOnceTheReleasedCardsExpire) {
  launch();
  carry(true);
  app->state().dissolve();
  advance(1);
  EXPECT_THAT(menu(), Contains("Restore Last Screenshot"));
  advance(kHostReleaseTTLSeconds + 60);
  EXPECT_THAT(menu(), Not(Contains("Restore Last Screenshot")));
}

TEST_F(AppShellTest, CapabilityItemsFollowASeparatorEachAndAreAskedAtEveryOpening) {
  makeHost();
  int opened = 0;
  a->items = [&opened] {
    ++opened;
    return MenuItems{makeActionMenuItem("Open Screenshots Folder", true, [] {})};
  };
  b->items = [] { return MenuItems{}; };
  c->items = [] {
    auto recent = makeActionMenuItem("Recent Notes", true, {});
    recent->submenu = {makeActionMenuItem("Groceries", true, [] {})};
    return MenuItems{recent, makeActionMenuItem("Stop Recording", false, [] {})};
  };
  launch();
  const Titles expected = with({"Nothing held (off)", "---", "Open Screenshots Folder", "---",
                                "Recent Notes > Groceries", "Stop Recording (off)"});
  EXPECT_THAT(menu(), ElementsAreArray(expected));
  EXPECT_THAT(menu(), ElementsAreArray(expected));
  EXPECT_EQ(opened, 2);

  // A capability switched off is not asked.
  app->capabilities().setEnabled("a", false);
  EXPECT_THAT(menu(), ElementsAreArray(with({"Nothing held (off)", "---",
                                             "Recent Notes > Groceries", "Stop Recording (off)"})));
  EXPECT_EQ(opened, 2);
}

TEST_F(AppShellTest, MissingPermissionsAreOfferedOnlyWhileSomethingNeedsThem) {
  struct Row {
    bool accessibility;
    bool screenRecording;
    bool screenCapabilityEnabled;
    Titles permissionItems;
  };
  const Row rows[] = {
      {true, true, true, {}},
      {false, true, true, {"Allow Accessibility…"}},
      {true, false, true, {"Allow Screen recording…"}},
      {false, false, true, {"Allow Accessibility…", "Allow Screen recording…"}},
      // Nothing enabled needs screen recording: no item for it, even though it is missing.
      {false, false, false, {"Allow Accessibility…"}},
  };
  launch();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.accessibility << row.screenRecording << row.screenCapabilityEnabled);
    sim().permissions().setAccessibilityTrusted(row.accessibility);
    sim().permissions().setScreenCaptureAccess(row.screenRecording);
    app->capabilities().setEnabled("a", row.screenCapabilityEnabled);
    Titles tail{"---"};
    tail.insert(tail.end(), row.permissionItems.begin(), row.permissionItems.end());
    tail.insert(tail.end(), {"Welcome Guide…", "Settings…", "Quit Moxel Dazuvu"});
    EXPECT_THAT(menu(), ElementsAreArray(with({"Nothing held (off)"}, tail)));
  }
}

TEST_F(AppShellTest, AChosenItemRunsOnceAfterTheMenuClosesAndADisabledOneNever) {
  makeHost();
  int chosen = 0;
  a->items = [&chosen] {
    auto stop = makeActionMenuItem("Stop Recording", false, [&chosen] { chosen += 100; });
    auto recent = makeActionMenuItem("Recent Notes", true, {});
    recent->submenu = {makeActionMenuItem("Groceries", true, [&chosen] { ++chosen; })};
    return MenuItems{stop, recent};
  };
  launch();
  auto& shellSim = sim().applicationShell();

  EXPECT_EQ(shellSim.choose({"Recent Notes", "Groceries"}), Choice::chosen);
  EXPECT_EQ(chosen, 0);  // sent once the menu has closed
  advance(0);
  EXPECT_EQ(chosen, 1);
  advance(5);
  EXPECT_EQ(chosen, 1);

  EXPECT_EQ(shellSim.choose({"Stop Recording"}), Choice::disabled);
  EXPECT_EQ(shellSim.choose({"Nothing held"}), Choice::disabled);
  EXPECT_EQ(shellSim.choose({"Recent Notes"}), Choice::noAction);
  EXPECT_EQ(shellSim.choose({"Recent Notes", "Nope"}), Choice::notFound);
  EXPECT_EQ(shellSim.choose({"Discard Top Screenshot"}), Choice::notFound);
  advance(1);
  EXPECT_EQ(chosen, 1);

  carry(false);
  carry(false);
  EXPECT_EQ(shellSim.choose({"Discard Top Screenshot"}), Choice::chosen);
  EXPECT_EQ(app->state().pile().active().size(), 2u);
  advance(0);
  EXPECT_EQ(app->state().pile().active().size(), 1u);
}

// The items open the windows, made on first use and then kept.
TEST_F(AppShellTest, TheItemsOpenTheSettingsWindowAndTheGuide) {
  launch();
  auto& shellSim = sim().applicationShell();
  const int activations = shellSim.activationCount();
  const int guideShown = shell->guideWindow().shownCount();
  std::vector<std::string> said;
  shell->echo = [&said](const std::string& line) { said.push_back(line); };
  EXPECT_EQ(shellSim.choose({"Settings…"}), Choice::chosen);
  advance(0);
  EXPECT_EQ(shellSim.choose({"Welcome Guide…"}), Choice::chosen);
  advance(0);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "settings shown: captures folder ~/Desktop, launch at login off",
                      "welcome guide shown"}));
  ASSERT_TRUE(shell->settingsWindow().hasWindow());
  EXPECT_EQ(shell->settingsWindow().shownCount(), 1);
  EXPECT_TRUE(shell->settingsWindow().window()->isVisible());
  EXPECT_EQ(shell->guideWindow().shownCount(), guideShown + 1);
  EXPECT_TRUE(shell->guideWindow().window()->isVisible());
  EXPECT_EQ(shellSim.activationCount(), activations + 2);
}

// Coming back from System Settings by a click into the settings window shows what was granted
// there, without reopening the window; a click while the application stays active tells
// nothing new.
TEST_F(AppShellTest, BecomingActiveAgainRefreshesTheOpenSettingsWindow) {
  sim().permissions().setScreenCaptureAccess(false);
  launch();
  std::vector<std::string> said;
  sim().applicationShell().setEcho([&said](const std::string& line) { said.push_back(line); });
  shell->settingsWindow().show();
  advance(0.1);
  KitWindow& card = *shell->settingsWindow().window();
  ASSERT_TRUE(card.laidOut().find("PermissionState.allow:screenRecording"));
  const auto becameActive = [&said] {
    return std::count(said.begin(), said.end(), "application became active");
  };
  const auto active = becameActive();

  // The user goes to System Settings, grants, and clicks the window's title to come back.
  RunningApplication settingsApp;
  settingsApp.bundleIdentifier = "com.apple.systempreferences";
  settingsApp.isFrontmost = true;
  sim().applicationShell().launchApplication(settingsApp);
  sim().permissions().setScreenCaptureAccess(true);
  const LaidOutView* titleNode = card.laidOut().find("SettingsView.title");
  ASSERT_TRUE(titleNode);
  const Rect window = platform().displays.globalFromWindowSystem(card.window().frame());
  const Point title{window.x + titleNode->restingFrame.midX(),
                    window.y + titleNode->restingFrame.midY()};
  sim().desktop().input().click(title);
  advance(0.05);
  EXPECT_EQ(becameActive(), active + 1);
  EXPECT_TRUE(card.laidOut().find("PermissionState.allowed:screenRecording"));

  sim().desktop().input().click(title);
  advance(0.05);
  EXPECT_EQ(becameActive(), active + 1);
}

TEST_F(AppShellTest, PermissionItemsAskForTheirPermission) {
  sim().permissions().setAccessibilityTrusted(false);
  launch();
  EXPECT_EQ(sim().applicationShell().choose({"Allow Accessibility…"}), Choice::chosen);
  advance(0);
  EXPECT_THAT(sim().permissions().requests(),
              ElementsAre(sim::SimPermissionAuthority::Request::accessibilityPrompt));
}

TEST_F(AppShellTest, TheLaunchMakesAnAccessoryWithItsGlyphInTheMenuBar) {
  launch();
  ASSERT_NE(shell->panel(), nullptr);
  ASSERT_NE(shell->follower(), nullptr);
  EXPECT_TRUE(shell->follower()->isRunning());
  EXPECT_EQ(shell->follower()->offset, (Point{14, 18}));
  EXPECT_EQ(shell->follower()->stiffness, 16);
  EXPECT_EQ(sim().applicationShell().activationPolicy(), ActivationPolicy::accessory);
  EXPECT_EQ(sim().desktop().applications().application(4242)->activationPolicy,
            ActivationPolicy::accessory);

  const sim::SimStatusItem* item = sim().applicationShell().statusItem();
  ASSERT_NE(item, nullptr);
  const Rect mark = LogoMark::outline().bounds();
  const double width = std::ceil(mark.width * 17 / mark.height);
  EXPECT_EQ(item->image().pointSize, (Size{width, 17}));
  EXPECT_DOUBLE_EQ(item->length(), width + 2);
  EXPECT_TRUE(item->image().isTemplate);
  EXPECT_EQ(item->image().accessibilityDescription, "Moxel Dazuvu");
  ASSERT_EQ(item->image().image.height(), 34);
  ASSERT_EQ(item->image().image.width(), int(width * 2));

  // Black ink covering part of the picture, and touching its top and bottom rows, since the
  // mark is taller than it is wide and is fitted to the height.
  const Image& glyph = item->image().image;
  int inked = 0;
  bool top = false, bottom = false;
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      const std::uint32_t pixel = glyph.pixel(x, y);
      EXPECT_EQ(pixel & 0x00FFFFFFu, 0u);
      if ((pixel >> 24) < 128) continue;
      ++inked;
      top = top || y == 0;
      bottom = bottom || y == glyph.height() - 1;
    }
  }
  EXPECT_GT(inked, glyph.width() * glyph.height() / 5);
  EXPECT_LT(inked, glyph.width() * glyph.height() * 4 / 5);
  EXPECT_TRUE(top);
  EXPECT_TRUE(bottom);
}

TEST_F(AppShellTest, WithoutAccessibilityTheLaunchWaitsAndWatchingStartsOnceItIsGranted) {
  sim().permissions().setAccessibilityTrusted(false);
  launch();

  // Status item and menu are there, the guide shows, nothing is watched.
  EXPECT_THAT(menu(), Contains("Allow Accessibility…"));
  EXPECT_EQ(shell->guideWindow().shownCount(), 1);
  EXPECT_FALSE(shell->isWatching());
  EXPECT_EQ(shell->cursorMonitor(), nullptr);
  EXPECT_TRUE(journal->empty());
  EXPECT_THAT(logLines(), Contains("ready — accessibility=false screenRecording=true"));
  EXPECT_TRUE(shell->isWaitingForAccessibility());

  advance(2.5);
  EXPECT_TRUE(journal->empty());
  sim().permissions().setAccessibilityTrusted(true);
  advance(0.49);
  EXPECT_FALSE(shell->isWatching());
  advance(0.01);  // the poll at 3 s sees the grant
  EXPECT_TRUE(shell->isWatching());
  EXPECT_FALSE(shell->isWaitingForAccessibility());
  EXPECT_THAT(*journal, ElementsAre("activate a", "activate b", "activate c"));
  ASSERT_NE(shell->cursorMonitor(), nullptr);
  EXPECT_TRUE(shell->cursorMonitor()->isRunning());
  EXPECT_LT(logIndex("accessibility allowed"), logIndex("capability on: a"));
  EXPECT_THAT(menu(), Not(Contains("Allow Accessibility…")));

  // Watching starts once: no timer is left, and later ticks change nothing. The guide, which
  // polls the permissions while it is shown, is put away first.
  sim().desktop().input().keyDown(key_code::escape);
  sim().desktop().input().keyUp(key_code::escape);
  advance(10);
  EXPECT_FALSE(shell->guideWindow().isPolling());
  EXPECT_EQ(journal->size(), 3u);
  for (const auto& pending : sim().scheduler().pending())
    EXPECT_FALSE(pending.queue == "main" && pending.repeats && pending.intervalSeconds == 1.0);
}

TEST_F(AppShellTest, WithAccessibilityWatchingStartsBeforeTheGuideAndTheReadyLine) {
  launch();
  EXPECT_TRUE(shell->isWatching());
  EXPECT_FALSE(shell->isWaitingForAccessibility());
  EXPECT_THAT(*journal, ElementsAre("activate a", "activate b", "activate c"));
  EXPECT_LT(logIndex("capability on: c"),
            logIndex("ready — accessibility=true screenRecording=true"));
  EXPECT_NE(logIndex("ready — accessibility=true screenRecording=true"), logLines().size());
  // Nothing is missing, but it is the first launch.
  EXPECT_EQ(shell->guideWindow().shownCount(), 1);
  EXPECT_EQ(platform().defaults.boolean("guide.seen"), true);

  const CursorMonitor::Options& options = shell->cursorMonitor()->options();
  EXPECT_EQ(options.moveThrottle, 0);
  EXPECT_EQ(options.holdThresholdMs, 400);
  EXPECT_EQ(options.holdMoveTolerance, 5);
  EXPECT_TRUE(options.ignoreOwnWindows);
  EXPECT_TRUE(options.enrichInteractions);
  EXPECT_EQ(options.enrichedActions, (std::set<CursorAction>{CursorAction::doubleClick}));
}

TEST_F(AppShellTest, CursorEventsReachTheLoopUnthrottled) {
  launch();
  std::vector<std::string> actions;
  shell->setCursorEventHandler(
      [&actions](const CursorEvent& event, const std::optional<CursorContext>& context) {
        actions.push_back(std::string(cursorActionName(event.action)) +
                          (context ? " with context" : ""));
      });
  auto& input = sim().desktop().input();
  input.moveTo({100, 100});
  input.moveTo({101, 100});
  input.moveTo({102, 100});
  input.doubleClick({300, 300});
  advance(0.01);
  EXPECT_THAT(actions,
              ElementsAre("MOVE", "MOVE", "MOVE", "MOVE", "CLICK", "DOUBLE_CLICK with context"));
}

TEST_F(AppShellTest, QuittingStopsTheCapabilitiesInOrderBeforeTheCursorMonitor) {
  makeHost();
  b->onActivate = [](MoxelHost& host) {
    host.setExclusive(true, "b");
    host.setCaptureUIVisible(true, "b");
  };
  app->capabilities().setEnabled("c", false);
  launch();
  ASSERT_TRUE(app->isScreenBusy());
  journal->clear();

  EXPECT_EQ(sim().applicationShell().choose({"Quit Moxel Dazuvu"}), Choice::chosen);
  advance(0);
  EXPECT_TRUE(sim().applicationShell().hasTerminated());
  EXPECT_THAT(*journal, ElementsAre("deactivate a (monitor running, follower running)",
                                    "deactivate b (monitor running, follower running)"));
  EXPECT_FALSE(shell->cursorMonitor()->isRunning());
  EXPECT_FALSE(shell->follower()->isRunning());
  // The claims of the stopped capabilities were withdrawn after each.
  EXPECT_FALSE(app->isScreenBusy());
  EXPECT_FALSE(app->state().hiddenForCapture());
  EXPECT_LT(logIndex("capability off: a"), logIndex("capability off: b"));
}

TEST_F(AppShellTest, QuittingWhileWaitingForAccessibilityEndsThePoll) {
  sim().permissions().setAccessibilityTrusted(false);
  launch();
  sim().applicationShell().terminate();
  advance(0);
  sim().permissions().setAccessibilityTrusted(true);
  advance(5);
  EXPECT_FALSE(shell->isWatching());
  EXPECT_TRUE(journal->empty());
}

TEST_F(AppShellTest, ALaunchedChromiumApplicationIsExaminedThreeSecondsLater) {
  launch();
  auto& shellSim = sim().applicationShell();
  RunningApplication chrome;
  chrome.bundleIdentifier = "com.google.Chrome";
  chrome.localizedName = "Google Chrome";
  const ProcessId chromePid = shellSim.launchApplication(chrome);
  RunningApplication editor;
  editor.bundleIdentifier = "com.apple.TextEdit";
  const ProcessId editorPid = shellSim.launchApplication(editor);
  shellSim.postLaunchNotice(std::nullopt);  // a notice without an application is ignored

  advance(2.99);
  EXPECT_FALSE(shell->webAccessibility().wasAttempted(chromePid));
  advance(0.01);
  EXPECT_TRUE(shell->webAccessibility().wasAttempted(chromePid));
  EXPECT_FALSE(shell->webAccessibility().wasAttempted(editorPid));
}

TEST_F(AppShellTest, ApplicationsRunningWhenWatchingStartsAreExaminedAtOnce) {
  RunningApplication chrome;
  chrome.bundleIdentifier = "com.google.Chrome";
  const ProcessId pid = sim().desktop().launch(chrome);
  sim().permissions().setAccessibilityTrusted(false);
  launch();
  EXPECT_FALSE(shell->webAccessibility().wasAttempted(pid));
  sim().permissions().setAccessibilityTrusted(true);
  advance(1);
  EXPECT_TRUE(shell->webAccessibility().wasAttempted(pid));
}

// A setting holding a value of another kind than it is read as (an edited or damaged
// preferences file, a newer version) is read as missing; as the application starts, the log
// names each one once, whichever part keeps it (the host, a capability, the guide),
// and the value stays as it is.
TEST(AppShellDefaultsTest, SettingsOfTheWrongKindAreNamedOnceAndKept) {
  struct Row {
    const char* key;
    DefaultsValue value;
    const char* line;
  };
  const std::vector<Row> rows{
      {"screenshots.keep", std::string("yes"),
       "user defaults: \"screenshots.keep\" holds text where a Boolean belongs and is not used"},
      {"screenshots.folder", true,
       "user defaults: \"screenshots.folder\" holds a Boolean where text belongs and is not used"},
      {"capabilities.disabled", std::string("moxel.notes"),
       "user defaults: \"capabilities.disabled\" holds text where a list of texts belongs and is "
       "not used"},
      {"noteSummonEnabled", 1.0,
       "user defaults: \"noteSummonEnabled\" holds a number where a Boolean belongs and is not "
       "used"},
      {"recording.originalCursorScale", DefaultsData{1, 2},
       "user defaults: \"recording.originalCursorScale\" holds data where a number belongs and is "
       "not used"},
      {"takeover.originalLocation", Date{},
       "user defaults: \"takeover.originalLocation\" holds a date where text belongs and is not "
       "used"},
      {"takeover.originalShowThumbnail", 0.0,
       "user defaults: \"takeover.originalShowThumbnail\" holds a number where a Boolean belongs "
       "and is not used"},
      {"permissions.asked.accessibility", std::string("once"),
       "user defaults: \"permissions.asked.accessibility\" holds text where a Boolean belongs and "
       "is not used"},
      {"guide.seen", std::vector<std::string>{"yes"},
       "user defaults: \"guide.seen\" holds a list of texts where a Boolean belongs and is not "
       "used"},
  };
  auto desktop = sim::makePlatform();
  UserDefaults& defaults = desktop->platform().defaults;
  for (const Row& row : rows) defaults.set(row.key, row.value);
  // Of the right kind, or read as a flag that takes a number too: nothing to say.
  defaults.set("permissions.asked.screenRecording", 1.0);
  defaults.set("takeover.saved", 0.0);
  defaults.set("notes.folder", std::string("/Users/someone/Notes"));
  const auto app = AppDelegate::make(desktop->platform());
  desktop->systemLog().clear();
  const auto shell = AppShell::make(desktop->platform(), app);

  std::vector<std::string> expected;
  for (const Row& row : rows) expected.push_back(row.line);
  EXPECT_THAT(diagnosticLines(desktop->systemLog()),
              ::testing::UnorderedElementsAreArray(expected));
  for (const Row& row : rows) EXPECT_EQ(defaults.value(row.key), row.value) << row.key;
}

class AppShellFontsTest : public SimDesktopTest {
 protected:
  AppShellFontsTest() = default;
  explicit AppShellFontsTest(sim::SimConfig config) : SimDesktopTest(std::move(config)) {}
  static sim::SimConfig withResources(std::filesystem::path folder) {
    return sim::SimConfig{.resourcesFolder = std::move(folder)};
  }
  void launch() {
    shell = AppShell::launch(platform(), AppDelegate::make(platform(), {}));
    sim().scheduler().advance(0);
  }
  std::shared_ptr<AppShell> shell;
};

// A folder of its own for each test: other builds and other runs of these tests on the same
// machine must never see it, nor remove it from under this one. Made before the platform that
// reads it and removed after it.
struct FreshFolder {
  FreshFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "moxel-shell-fonts-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~FreshFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

class BundledFontsTest : private FreshFolder, public AppShellFontsTest {
 protected:
  BundledFontsTest() : AppShellFontsTest(withResources(FreshFolder::path)) {}
  const std::filesystem::path& resources() const { return FreshFolder::path; }
  void file(const std::filesystem::path& name) {
    std::filesystem::create_directories(name.parent_path());
    std::ofstream(name) << "x";
  }
};

TEST_F(BundledFontsTest, TheFontsFolderOfTheBundleIsRegisteredAtLaunch) {
  file(resources() / "fonts" / "Barlow-Regular.ttf");
  file(resources() / "fonts" / "Barlow-Medium.TTF");
  file(resources() / "fonts" / "OFL.txt");
  file(resources() / "images" / "Other.ttf");
  launch();
  EXPECT_THAT(sim().applicationShell().registeredFonts(),
              ElementsAre(resources() / "fonts" / "Barlow-Medium.TTF",
                          resources() / "fonts" / "Barlow-Regular.ttf"));
}

TEST_F(BundledFontsTest, AnEmptyFontsFolderRegistersNothing) {
  std::filesystem::create_directories(resources() / "Fonts");
  launch();
  EXPECT_TRUE(sim().applicationShell().registeredFonts().empty());
  EXPECT_NE(sim().applicationShell().statusItem(), nullptr);
}

TEST_F(AppShellFontsTest, ABundleWithoutResourcesRegistersNothingAndLaunches) {
  launch();
  EXPECT_TRUE(sim().applicationShell().registeredFonts().empty());
  EXPECT_NE(sim().applicationShell().statusItem(), nullptr);
}

}  // namespace
}  // namespace moxel
