// The ⌥ gesture played with scripted hands on the virtual clock: what arms a hold and what does
// not, the pill over empty space and not over a text field, the summoning click taken away from
// the application with its drag and mouse-up, the stuck-click regression, and the notes log.
#include "capabilities/notes/note_summoner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// On the fixture desktop: nothing at kEmpty, a text field at kField.
constexpr Point kEmpty{700, 600};
constexpr Point kField{250, 200};

struct Summoned {
  Point point;
  NoteOrigin origin;
};

class NoteSummonerTest : public SimDesktopTest {
 protected:
  explicit NoteSummonerTest(sim::SimConfig config = {})
      : SimDesktopTest(std::move(config)),
        finder(platform().appleScript, platform().systemLog),
        web(platform().runningApplications, platform().accessibility),
        context({platform().accessibility, platform().windowList, platform().runningApplications,
                 finder, web}),
        settings(platform().defaults, platform().locations, platform().systemLog),
        log(platform().fileSystem, platform().clock, platform().locations.homeFolder()) {
    sim::SimDesktopBuilder desk(sim().desktop());
    auto editor = desk.app("com.apple.TextEdit", "TextEdit");
    editor.window({100, 100, 400, 300}, "notes.txt").add("AXTextField", {150, 150, 200, 100});
    sim().desktop().eventTaps().addApplicationReceiver([this](const InputEvent& event) {
      if (eventMaskBit(event.type) & NoteSummoner::kClickMask) received.push_back(event.type);
    });
  }

  void makeSummoner() {
    summoner = std::make_unique<NoteSummoner>(platform(), context, settings, log);
    summoner->isBlocked = [this] { return blocked; };
    summoner->onSummon = [this](Point point, const NoteOrigin& origin) {
      summoned.push_back({point, origin});
    };
    summoner->start();
  }

  void SetUp() override { makeSummoner(); }

  sim::SimInput& hands() { return sim().desktop().input(); }
  void run(double seconds) { sim().scheduler().advance(seconds); }
  void holdOption(ModifierFlags others = 0) {
    hands().flagsChanged(modifier::option | others);
    run(0);
  }
  void release() {
    hands().flagsChanged(0);
    run(0);
  }
  bool pillShown() const { return summoner->panel().model().visible; }

  // The notes log without its dates.
  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::istringstream text(platform().fileSystem.read(log.file()).value_or(""));
    for (std::string line; std::getline(text, line);)
      lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  Finder finder;
  WebAccessibility web;
  NoteContext context;
  NotesSettings settings;
  NoteLog log;
  std::unique_ptr<NoteSummoner> summoner;
  bool blocked = false;
  std::vector<Summoned> summoned;
  // The mouse-button events that reached the applications.
  std::vector<EventType> received;
};

TEST_F(NoteSummonerTest, HoldingOptionOnEmptySpaceShowsThePillUnderThePointer) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.29);
  EXPECT_FALSE(pillShown());
  run(0.02);
  ASSERT_TRUE(pillShown());
  const double height = platform().displays.primaryDisplay()->bounds.height;
  EXPECT_EQ(summoner->panel().panel().frame(),
            (Rect{kEmpty.x - 63, height - kEmpty.y - 57, 126, 114}));
  EXPECT_TRUE(summoner->panel().panel().isVisible());

  // The pill follows the pointer at every tick.
  hands().moveTo({kEmpty.x + 30, kEmpty.y});
  run(1.0 / 60);
  EXPECT_EQ(summoner->panel().panel().frame().x, kEmpty.x + 30 - 63);

  release();
  EXPECT_FALSE(pillShown());
  run(0.2);
  EXPECT_FALSE(summoner->panel().panel().isVisible());
}

TEST_F(NoteSummonerTest, OnlyOptionAloneArms) {
  const struct {
    ModifierFlags others;
    bool arms;
  } cases[] = {
      {0, true},
      {modifier::capsLock, true},
      {modifier::numericPad | modifier::function, true},
      {modifier::shift, false},
      {modifier::control, false},
      {modifier::command, false},
  };
  hands().moveTo(kEmpty);
  for (const auto& c : cases) {
    holdOption(c.others);
    run(0.5);
    EXPECT_EQ(pillShown(), c.arms) << std::hex << c.others;
    release();
    run(0.5);
  }
}

TEST_F(NoteSummonerTest, AddingAnotherModifierEndsTheHold) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  ASSERT_TRUE(pillShown());
  hands().flagsChanged(modifier::option | modifier::command);
  run(0);
  EXPECT_FALSE(pillShown());
  EXPECT_FALSE(summoner->isHolding());
}

TEST_F(NoteSummonerTest, ReleasingBeforeTheDelayShowsNothingAndLogsOnlyTheDown) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.2);
  release();
  run(1);
  EXPECT_FALSE(pillShown());
  EXPECT_THAT(logged(), ElementsAre("click tap ready (accessibility=true)", "⌥ down"));
}

TEST_F(NoteSummonerTest, AKeyPressedDuringTheHoldSpendsIt) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  ASSERT_TRUE(pillShown());
  hands().keyDown(key_code::a, modifier::option);
  run(0);
  EXPECT_FALSE(pillShown());
  run(0.5);
  EXPECT_FALSE(pillShown());
  // Released and held alone again, the gesture is back.
  release();
  holdOption();
  run(0.5);
  EXPECT_TRUE(pillShown());
}

TEST_F(NoteSummonerTest, AHoldBegunWithAButtonDownNeverSummons) {
  hands().moveTo(kEmpty);
  hands().mouseDown();
  holdOption();
  hands().mouseUp();
  run(0.5);
  EXPECT_FALSE(pillShown());
  EXPECT_THAT(logged(), Contains(StartsWith("hold: down=true spent=true")));
}

TEST_F(NoteSummonerTest, NoPillWhileSwitchedOffOrBusy) {
  hands().moveTo(kEmpty);
  settings.setSummonEnabled(false);
  holdOption();
  run(0.5);
  EXPECT_FALSE(pillShown());
  release();

  settings.setSummonEnabled(true);
  blocked = true;
  holdOption();
  run(0.5);
  EXPECT_FALSE(pillShown());
  release();

  // Switched off during a hold, the pill goes at the next tick.
  blocked = false;
  holdOption();
  run(0.5);
  ASSERT_TRUE(pillShown());
  settings.setSummonEnabled(false);
  run(1.0 / 60);
  EXPECT_FALSE(pillShown());
}

TEST_F(NoteSummonerTest, TheHoldLogLineTellsEveryCondition) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.31);
  EXPECT_THAT(logged(), Contains("hold: down=true spent=false enabled=true blocked=false "
                                 "buttons=0 trusted=true tap=true"));
  EXPECT_THAT(logged(), Contains(StartsWith("spot empty=true role=nil")));
  EXPECT_THAT(logged(), Contains(StartsWith("pill shown at 700,")));
}

TEST_F(NoteSummonerTest, ATextFieldIsNoEmptySpaceUntilThePointerLeavesIt) {
  hands().moveTo(kField);
  holdOption();
  run(0.5);
  EXPECT_FALSE(pillShown());
  EXPECT_THAT(logged(), Contains(HasSubstr("spot empty=false role=AXTextField")));
  // The next test of the spot comes within eight ticks.
  hands().moveTo(kEmpty);
  run(8.0 / 60);
  EXPECT_TRUE(pillShown());
  // Over our own note card the spot is not empty at the next test.
  summoner->isOverOwnWindow = [](Point) { return true; };
  run(8.0 / 60);
  EXPECT_FALSE(pillShown());
}

TEST_F(NoteSummonerTest, ASummoningClickIsTakenAwayWithItsDragAndMouseUp) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  ASSERT_TRUE(pillShown());
  hands().mouseDown();
  run(0);
  EXPECT_FALSE(pillShown());
  hands().moveTo({kEmpty.x + 20, kEmpty.y + 10});
  hands().mouseUp();
  run(0);
  ASSERT_EQ(summoned.size(), 1u);
  const double height = platform().displays.primaryDisplay()->bounds.height;
  EXPECT_EQ(summoned[0].point, (Point{kEmpty.x, height - kEmpty.y}));
  EXPECT_EQ(summoned[0].origin.kind, NoteOrigin::Kind::desktop);
  EXPECT_THAT(received, Not(Contains(EventType::leftMouseDown)));
  EXPECT_THAT(received, Not(Contains(EventType::leftMouseDragged)));
  EXPECT_THAT(received, Not(Contains(EventType::leftMouseUp)));
  EXPECT_THAT(logged(), Contains("click on pill → new note"));

  // The hold is spent: the pill stays away and a second click reaches the application.
  run(0.5);
  EXPECT_FALSE(pillShown());
  hands().click(kEmpty);
  run(0);
  EXPECT_EQ(summoned.size(), 1u);
  EXPECT_THAT(received, ElementsAre(EventType::leftMouseDown, EventType::leftMouseUp));
}

TEST_F(NoteSummonerTest, ClicksWithoutThePillPassUntouched) {
  hands().click(kEmpty);
  hands().drag(kEmpty, {kEmpty.x + 10, kEmpty.y}, 1);
  run(0);
  EXPECT_THAT(received, ElementsAre(EventType::leftMouseDown, EventType::leftMouseUp,
                                    EventType::leftMouseDown, EventType::leftMouseDragged,
                                    EventType::leftMouseUp));
  EXPECT_TRUE(summoned.empty());
}

TEST_F(NoteSummonerTest, ATapSwitchedOffMidClickSwallowsNothingMore) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  hands().mouseDown();
  run(0);
  ASSERT_EQ(summoned.size(), 1u);
  // The system switches the tap off: whatever it let by meanwhile is unknown, so nothing more
  // is swallowed for that press.
  const auto taps = sim().desktop().eventTaps().taps();
  for (const auto& tap : taps)
    if (tap.kind == TapKind::active)
      sim().desktop().eventTaps().disableTap(tap.id, EventType::tapDisabledByTimeout);
  run(0);
  EXPECT_THAT(logged(), Contains("click tap disabled by system (4294967294); re-enabling"));
  received.clear();
  hands().mouseUp();
  run(0);
  EXPECT_THAT(received, ElementsAre(EventType::leftMouseUp));
  release();
  received.clear();
  hands().click(kField);
  run(0);
  EXPECT_THAT(received, ElementsAre(EventType::leftMouseDown, EventType::leftMouseUp));
}

TEST_F(NoteSummonerTest, AClickThatPassesEndsAnEarlierSwallowedOne) {
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  hands().mouseDown();
  run(0);
  release();
  // A second press arrives without the first one's release, as when that release was lost.
  InputEvent press;
  press.type = EventType::leftMouseDown;
  press.location = kField;
  sim().desktop().eventTaps().post(press);
  run(0);
  received.clear();
  hands().mouseUp();
  run(0);
  EXPECT_THAT(received, ElementsAre(EventType::leftMouseUp));
}

TEST_F(NoteSummonerTest, ADisabledTapIsSwitchedOnAgain) {
  for (const auto& tap : sim().desktop().eventTaps().taps())
    sim().desktop().eventTaps().disableTap(tap.id, EventType::tapDisabledByUserInput);
  run(0);
  for (const auto& tap : sim().desktop().eventTaps().taps()) EXPECT_TRUE(tap.enabled);
  EXPECT_THAT(logged(), Contains("click tap disabled by system (4294967295); re-enabling"));
}

TEST_F(NoteSummonerTest, StoppingTakesTheTapsAway) {
  EXPECT_EQ(sim().desktop().eventTaps().taps().size(), 2u);
  hands().moveTo(kEmpty);
  holdOption();
  run(0.5);
  summoner->stop();
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  EXPECT_FALSE(pillShown());
  run(1);
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

TEST_F(NoteSummonerTest, ThePillStaysOutOfCapturesUnlessAskedToShow) {
  EXPECT_EQ(summoner->panel().panel().sharingType(), WindowSharingType::none);
  EXPECT_EQ(summoner->panel().panel().level(), window_layer::statusBar);
}

class CapturablePillTest : public NoteSummonerTest {
 protected:
  CapturablePillTest() : NoteSummonerTest(config()) {}
  static sim::SimConfig config() {
    sim::SimConfig config;
    config.environment = {{"MOXEL_CAPTURABLE", "1"}};
    return config;
  }
};

TEST_F(CapturablePillTest, ShowsInCapturesWhenAsked) {
  EXPECT_EQ(summoner->panel().panel().sharingType(), WindowSharingType::readOnly);
}

class UntrustedSummonerTest : public NoteSummonerTest {
 protected:
  UntrustedSummonerTest() : NoteSummonerTest(config()) {}
  static sim::SimConfig config() {
    sim::SimConfig config;
    config.accessibilityTrusted = false;
    return config;
  }
};

TEST_F(UntrustedSummonerTest, WithoutTrustThereIsNoTapAndNoPill) {
  EXPECT_THAT(logged(), ElementsAre("click tap unavailable (accessibility=false)"));
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
}

}  // namespace
}  // namespace moxel
