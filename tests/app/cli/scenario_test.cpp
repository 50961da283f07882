// The run command's scenarios: what a correct one reads as, every mistake reported by line
// before anything runs, and a small scenario played on the simulated desktop.
#include "app/cli/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/default_scenario.h"
#include "app/cli/scenario_player.h"
#include "platform/sim/images/sim_image_codec.h"
#include "support/files.h"
#include "support/in_order.h"

namespace moxel::cli {

void PrintTo(const ScenarioError& error, std::ostream* out) {
  *out << "line " << error.line << ": " << error.message;
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(ScenarioReading, StepsTakeTheirTimeFromAtAndWait) {
  const auto reading = readScenario(
      "# a comment line\n"
      "at 1.5 move 400 300   # trailing comment\n"
      "wait 0.5\n"
      "click 10 20\n"
      "double-click 11 21\n"
      "\n"
      "at 3 drag 1 2 to 3 4\n"
      "scroll 0 -40 alt cmd\n"
      "key cmd+shift+4\n"
      "grant screen-recording\n"
      "menu \"Notes\" \"Open Notes Folder\"\n"
      "snapshot after-paste.1\n"
      "wait 2\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const Scenario& scenario = *reading.scenario;
  std::vector<std::pair<int, double>> timeline;
  for (const auto& step : scenario.steps) timeline.emplace_back(step.line, step.atSeconds);
  EXPECT_THAT(timeline, ElementsAre(std::pair{2, 1.5}, std::pair{4, 2.0}, std::pair{5, 2.0},
                                    std::pair{7, 3.0}, std::pair{8, 3.0}, std::pair{9, 3.0},
                                    std::pair{10, 3.0}, std::pair{11, 3.0}, std::pair{12, 3.0}));
  EXPECT_EQ(scenario.endSeconds, 5.0);

  const auto& click = std::get<ClickAction>(scenario.steps[2].action);
  EXPECT_EQ(click.at, (Point{11, 21}));
  EXPECT_EQ(click.count, 2);
  const auto& drag = std::get<DragAction>(scenario.steps[3].action);
  EXPECT_EQ(drag.to, (Point{3, 4}));
  const auto& scroll = std::get<ScrollAction>(scenario.steps[4].action);
  EXPECT_EQ(scroll.deltaY, -40);
  EXPECT_EQ(scroll.flags, modifier::option | modifier::command);
  const auto& key = std::get<KeyAction>(scenario.steps[5].action);
  EXPECT_EQ(key.keyCode, 21);
  EXPECT_EQ(key.flags, modifier::command | modifier::shift);
  EXPECT_EQ(std::get<GrantAction>(scenario.steps[6].action).permission,
            Permission::screenRecording);
  EXPECT_THAT(std::get<MenuAction>(scenario.steps[7].action).titles,
              ElementsAre("Notes", "Open Notes Folder"));
  EXPECT_EQ(std::get<SnapshotAction>(scenario.steps[8].action).name, "after-paste.1");
}

TEST(ScenarioReading, AlertAnswersAndReduceMotionAreRead) {
  const auto reading = readScenario(
      "answer \"Move to Applications\"\nreduce-motion on\n"
      "reduce-motion off\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const auto& steps = reading.scenario->steps;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(std::get<AnswerAction>(steps[0].action).button, "Move to Applications");
  EXPECT_TRUE(std::get<ReduceMotionAction>(steps[1].action).on);
  EXPECT_FALSE(std::get<ReduceMotionAction>(steps[2].action).on);
}

TEST(ScenarioReading, AFolderPanelIsAnsweredWithAFolderOfTheHomeOrCancelled) {
  struct Row {
    const char* line;
    std::optional<std::string> inHome;
  };
  const Row rows[] = {
      {"choose-folder \"~/Pictures/Shots\"", "Pictures/Shots"},
      {"choose-folder ~/Pictures/", "Pictures"},
      {"choose-folder \"~/My Captures\"", "My Captures"},
      {"choose-folder ~", ""},
      {"choose-folder ~/..x/y", "..x/y"},
      {"choose-folder cancel", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto reading = readScenario(row.line);
    ASSERT_THAT(reading.errors, IsEmpty()) << row.line;
    EXPECT_EQ(std::get<ChooseFolderAction>(reading.scenario->steps.at(0).action).inHome, row.inHome)
        << row.line;
  }
  const std::pair<const char*, const char*> mistakes[] = {
      {"choose-folder", "expected \"choose-folder \"~/FOLDER\"|cancel\""},
      {"choose-folder /etc",
       "the folder \"/etc\" is not written from the home, as in \"~/Pictures\", nor is it cancel"},
      {"choose-folder ~other/x",
       "the folder \"~other/x\" is not written from the home, as in \"~/Pictures\", nor is it "
       "cancel"},
      {"choose-folder ~/../../etc",
       "the folder \"~/../../etc\" goes up with \"..\", which could lead out of the home"},
      {"choose-folder ~/a/..",
       "the folder \"~/a/..\" goes up with \"..\", which could lead out of the home"},
  };
  for (const auto& [line, message] : mistakes)
    EXPECT_EQ(readScenario(line).errors, (std::vector<ScenarioError>{{1, message}})) << line;
}

TEST(ScenarioReading, TheAppearanceIsLightOrDark) {
  const auto reading = readScenario("appearance dark\nappearance light\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const auto& steps = reading.scenario->steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(std::get<AppearanceAction>(steps[0].action).dark);
  EXPECT_FALSE(std::get<AppearanceAction>(steps[1].action).dark);
}

TEST(ScenarioReading, OpenMenuLeavesTheMenuAndItsSubmenusOpen) {
  const auto reading = readScenario("open-menu\nopen-menu \"Notes\"\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const auto& plain = std::get<MenuAction>(reading.scenario->steps[0].action);
  EXPECT_TRUE(plain.staysOpen);
  EXPECT_THAT(plain.titles, IsEmpty());
  const auto& notes = std::get<MenuAction>(reading.scenario->steps[1].action);
  EXPECT_TRUE(notes.staysOpen);
  EXPECT_THAT(notes.titles, ElementsAre("Notes"));
  EXPECT_EQ(readScenario("open-menu \"\"\n").errors,
            (std::vector<ScenarioError>{{1, "a menu title is empty"}}));
}

TEST(ScenarioReading, EveryMistakeIsReportedWithItsLine) {
  struct Row {
    std::string text;
    std::vector<ScenarioError> errors;
  };
  const Row rows[] = {
      {"jump 1 2", {{1, "unknown action \"jump\""}}},
      {"move 1", {{1, "expected \"move X Y\""}}},
      {"move 1 2 3", {{1, "expected \"move X Y\""}}},
      {"click 1 x", {{1, "\"x\" is not a number"}}},
      {"click 1 nan", {{1, "\"nan\" is not a number"}}},
      {"drag 1 2 3 4 5", {{1, "expected \"drag X Y to X Y\""}}},
      {"scroll 0 10 hyper", {{1, "unknown modifier \"hyper\""}}},
      {"key cmd+f13", {{1, "unknown key \"f13\""}}},
      {"key super+4", {{1, "unknown modifier \"super\""}}},
      {"key", {{1, "expected \"key [MODIFIER+]KEY, as in key cmd+shift+4\""}}},
      {"grant camera", {{1, "unknown permission \"camera\" (accessibility or screen-recording)"}}},
      {"menu", {{1, "expected \"menu \"TITLE\" [\"SUBMENU ITEM\"]\""}}},
      {"menu \"Settings…", {{1, "the quote opened here is not closed"}}},
      {"menu \"\"", {{1, "a menu title is empty"}}},
      {"snapshot ../escape",
       {{1,
         "snapshot name \"../escape\" may hold only letters, digits, - _ and . and not start "
         "with ."}}},
      {"snapshot a\nsnapshot a", {{2, "snapshot \"a\" is already taken on line 1"}}},
      {"wait -1", {{1, "a wait cannot be negative"}}},
      {"wait", {{1, "expected \"wait SECONDS\""}}},
      {"at 2", {{1, "expected \"at SECONDS ACTION\""}}},
      {"at -1 click 1 2", {{1, "a time cannot be negative"}}},
      {"at 2 click 1 2\nat 1 click 1 2",
       {{2, "at 1 lies before 2, which the lines above already reach"}}},
      {"wait 3\nat 2.5 click 1 2",
       {{2, "at 2.5 lies before 3, which the lines above already reach"}}},
      {"at 1 wait 2", {{1, "expected \"wait SECONDS\""}}},
      {"shake 1", {{1, "expected \"shake X Y\""}}},
      {"answer", {{1, "expected \"answer \"BUTTON\"\""}}},
      {"answer \"\"", {{1, "a button title is empty"}}},
      {"reduce-motion maybe", {{1, "reduce-motion is on or off, not \"maybe\""}}},
      {"reduce-motion", {{1, "expected \"reduce-motion on|off\""}}},
      {"appearance dim", {{1, "appearance is light or dark, not \"dim\""}}},
      {"appearance", {{1, "expected \"appearance light|dark\""}}},
      {"click 1 2\nstart-from-downloads",
       {{2, "start-from-downloads comes at 0, before every line but answers"}}},
      // A run ends within a day of virtual time, so a slip of the finger cannot run for ever.
      {"at 1e29 click 1 2",
       {{1, "at 1e+29 ends past 86400 seconds (a day), the longest a scenario may run"}}},
      {"wait 1e308",
       {{1, "wait 1e+308 ends past 86400 seconds (a day), the longest a scenario may run"}}},
      {"wait 86000\nwait 401",
       {{2, "wait 401 ends past 86400 seconds (a day), the longest a scenario may run"}}},
      {"at 86400 shake 1 2",
       {{1, "the shake ends past 86400 seconds (a day), the longest a scenario may run"}}},
      // Every line is read, so all mistakes show at once.
      {"move 1 2\nfly\n\n# fine\nclick a b\nkey cmd+4",
       {{2, "unknown action \"fly\""}, {5, "\"a\" is not a number"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto reading = readScenario(row.text);
    EXPECT_FALSE(reading.scenario.has_value());
    EXPECT_EQ(reading.errors, row.errors);
  }
}

// A shake is one gesture of its own length: the next line comes when it is over.
TEST(ScenarioReading, AShakeSwingsAroundItsPointAndTakesItsTime) {
  const auto reading = readScenario("at 1 shake 600 500\nclick 1 2\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const Scenario& scenario = *reading.scenario;
  ASSERT_EQ(scenario.steps.size(), 2u);
  EXPECT_EQ(std::get<ShakeAction>(scenario.steps[0].action).around, (Point{600, 500}));
  EXPECT_EQ(scenario.steps[1].atSeconds, 1 + ShakeAction::kSeconds);

  double left = 1e9, right = -1e9;
  for (int i = 0; i < ShakeAction::kSamples; ++i) {
    const Point p = ShakeAction::sample({600, 500}, i);
    EXPECT_EQ(p.y, 500);
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  EXPECT_EQ(left, 600 - ShakeAction::kSwing / 2);
  EXPECT_EQ(right, 600 + ShakeAction::kSwing / 2);
}

TEST(ScenarioReading, ModifiersArePressedAndReleasedOnTheirOwn) {
  const auto reading = readScenario("press alt\nrelease alt\npress cmd shift\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  const auto& steps = reading.scenario->steps;
  ASSERT_EQ(steps.size(), 3u);
  const auto& press = std::get<ModifierAction>(steps[0].action);
  EXPECT_EQ(press.flags, modifier::option);
  EXPECT_TRUE(press.pressed);
  const auto& release = std::get<ModifierAction>(steps[1].action);
  EXPECT_EQ(release.flags, modifier::option);
  EXPECT_FALSE(release.pressed);
  const auto& both = std::get<ModifierAction>(steps[2].action);
  EXPECT_EQ(both.flags, modifier::command | modifier::shift);
  EXPECT_EQ(both.spelled, "cmd shift");

  struct Row {
    std::string text;
    std::string message;
  };
  const Row rows[] = {
      {"press", "expected \"press MODIFIER..., as in press alt\""},
      {"release", "expected \"release MODIFIER..., as in release alt\""},
      {"press a", "unknown modifier \"a\""},
      {"release alt+a", "unknown modifier \"alt+a\""},
  };
  for (const Row& row : rows)
    EXPECT_THAT(readScenario(row.text).errors, ElementsAre(ScenarioError{1, row.message}))
        << row.text;
}

// Inside quotes \n is a Return and \" a quote; any other backslash is typed as it is.
TEST(ScenarioReading, TypedTextKeepsItsEscapes) {
  struct Row {
    std::string line;
    std::string typed;
  };
  const Row rows[] = {
      {R"(type "plain words")", "plain words"},
      {R"(type "# Title\n- item")", "# Title\n- item"},
      {R"(type "say \"hi\"")", "say \"hi\""},
      {R"(type "C:\path")", "C:\\path"},
  };
  for (const Row& row : rows) {
    const auto reading = readScenario(row.line);
    ASSERT_THAT(reading.errors, IsEmpty()) << row.line;
    EXPECT_EQ(std::get<TypeAction>(reading.scenario->steps.at(0).action).text, row.typed)
        << row.line;
  }
  const Row mistakes[] = {
      {"type", "expected \"type \"TEXT\", with \\n for Return and \\\" for a quote\""},
      {R"(type "")", "there is nothing to type"},
      {R"(type "open)", "the quote opened here is not closed"},
      {R"(type "a\")", "the quote opened here is not closed"},
      {R"(type "a" "b")", "expected \"type \"TEXT\", with \\n for Return and \\\" for a quote\""},
  };
  for (const Row& row : mistakes)
    EXPECT_THAT(readScenario(row.line).errors, ElementsAre(ScenarioError{1, row.typed}))
        << row.line;
}

// The README's table of scenario lines names the kinds the reader knows, in the order of the
// help, so a kind added to the language and left out of the README (or the other way) fails
// here: each row's first cell holds one or more forms in backticks, each starting with its name.
TEST(ScenarioLanguage, TheReadmeListsEveryKindOfLineInTheOrderOfTheHelp) {
  std::ifstream readme(MOXEL_README);
  ASSERT_TRUE(readme) << MOXEL_README;
  std::vector<std::string> listed;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "| line | action |") {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (!line.starts_with("|")) break;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      const std::string form = cell.substr(open + 1, close - open - 1);
      const std::string name = form.substr(0, form.find(' '));
      if (listed.empty() || listed.back() != name) listed.push_back(name);
      open = close == std::string::npos ? close : cell.find('`', close + 1);
    }
  }
  std::vector<std::string> kinds;
  for (const LineKind& kind : lineKinds()) kinds.emplace_back(kind.name);
  EXPECT_EQ(listed, kinds);
}

// A second row of one name would never be read, and the help shows each form as the line
// starts.
TEST(ScenarioLanguage, EveryKindHasANameOfItsOwnThatItsFormStartsWith) {
  std::set<std::string_view> names;
  for (const LineKind& kind : lineKinds()) {
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    EXPECT_TRUE(kind.form.starts_with(std::string(kind.name) + " ") || kind.form == kind.name)
        << kind.form;
  }
}

TEST(ScenarioReading, TheBuiltInScenarioReadsCleanly) {
  const auto reading = readScenario(defaultScenario());
  EXPECT_THAT(reading.errors, IsEmpty());
  ASSERT_TRUE(reading.scenario.has_value());
  EXPECT_GT(reading.scenario->steps.size(), 5u);
}

// A folder of its own for each run, removed afterwards.
class ScenarioPlayerTest : public ::testing::Test {
 protected:
  ScenarioPlayerTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "moxel-scenario-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~ScenarioPlayerTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  int play(std::string_view text, std::uint64_t* piecesRun = nullptr,
           std::filesystem::path home = {}) {
    const auto reading = readScenario(text);
    EXPECT_THAT(reading.errors, IsEmpty());
    PlayOptions options{.outputFolder = folder_ / "run",
                        .homeFolder = std::move(home),
                        .resourcesFolder = {},
                        .piecesRun = piecesRun};
    return playScenario(*reading.scenario, options, transcript, errors);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(transcript.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  std::filesystem::path folder_;
  std::ostringstream transcript;
  std::ostringstream errors;
};

TEST_F(ScenarioPlayerTest, ATinyScenarioLaunchesWaitsForAccessibilityAndLeavesItsFiles) {
  ASSERT_FALSE(folder_.empty());
  EXPECT_EQ(play("at 0.5 grant accessibility\n"
                 "wait 1\n"
                 "menu \"Settings…\"\n"
                 "snapshot screen\n"),
            0);
  const std::string text = transcript.str();
  EXPECT_THAT(text, HasSubstr("[    0.000] [MoxelCursor] ready — accessibility=false"));
  EXPECT_THAT(text, HasSubstr("[    1.000] [MoxelCursor] accessibility allowed"));
  EXPECT_THAT(text, HasSubstr("[    1.000] [MoxelCursor] capability on: moxel.screenshots"));
  EXPECT_THAT(text, HasSubstr("[    1.500] settings shown"));
  EXPECT_THAT(text, Not(HasSubstr("is not available yet")));
  EXPECT_THAT(text, HasSubstr("[    1.000] [MoxelCursor] capability on: moxel.notes"));
  EXPECT_THAT(text, HasSubstr("[    1.000] [MoxelCursor] capability on: moxel.screen-recording"));
  EXPECT_EQ(lines().back(), "[    2.500] output folder: " + (folder_ / "run").string());

  const auto png = folder_ / "run" / "screen.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  std::ifstream file(png, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto decoded = sim::SimImageCodec().decode(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->image.width(), 2880);
  EXPECT_EQ(decoded->pointWidth, 1440);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "run" / "home" / "Library"));
  // The snapshot was written beside its name and renamed into place: nothing else is left.
  EXPECT_EQ(namesIn(folder_ / "run"), (std::set<std::string>{"home", "screen.png"}));
}

// Every kind of line a scenario may hold is played, at the time the lines above it reach.
TEST_F(ScenarioPlayerTest, EveryActionIsPlayedAtItsTime) {
  EXPECT_EQ(play("at 0.25 grant accessibility\n"
                 "wait 1\n"
                 "grant screen-recording\n"
                 "move 300 200\n"
                 "wait 0.5\n"
                 "click 250 240\n"
                 "double-click 720 240\n"
                 "drag 1000 100 to 1100 200\n"
                 "scroll 0 -40 alt\n"
                 "at 2 key cmd+a\n"
                 "menu \"Welcome Guide…\"\n"
                 "snapshot after\n"),
            0);
  const std::string text = transcript.str();
  for (const char* step :
       {"[    0.250] > grant Accessibility in System Settings  (line 1)",
        "[    1.250] > grant Screen recording in System Settings  (line 3)",
        "[    1.250] > move to (300, 200)  (line 4)", "[    1.750] > click at (250, 240)  (line 6)",
        "[    1.750] > double-click at (720, 240)  (line 7)",
        "[    1.750] > drag from (1000, 100) to (1100, 200)  (line 8)",
        "[    1.750] > scroll by (0, -40) holding alt  (line 9)",
        "[    2.000] > key cmd+a  (line 10)",
        "[    2.000] > choose \"Welcome Guide…\" in the status menu  (line 11)",
        "[    2.000] welcome guide shown", "[    2.000] > snapshot after  (line 12)",
        "[    3.000] > quit at the end of the scenario"}) {
    EXPECT_THAT(text, HasSubstr(step));
  }
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "after.png"));
}

TEST_F(ScenarioPlayerTest, AMenuLeftOpenIsSnapshottedAndClosesWithTheNextStep) {
  EXPECT_EQ(play("open-menu\n"
                 "snapshot menu\n"
                 "move 700 500\n"
                 "open-menu \"Settings…\"\n"),
            1);
  const std::string text = transcript.str();
  const std::size_t opened = text.find("> open the status menu  (line 1)");
  const std::size_t shot = text.find("snapshot written: ", opened);
  const std::size_t closed = text.find("status menu closed", shot);
  const std::size_t moved = text.find("> move to (700, 500)", shot);
  ASSERT_NE(opened, std::string::npos);
  ASSERT_NE(shot, std::string::npos);
  ASSERT_NE(closed, std::string::npos);
  EXPECT_LT(moved, closed);
  EXPECT_THAT(text, HasSubstr("line 4: the item has no submenu"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "menu.png"));
}

TEST_F(ScenarioPlayerTest, AStepThatCannotBePlayedIsReportedAndFailsTheRun) {
  EXPECT_EQ(play("menu \"Restore Last Screenshot\"\n"
                 "menu \"Nothing held\"\n"),
            1);
  EXPECT_THAT(transcript.str(), HasSubstr("line 1: the menu has no such item"));
  EXPECT_THAT(transcript.str(), HasSubstr("line 2: the item is disabled"));
}

TEST_F(ScenarioPlayerTest, StepsAfterQuittingAreNotPlayed) {
  EXPECT_EQ(play("menu \"Quit Moxel Dazuvu\"\n"
                 "at 1 menu \"Settings…\"\n"),
            0);
  EXPECT_THAT(transcript.str(), HasSubstr("application terminated"));
  EXPECT_THAT(transcript.str(),
              HasSubstr("the application has quit; line 2 and later are not played"));
  EXPECT_THAT(transcript.str(), Not(HasSubstr("settings shown")));
}

// Holding ⌥ on the empty desktop shows the summon pill; holding it over the editor's text does
// not; a click on the pill is taken for a note and reaches no application.
TEST_F(ScenarioPlayerTest, HoldingOptionOnEmptySpaceShowsTheSummonPill) {
  EXPECT_EQ(play("at 0.5 grant accessibility\n"
                 "wait 1\n"
                 "move 250 240\n"
                 "press alt\n"
                 "wait 0.6\n"
                 "release alt\n"
                 "wait 0.5\n"
                 "move 1300 850\n"
                 "press alt\n"
                 "wait 0.6\n"
                 "click 1300 850\n"
                 "wait 0.2\n"
                 "release alt\n"),
            0);
  const std::string text = transcript.str();
  ASSERT_TRUE(appearInOrder(text, {
                                      "> press and hold alt  (line 4)",
                                      "> release alt  (line 6)",
                                      "> press and hold alt  (line 9)",
                                      "notes: summon pill shown under the pointer at (1300, 850)",
                                      "> click at (1300, 850)  (line 11)",
                                      "[MoxelCursor] note from desktop: Desktop",
                                      "notes: summon pill hidden",
                                  }));
  EXPECT_EQ(text.find("notes: summon pill shown"), text.rfind("notes: summon pill shown"));
  const auto log = folder_ / "run" / "home" / "Library" / "Logs" / "Moxel Dazuvu Notes.log";
  std::ifstream file(log);
  const std::string logged((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  EXPECT_THAT(logged, HasSubstr(" spot empty=false role=AXTextArea"));
  EXPECT_THAT(logged, HasSubstr(" click on pill → new note\n"));
}

// Holding ⌥ while the status menu is open turns each note item into its delete alternate: with
// alt pressed, the menu step chooses "Delete “Plans”" and the note goes to the Trash.
TEST_F(ScenarioPlayerTest, PressingAltBeforeTheMenuChoosesTheAlternate) {
  ASSERT_FALSE(folder_.empty());
  const auto notes = folder_ / "home" / "Documents" / "Moxel Notes";
  std::filesystem::create_directories(notes);
  std::ofstream(notes / "Plans.md") << "Plans\nmilk\n";
  const auto reading = readScenario(
      "at 0.5 grant accessibility\n"
      "wait 1\n"
      "move 250 240\n"
      "open-menu \"Recent Notes\"\n"
      "press alt\n"
      "open-menu \"Recent Notes\"\n"
      "menu \"Recent Notes\" \"Delete \u201cPlans\u201d\"\n"
      "release alt\n"
      "wait 0.5\n");
  ASSERT_THAT(reading.errors, IsEmpty());
  PlayOptions options{
      .outputFolder = folder_ / "run", .homeFolder = folder_ / "home", .resourcesFolder = {}};
  EXPECT_EQ(playScenario(*reading.scenario, options, transcript, errors), 0) << transcript.str();
  const std::string text = transcript.str();
  EXPECT_THAT(text, HasSubstr("chose \"Delete \u201cPlans\u201d\""));
  const auto run = folder_ / "run" / "home" / "Documents" / "Moxel Notes";
  EXPECT_FALSE(std::filesystem::exists(run / "Plans.md"));
  // The home given is never changed.
  EXPECT_TRUE(std::filesystem::exists(notes / "Plans.md"));
}

// A long note is told by how many lines it holds, its first lines and, after an edit, the line
// the edit changed, never whole: the transcript of a keystroke does not grow with the note. A
// short one is told whole, line by line.
TEST_F(ScenarioPlayerTest, ALongNoteIsToldByItsFirstLinesAndTheLinesAnEditChanged) {
  const auto notes = folder_ / "home" / "Documents" / "Moxel Notes";
  std::filesystem::create_directories(notes);
  std::string text = "Long note";
  for (int i = 1; i <= 200; ++i) text += "\nline " + std::to_string(i);
  std::ofstream(notes / "Long note.md") << text;
  std::ofstream(notes / "Short.md") << "Short\nmilk";
  ASSERT_EQ(play("at 0.5 grant accessibility\n"
                 "wait 1\n"
                 "key escape\n"
                 "menu \"Recent Notes\" \"Long note\"\n"
                 "wait 0.5\n"
                 // Inside the note's text, where it opens on the default desktop.
                 "click 700 450\n"
                 "type \"x\"\n"
                 "wait 0.5\n"
                 "menu \"Recent Notes\" \"Short\"\n"
                 "wait 0.5\n",
                 nullptr, folder_ / "home"),
            0)
      << transcript.str();
  const std::string told = transcript.str();
  ASSERT_TRUE(appearInOrder(told,
                            {
                                "notes: a note window shows 201 lines (the first 8 told)\n",
                                "  chip \"Desktop\"\n",
                                "  | Long note\n",
                                "  | line 7\n",
                                "  label \"Created just now\"\n",
                                "> type \"x\"",
                                "notes: a note window shows 201 lines (the first 8 told, and "
                                "line ",
                                ", which changed)\n",
                                "notes: a note window shows\n",
                                "  | Short\n",
                                "  | milk\n",
                            }))
      << told;
  EXPECT_THAT(told, Not(HasSubstr("| line 8\n")));
  EXPECT_THAT(told, Not(HasSubstr("line 200")));
}

// The captures folder picked through the folder panel, and the login item switched on, are
// what a second run on that home finds: the settings keep the one, the simulated system the
// other. A folder the application refuses is told with its reason and changes nothing.
TEST_F(ScenarioPlayerTest, TheCapturesFolderPickedInThePanelIsFoundOnTheNextRun) {
  // Where the settings card shows "Change…" of the captures folder and the login switch.
  const std::string change = "click 808 700\n", login = "click 893 757\n";
  ASSERT_EQ(play("at 0.5 grant accessibility\n"
                 "wait 1\n"
                 "menu \"Settings…\"\n"
                 "wait 0.5\n"
                 "choose-folder \"~/Library/Application Support/Moxel Dazuvu/Captures\"\n" +
                 change +
                 "wait 0.3\n"
                 "choose-folder cancel\n" +
                 change +
                 "wait 0.3\n"
                 "choose-folder \"~/Pictures/Shots\"\n" +
                 change + "wait 0.3\n" + login + "wait 0.3\n"),
            0)
      << transcript.str();
  ASSERT_TRUE(appearInOrder(
      transcript.str(),
      {
          "settings shown: captures folder ~/Desktop, launch at login off",
          "> pick \"~/Library/Application Support/Moxel Dazuvu/Captures\" in the next folder panel",
          "folder panel \"Use for captures\" opened at ~/Desktop: picked ~/Library/Application "
          "Support/Moxel Dazuvu/Captures",
          "[MoxelCursor] captures folder: cannot keep captures in ",
          "it is the screenshot tool's private folder",
          "> cancel the next folder panel",
          "folder panel \"Use for captures\" opened at ~/Desktop: cancelled",
          "folder panel \"Use for captures\" opened at ~/Desktop: picked ~/Pictures/Shots",
      }))
      << transcript.str();

  const std::filesystem::path home = folder_ / "first";
  std::filesystem::rename(folder_ / "run", home);
  transcript.str("");
  EXPECT_EQ(
      play("at 0.5 grant accessibility\nwait 1\nmenu \"Settings…\"\n", nullptr, home / "home"), 0);
  EXPECT_THAT(transcript.str(),
              HasSubstr("settings shown: captures folder ~/Pictures/Shots, launch at login on"))
      << transcript.str();
  // An answer no panel takes is told with its line.
  transcript.str("");
  std::filesystem::remove_all(folder_ / "run");
  EXPECT_EQ(play("choose-folder cancel\nwait 1\n"), 1);
  EXPECT_THAT(transcript.str(), HasSubstr("line 1: no folder panel opened to take this answer"));
}

// A downloaded copy moves itself into the sandbox's Applications folder and relaunches from
// there; the rest of the launch never happens.
TEST_F(ScenarioPlayerTest, ADownloadedCopyMovesItselfIntoApplications) {
  EXPECT_EQ(play("answer \"Move to Applications\"\n"
                 "start-from-downloads\n"
                 "at 1 menu \"Settings…\"\n"),
            0);
  const std::string text = transcript.str();
  ASSERT_TRUE(appearInOrder(
      text, {
                "> answer the next alert with \"Move to Applications\"  (line 1)",
                "> start the application from a quarantined copy in ~/Downloads  (line 2)",
                "alert \"Move Moxel Dazuvu to Applications?\": pressed \"Move to Applications\"",
                "move to Applications: copy ",
                "move to Applications: run [\"/usr/bin/codesign\"",
                "move to Applications: run [\"/usr/bin/xattr\", \"-dr\", \"com.apple.quarantine\"",
                "move to Applications: install as /Applications/Moxel Dazuvu.app",
                "move to Applications: trash ",
                "move to Applications: relaunch [\"/bin/sh\", \"-c\", \"sleep 0.6; /usr/bin/open "
                "\\\"$0\\\"\", \"/Applications/Moxel Dazuvu.app\"]",
                "move to Applications: exit 0",
                "the application has quit; line 3 and later are not played",
            }));
  EXPECT_THAT(text, Not(HasSubstr("status item added")));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run" / "system" / "Applications" /
                                      "Moxel Dazuvu.app" / "Contents" / "Info.plist"));
  EXPECT_FALSE(
      std::filesystem::exists(folder_ / "run" / "home" / "Downloads" / "Moxel Dazuvu.app"));
}

// An answer no alert takes, a button the alert lacks and a point off every display are each
// told with the line that asked for them, and fail the run; the rest is played.
TEST_F(ScenarioPlayerTest, AnswersAndPointsThatCannotBePlayedAreToldWithTheirLines) {
  struct Row {
    const char* name;
    const char* scenario;
    std::vector<std::string> told;
  };
  const Row rows[] = {
      {"a button the alert lacks",
       "answer \"Later\"\nstart-from-downloads\n",
       {"line 1: the alert has no button \"Later\" (its buttons: \"",
        "); it took its default button"}},
      {"an answer no alert takes",
       "answer \"Quit\"\nwait 1\n",
       {"line 1: no alert showed to take this answer"}},
      {"points off the display",
       "move 2000 300\nclick -5 10\ndrag 100 100 to 100 5000\nshake 720 -40\nmove 1439 899\n",
       {"line 1: (2000, 300) lies outside every display (they span (0, 0) to (1440, 900)); the "
        "step is not played",
        "line 2: (-5, 10) lies outside every display", "line 3: (100, 5000) lies outside",
        "line 4: (720, -40) lies outside"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    transcript.str("");
    std::filesystem::remove_all(folder_ / "run");
    EXPECT_EQ(play(row.scenario), 1);
    for (const std::string& told : row.told) EXPECT_THAT(transcript.str(), HasSubstr(told));
  }
  // The point on the display's last row and column is on it.
  EXPECT_THAT(transcript.str(), HasSubstr("> move to (1439, 899)  (line 5)"));
  EXPECT_THAT(transcript.str(), Not(HasSubstr("line 5: ")));
}

// A day with nothing to do goes by in a few steps of the desktop, not one per timer tick, and
// the transcript still ends at the day's end.
TEST_F(ScenarioPlayerTest, IdleTimeGoesByInFewSteps) {
  std::uint64_t pieces = 0;
  EXPECT_EQ(play("at 1 grant accessibility\n"
                 "wait 86398\n",
                 &pieces),
            0);
  // Up to the grant the application polls for it every second; a day of its 120 Hz companion
  // and 33 Hz screenshot poll alone would be over 13 million.
  EXPECT_LT(pieces, 2000u) << pieces;
  EXPECT_THAT(lines().back(), testing::StartsWith("[86400.000] output folder: "));
}

// Escape sequences in a scenario's text and control characters in a file name reach the
// transcript escaped, each on its own line.
TEST_F(ScenarioPlayerTest, TheTranscriptShowsHostileTextEscaped) {
  const auto home = folder_ / "home";
  std::filesystem::create_directories(home / "Documents");
  std::ofstream(home / "Documents" / "tab\there\nnext.txt") << "x";
  EXPECT_EQ(play("menu \"\x1b]0;owned\x07\xC2\x9B"
                 "31m\"\n",
                 nullptr, home),
            1);
  const std::string text = transcript.str();
  EXPECT_THAT(text, HasSubstr("> choose \"\\x1B]0;owned\\x07\\u009B31m\" in the status menu  "
                              "(line 1)\n"));
  EXPECT_THAT(text, HasSubstr("] file left: home/Documents/tab\\there\\nnext.txt\n"));
  EXPECT_EQ(text.find_first_of("\x1b\x07\t"), std::string::npos);
  EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos);
}

}  // namespace
}  // namespace moxel::cli
