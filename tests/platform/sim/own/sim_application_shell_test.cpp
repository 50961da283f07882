// The simulated application shell: notices arrive on the main queue and only for as long as
// they are observed, the delegate is held weakly and told of launch and termination once, the
// menu is rebuilt as it opens, and the bundle's resources are found as a Mac would find them.
#include "platform/sim/own/sim_application_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingDelegate final : public ApplicationDelegate {
 public:
  void applicationDidFinishLaunching() override { calls.push_back("launched"); }
  void applicationWillTerminate() override { calls.push_back("terminating"); }
  std::vector<std::string> calls;
};

class SimApplicationShellTest : public SimDesktopTest {
 protected:
  sim::SimApplicationShell& shell() { return sim().applicationShell(); }
  void run() { sim().scheduler().advance(0); }
  RunningApplication named(std::string bundleIdentifier) {
    RunningApplication application;
    application.bundleIdentifier = std::move(bundleIdentifier);
    return application;
  }
};

TEST_F(SimApplicationShellTest, LaunchAndTerminationReachTheDelegateOnceOnTheMainQueue) {
  auto delegate = std::make_shared<RecordingDelegate>();
  shell().setDelegate(delegate);
  shell().run();
  shell().run();
  EXPECT_THAT(delegate->calls, IsEmpty());
  run();
  EXPECT_THAT(delegate->calls, ElementsAre("launched"));

  shell().terminate();
  shell().terminate();
  EXPECT_FALSE(shell().hasTerminated());
  run();
  EXPECT_THAT(delegate->calls, ElementsAre("launched", "terminating"));
  EXPECT_TRUE(shell().hasTerminated());
}

TEST_F(SimApplicationShellTest, TheDelegateIsHeldWeakly) {
  auto delegate = std::make_shared<RecordingDelegate>();
  std::weak_ptr<RecordingDelegate> weak = delegate;
  shell().setDelegate(delegate);
  shell().run();
  delegate.reset();
  EXPECT_TRUE(weak.expired());
  run();  // nobody to tell; nothing breaks
  EXPECT_TRUE(shell().hasLaunched());
}

TEST_F(SimApplicationShellTest, LaunchNoticesArriveLaterAndStopWithTheirObservation) {
  std::vector<std::string> heard;
  auto first = shell().observeApplicationLaunches(
      [&heard](const std::optional<RunningApplication>& application) {
        heard.push_back(application ? *application->bundleIdentifier : "(none)");
      });
  std::unique_ptr<Observation> second;
  // The second observer stops itself at its first notice.
  second = shell().observeApplicationLaunches(
      [&heard, &second](const std::optional<RunningApplication>&) {
        heard.push_back("second");
        second.reset();
      });
  auto terminations = shell().observeApplicationTerminations(
      [&heard](const std::optional<RunningApplication>& application) {
        heard.push_back("quit " + *application->bundleIdentifier);
      });

  const ProcessId pid = shell().launchApplication(named("com.example.one"));
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_TRUE(sim().desktop().applications().application(pid).has_value());
  run();
  EXPECT_THAT(heard, ElementsAre("com.example.one", "second"));

  shell().postLaunchNotice(std::nullopt);
  EXPECT_TRUE(shell().quitApplication(pid));
  EXPECT_FALSE(shell().quitApplication(pid));
  first.reset();
  shell().launchApplication(named("com.example.two"));
  run();
  EXPECT_THAT(heard, ElementsAre("com.example.one", "second", "quit com.example.one"));
}

TEST_F(SimApplicationShellTest, TheMenuIsRebuiltAsItOpensAndChosenByTitles) {
  EXPECT_EQ(shell().openMenu(), std::nullopt);
  EXPECT_EQ(shell().choose({"Anything"}), sim::SimApplicationShell::Choice::noStatusItem);

  auto item = shell().makeStatusItem(20);
  int openings = 0;
  int chosen = 0;
  item->setMenuNeedsUpdate([&](MenuItems& menu) {
    ++openings;
    menu.clear();
    auto entry = std::make_shared<MenuItem>();
    entry->title = "Opened " + std::to_string(openings);
    entry->action = [&chosen] { ++chosen; };
    menu.push_back(entry);
  });
  const auto shown = shell().openMenu();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->front()->title, "Opened 1");
  EXPECT_EQ(shell().choose({"Opened 2"}), sim::SimApplicationShell::Choice::chosen);
  EXPECT_EQ(shell().choose({"Opened 2"}), sim::SimApplicationShell::Choice::notFound);
  run();
  EXPECT_EQ(chosen, 1);

  item.reset();
  EXPECT_EQ(shell().statusItem(), nullptr);
}

TEST_F(SimApplicationShellTest, AMenuLeftOpenIsShownOnTheMenuBarUntilItCloses) {
  auto item = shell().makeStatusItem(20);
  const Image glyph(4, 4, std::vector<std::uint32_t>(16, 0xFF000000));
  item->setImage({.image = glyph,
                  .scale = 2,
                  .pointSize = {2, 2},
                  .isTemplate = true,
                  .accessibilityDescription = "glyph"});
  const auto& bar = [this]() -> const sim::SimMenuBar& {
    return sim().desktop().windowServer().menuBar();
  };
  ASSERT_EQ(bar().statusItems.size(), 1u);
  EXPECT_TRUE(bar().statusItems[0].image.sharesPixelsWith(glyph));
  EXPECT_EQ(bar().statusItems[0].length, 20);
  EXPECT_FALSE(bar().openMenu);

  item->setMenuNeedsUpdate([](MenuItems& menu) {
    const auto entry = [](std::string title, bool enabled, bool checked) {
      auto made = std::make_shared<MenuItem>();
      made->title = std::move(title);
      made->enabled = enabled;
      made->checked = checked;
      made->action = [] {};
      return made;
    };
    auto tools = entry("Tools", true, false);
    tools->submenu = {entry("Pen", true, true), entry("Highlighter", true, false)};
    menu = {entry("Holding 1 screenshot", false, false), MenuItem::makeSeparator(), tools};
  });
  using Choice = sim::SimApplicationShell::Choice;
  EXPECT_EQ(shell().showMenu({"Missing"}), Choice::notFound);
  EXPECT_EQ(shell().showMenu({"Holding 1 screenshot"}), Choice::disabled);
  EXPECT_FALSE(bar().openMenu);

  EXPECT_EQ(shell().showMenu({"Tools"}), Choice::chosen);
  ASSERT_TRUE(bar().openMenu);
  const sim::SimOpenMenu& open = *bar().openMenu;
  ASSERT_EQ(open.levels.size(), 2u);
  EXPECT_EQ(open.levels[0][0],
            (sim::SimMenuEntry{.title = "Holding 1 screenshot", .enabled = false}));
  EXPECT_TRUE(open.levels[0][1].separator);
  EXPECT_TRUE(open.levels[0][2].hasSubmenu);
  EXPECT_EQ(open.openedAt, (std::vector<std::size_t>{2}));
  EXPECT_EQ(open.levels[1][0], (sim::SimMenuEntry{.title = "Pen", .checked = true}));
  EXPECT_TRUE(shell().isMenuShown());

  // Choosing closes it first, as a click on an item does.
  EXPECT_EQ(shell().choose({"Tools", "Pen"}), Choice::chosen);
  EXPECT_FALSE(bar().openMenu);
  EXPECT_EQ(shell().showMenu({}), Choice::chosen);
  shell().closeMenu();
  EXPECT_FALSE(bar().openMenu);
  EXPECT_EQ(shell().showMenu({}), Choice::chosen);
  item.reset();
  EXPECT_TRUE(bar().statusItems.empty());
  EXPECT_FALSE(bar().openMenu);
}

// While ⌥ is held, an alternate takes its primary's place, in what the menu shows and in what
// can be chosen; without ⌥ it is hidden and cannot be chosen.
TEST_F(SimApplicationShellTest, AnAlternateTakesItsItemsPlaceWhileOptionIsHeld) {
  auto item = shell().makeStatusItem(20);
  std::vector<std::string> ran;
  const Image icon(2, 2, std::vector<std::uint32_t>(4, 0xFF3366AAu));
  item->setMenuNeedsUpdate([&ran, icon](MenuItems& menu) {
    const auto entry = [&ran](std::string title, bool alternate) {
      auto made = std::make_shared<MenuItem>();
      made->title = title;
      made->isAlternate = alternate;
      made->action = [&ran, title] { ran.push_back(title); };
      return made;
    };
    auto recent = entry("Recent", false);
    recent->action = nullptr;
    recent->submenu = {entry("Plans", false), entry("Delete Plans", true), entry("Milk", false),
                       entry("Delete Milk", true)};
    recent->submenu[0]->image = icon;
    menu = {recent, entry("Open Folder", false)};
  });
  using Choice = sim::SimApplicationShell::Choice;
  const auto titles = [](const std::vector<sim::SimMenuEntry>& level) {
    std::vector<std::string> found;
    for (const auto& e : level) found.push_back(e.title);
    return found;
  };
  const auto& bar = [this]() -> const sim::SimMenuBar& {
    return sim().desktop().windowServer().menuBar();
  };

  const struct {
    bool option;
    std::vector<std::string> shown;
    std::string chosen;
    std::string hidden;
  } cases[] = {
      {false, {"Plans", "Milk"}, "Milk", "Delete Milk"},
      {true, {"Delete Plans", "Delete Milk"}, "Delete Milk", "Milk"},
  };
  for (const auto& c : cases) {
    sim().desktop().input().flagsChanged(c.option ? modifier::option : 0);
    run();
    ASSERT_EQ(shell().showMenu({"Recent"}), Choice::chosen);
    ASSERT_TRUE(bar().openMenu);
    EXPECT_THAT(titles(bar().openMenu->levels[1]), ::testing::ElementsAreArray(c.shown))
        << c.option;
    // A row's picture is shown with it, and goes with it when its alternate takes its place.
    EXPECT_EQ(bar().openMenu->levels[1][0].image.sharesPixelsWith(icon), !c.option);
    EXPECT_EQ(shell().choose({"Recent", c.hidden}), Choice::notFound) << c.option;
    ran.clear();
    EXPECT_EQ(shell().choose({"Recent", c.chosen}), Choice::chosen);
    run();
    EXPECT_THAT(ran, ElementsAre(c.chosen));
    // Items without an alternate are there either way.
    EXPECT_EQ(shell().choose({"Open Folder"}), Choice::chosen);
  }
}

// What the menu says of itself: each item as it shows, a checked one with its check mark, at
// every level the hands go through.
TEST_F(SimApplicationShellTest, TheMenuIsToldWithItsCheckMarks) {
  auto item = shell().makeStatusItem(20);
  item->setMenuNeedsUpdate([](MenuItems& menu) {
    const auto entry = [](std::string title, bool checked, bool enabled = true) {
      auto made = std::make_shared<MenuItem>();
      made->title = std::move(title);
      made->checked = checked;
      made->enabled = enabled;
      made->action = [] {};
      return made;
    };
    auto notes = entry("Recent Notes", false);
    notes->action = nullptr;
    notes->submenu = {entry("Trip plan", true), entry("Milk", false)};
    menu = {entry("Stop Recording (⌘⇧6)", false),
            entry("Pen (⌘⇧7)", true),
            entry("Highlighter (⌘⇧8)", false),
            entry("Off", true, false),
            MenuItem::makeSeparator(),
            notes};
  });
  std::vector<std::string> said;
  shell().setEcho([&said](const std::string& line) { said.push_back(line); });
  EXPECT_EQ(shell().choose({"Recent Notes", "Milk"}), sim::SimApplicationShell::Choice::chosen);
  EXPECT_THAT(said, ElementsAre("status menu: Stop Recording (⌘⇧6) | ✓ Pen (⌘⇧7) | "
                                "Highlighter (⌘⇧8) | ✓ Off (disabled) | --- | Recent Notes ▸",
                                "submenu \"Recent Notes\": ✓ Trip plan | Milk", "chose \"Milk\""));
}

// A submenu of thousands of notes is told by its first items and how many it holds, however it
// is opened; one just short of the limit is told whole.
TEST_F(SimApplicationShellTest, ALongMenuIsToldByItsFirstItemsAndItsCount) {
  using Choice = sim::SimApplicationShell::Choice;
  std::size_t notes = 0;
  auto item = shell().makeStatusItem(20);
  item->setMenuNeedsUpdate([&notes](MenuItems& menu) {
    auto recent = std::make_shared<MenuItem>();
    recent->title = "Recent Notes";
    for (std::size_t i = 1; i <= notes; ++i) {
      auto note = std::make_shared<MenuItem>();
      note->title = "Note " + std::to_string(i);
      note->action = [] {};
      recent->submenu.push_back(note);
    }
    menu = {recent};
  });
  std::vector<std::string> said;
  shell().setEcho([&said](const std::string& line) { said.push_back(line); });
  const auto notesTold = [](std::size_t count) {
    std::string line = "submenu \"Recent Notes\": ";
    for (std::size_t i = 1; i <= count; ++i)
      line += (i > 1 ? " | Note " : "Note ") + std::to_string(i);
    return line;
  };

  notes = 2000;
  EXPECT_EQ(shell().showMenu({"Recent Notes"}), Choice::chosen);
  shell().closeMenu();
  EXPECT_EQ(shell().choose({"Recent Notes", "Note 1500"}), Choice::chosen);
  const std::string told = notesTold(24) + " | … 1976 more, 2000 items in all";
  EXPECT_THAT(said, ElementsAre("status menu: Recent Notes ▸", told, "status menu closed",
                                "status menu: Recent Notes ▸", told, "chose \"Note 1500\""));
  said.clear();
  notes = 24;
  EXPECT_EQ(shell().showMenu({"Recent Notes"}), Choice::chosen);
  EXPECT_THAT(said, ElementsAre("status menu: Recent Notes ▸", notesTold(24)));
}

TEST_F(SimApplicationShellTest, ActivationPolicyIsTheProcesssOwn) {
  shell().setActivationPolicy(ActivationPolicy::regular);
  EXPECT_EQ(sim().desktop().applications().application(4242)->activationPolicy,
            ActivationPolicy::regular);
  shell().setActivationPolicy(ActivationPolicy::accessory);
  EXPECT_EQ(shell().activationPolicy(), ActivationPolicy::accessory);
}

// A folder of the test's own, so runs from other build folders never share it. It is a base
// so that it exists before the platform that is given it.
struct FreshResourcesFolder {
  FreshResourcesFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moxel-bundle-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~FreshResourcesFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

class SimBundleResourcesTest : private FreshResourcesFolder, public SimDesktopTest {
 protected:
  SimBundleResourcesTest() : SimDesktopTest({.resourcesFolder = FreshResourcesFolder::path}) {}
  const std::filesystem::path& folder() const { return FreshResourcesFolder::path; }
  static void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
};

TEST_F(SimBundleResourcesTest, SubfoldersAreFoundWhateverTheirCase) {
  touch(folder() / "fonts" / "B.ttf");
  touch(folder() / "fonts" / "A.TTF");
  touch(folder() / "fonts" / "notes.txt");
  std::filesystem::create_directories(folder() / "fonts" / "nested.ttf");
  auto& shell = sim().applicationShell();
  EXPECT_EQ(shell.bundledResources("Fonts", "ttf"),
            (std::vector<std::filesystem::path>{folder() / "fonts" / "A.TTF",
                                                folder() / "fonts" / "B.ttf"}));
  EXPECT_EQ(shell.bundledResources("Images", "png"), std::nullopt);
}

TEST_F(SimApplicationShellTest, ABundleWithoutResourcesHasNone) {
  EXPECT_EQ(shell().bundledResources("Fonts", "ttf"), std::nullopt);
}

}  // namespace
}  // namespace moxel
