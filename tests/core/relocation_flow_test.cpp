// The move into Applications, driven through its steps by a table of answers over a small
// in-memory disk: which alerts show, what is left where, the relaunch's argument vector and
// how the process ends.
#include "core/relocation_flow.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace moxel {
namespace {

TEST(NeedsMoveTest, OffersTheMoveOnlyToDownloadedCopiesOutsideApplications) {
  struct Case {
    const char* path;
    const char* resolved;
    bool quarantined;
    bool expected;
  };
  const Case cases[] = {
      {"/Applications/Moxel Dazuvu.app", "/Applications/Moxel Dazuvu.app", true, false},
      {"/Applications/Tools/Moxel Dazuvu.app", "/Applications/Tools/Moxel Dazuvu.app", true, false},
      {"/Users/ann/Applications/Moxel Dazuvu.app", "/Users/ann/Applications/Moxel Dazuvu.app", true,
       false},
      {"/Users/ann/Applications/Sub/M.app", "/Users/ann/Applications/Sub/M.app", true, false},
      // A link outside that points into Applications counts as inside.
      {"/Users/ann/Desktop/M.app", "/Applications/Moxel Dazuvu.app", true, false},
      // Translocated copies of a bundle in Applications resolve outside it.
      {"/private/var/folders/x/AppTranslocation/1F/d/Moxel Dazuvu.app",
       "/private/var/folders/x/AppTranslocation/1F/d/Moxel Dazuvu.app", false, true},
      {"/ApplicationsOld/Moxel Dazuvu.app", "/ApplicationsOld/Moxel Dazuvu.app", true, true},
      {"/ApplicationsOld/Moxel Dazuvu.app", "/ApplicationsOld/Moxel Dazuvu.app", false, false},
      {"/Users/ann/Downloads/Moxel Dazuvu.app", "/Users/ann/Downloads/Moxel Dazuvu.app", true,
       true},
      // A locally built copy stays where it is.
      {"/Users/ann/src/build/Moxel Dazuvu.app", "/Users/ann/src/build/Moxel Dazuvu.app", false,
       false},
      {"/Users/annApplications/M.app", "/Users/annApplications/M.app", true, true},
      {"/Applications", "/Applications", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needsMove({c.path, c.resolved, "/Users/ann", c.quarantined}), c.expected)
        << c.path << " -> " << c.resolved;
  }
}

// What the platform does wrong in one run.
struct Faults {
  bool copy = false;
  std::optional<int> verifyStatus = 0;  // absent: codesign does not start
  std::optional<int> stripStatus = 0;   // absent: xattr does not start
  bool place = false;                   // the claim or the swap fails
  bool trash = false;                   // every trash fails
  bool relaunch = false;
};

struct Outcome {
  std::vector<std::string> alerts;
  std::map<std::string, std::string> disk;  // path → which copy lies there
  std::vector<std::vector<std::string>> helpers;
  std::vector<std::string> relaunch;
  RelocationStep::Kind end = RelocationStep::Kind::activate;
  int exitStatus = -1;
  std::string failure;
};

const std::string kDest = "/Applications/Moxel Dazuvu.app";
const std::string kIncoming = "/Applications/.Moxel Dazuvu.app.incoming";

Outcome play(const std::string& bundle, std::map<std::string, std::string> disk, int button,
             const Faults& faults, std::optional<std::string> original = std::nullopt) {
  using Kind = RelocationStep::Kind;
  Outcome run;
  run.disk = std::move(disk);
  RelocationFlow flow(bundle);
  int guard = 0;
  while (!flow.finished() && ++guard < 50) {
    const RelocationStep& step = flow.step();
    RelocationAnswer answer;
    const auto fail = [&](bool failing) {
      if (failing) answer.error = "the operation failed";
    };
    switch (step.kind) {
      case Kind::activate:
        break;
      case Kind::askToMove:
        run.alerts.push_back(step.message);
        EXPECT_EQ(step.buttons, (std::vector<std::string>{"Move to Applications", "Quit"}));
        answer.button = button;
        break;
      case Kind::removeIncoming:
        run.disk.erase(step.path);
        break;
      case Kind::copy:
        EXPECT_EQ(step.target, kIncoming);
        if (faults.copy || !run.disk.contains(step.path)) {
          fail(true);
          run.disk[step.target] = "half";
        } else {
          run.disk[step.target] = run.disk[step.path];
        }
        break;
      case Kind::runHelper: {
        run.helpers.push_back(step.arguments);
        const std::optional<int> status = step.arguments.front() == "/usr/bin/codesign"
                                              ? faults.verifyStatus
                                              : faults.stripStatus;
        if (!status) answer.error = "could not start " + step.arguments.front();
        answer.exitStatus = status.value_or(0);
        break;
      }
      case Kind::lookAt:
        answer.exists = run.disk.contains(step.path);
        break;
      case Kind::claim:
        fail(faults.place || run.disk.contains(step.target));
        if (!answer.error) {
          run.disk[step.target] = run.disk[step.path];
          run.disk.erase(step.path);
        }
        break;
      case Kind::exchange:
        fail(faults.place);
        if (!answer.error) std::swap(run.disk[step.path], run.disk[step.target]);
        break;
      case Kind::findOriginal:
        answer.original = original;
        break;
      case Kind::trash:
        fail(faults.trash);
        if (!answer.error && run.disk.contains(step.path)) {
          // The Trash numbers a name it holds already, before the extension.
          const std::size_t dot = step.target.rfind('.');
          const std::string stem = step.target.substr(0, dot);
          const std::string extension = dot == std::string::npos ? "" : step.target.substr(dot);
          std::string name = "Trash/" + step.target;
          for (int n = 2; run.disk.contains(name); ++n)
            name = "Trash/" + stem + " " + std::to_string(n) + extension;
          run.disk[name] = run.disk[step.path];
          run.disk.erase(step.path);
        }
        break;
      case Kind::relaunch:
        run.relaunch = step.arguments;
        fail(faults.relaunch);
        break;
      case Kind::showFailure:
        run.alerts.push_back(step.message);
        run.failure = step.text;
        break;
      case Kind::terminate:
      case Kind::exit:
        ADD_FAILURE() << "a final step was answered";
        break;
    }
    flow.answer(answer);
  }
  run.end = flow.step().kind;
  run.exitStatus = flow.step().exitStatus;
  return run;
}

TEST(RelocationFlowTest, MovesInstallsAndRelaunchesOrSaysWhyNot) {
  using Kind = RelocationStep::Kind;
  using Disk = std::map<std::string, std::string>;
  const std::string downloads = "/Users/ann/Downloads/Moxel Dazuvu.app";
  const std::vector<std::string> relaunch{"/bin/sh", "-c", "sleep 0.6; /usr/bin/open \"$0\"",
                                          kDest};
  const std::vector<std::string> move{"Move Moxel Dazuvu to Applications?"};
  const std::vector<std::string> failed{"Move Moxel Dazuvu to Applications?", "Couldn't move it"};
  struct Case {
    const char* name;
    int button;
    Faults faults;
    Disk disk;  // besides the download
    Disk left;
    std::vector<std::string> alerts;
    Kind end;
    int exitStatus;
    std::size_t helpers;
  };
  const Case cases[] = {
      {"quit", 1, {}, {}, {{downloads, "new-download"}}, move, Kind::terminate, 0, 0},
      {"quit keeps the old copy",
       1,
       {},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       move,
       Kind::terminate,
       0,
       0},
      {"fresh install",
       0,
       {},
       {},
       {{kDest, "new-download"}, {"Trash/Moxel Dazuvu.app", "new-download"}},
       move,
       Kind::exit,
       0,
       2},
      {"replaces an older copy",
       0,
       {},
       {{kDest, "old"}},
       {{kDest, "new-download"},
        {"Trash/Moxel Dazuvu.app", "old"},
        {"Trash/Moxel Dazuvu 2.app", "new-download"}},
       move,
       Kind::exit,
       0,
       2},
      {"copy fails",
       0,
       {.copy = true},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       failed,
       Kind::terminate,
       0,
       0},
      {"codesign does not start",
       0,
       {.verifyStatus = std::nullopt},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       failed,
       Kind::terminate,
       0,
       1},
      // An unverified copy keeps its quarantine mark for the system to assess.
      {"signature does not check out",
       0,
       {.verifyStatus = 1},
       {},
       {{kDest, "new-download"}, {"Trash/Moxel Dazuvu.app", "new-download"}},
       move,
       Kind::exit,
       0,
       1},
      {"xattr does not start",
       0,
       {.stripStatus = std::nullopt},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       failed,
       Kind::terminate,
       0,
       2},
      {"xattr exits non-zero",
       0,
       {.stripStatus = 1},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       failed,
       Kind::terminate,
       0,
       2},
      {"swap fails",
       0,
       {.place = true},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "old"}},
       failed,
       Kind::terminate,
       0,
       2},
      {"claim fails",
       0,
       {.place = true},
       {},
       {{downloads, "new-download"}},
       failed,
       Kind::terminate,
       0,
       2},
      // Trash failures after the copy is in place are logged; the new copy still starts.
      {"trash fails",
       0,
       {.trash = true},
       {{kDest, "old"}},
       {{downloads, "new-download"}, {kDest, "new-download"}, {kIncoming, "old"}},
       move,
       Kind::exit,
       0,
       2},
      {"relaunch does not start",
       0,
       {.relaunch = true},
       {},
       {{kDest, "new-download"}, {"Trash/Moxel Dazuvu.app", "new-download"}},
       move,
       Kind::exit,
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk = c.disk;
    disk[downloads] = "new-download";
    const Outcome run = play(downloads, disk, c.button, c.faults);
    EXPECT_EQ(run.disk, c.left);
    EXPECT_EQ(run.alerts, c.alerts);
    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.helpers.size(), c.helpers);
    EXPECT_EQ(run.relaunch, c.end == Kind::exit ? relaunch : std::vector<std::string>{});
    if (c.alerts == failed) {
      EXPECT_TRUE(run.failure.starts_with(
          "Drag Moxel Dazuvu into your Applications folder yourself, then open it from there.\n\n"))
          << run.failure;
    }
  }
}

TEST(RelocationFlowTest, HelpersAreCheckedInOrderOnTheIncomingCopy) {
  const Outcome run = play("/tmp/Moxel.app", {{"/tmp/Moxel.app", "built"}}, 0, {.stripStatus = 3});
  ASSERT_EQ(run.helpers.size(), 2u);
  EXPECT_EQ(run.helpers[0], (std::vector<std::string>{"/usr/bin/codesign", "--verify", "--deep",
                                                      "--strict", kIncoming}));
  EXPECT_EQ(run.helpers[1],
            (std::vector<std::string>{"/usr/bin/xattr", "-dr", "com.apple.quarantine", kIncoming}));
  EXPECT_NE(run.failure.find("/usr/bin/xattr exited with status 3"), std::string::npos);
}

TEST(RelocationFlowTest, TranslocatedCopiesTrashWhatTheUserStartedButNeverTheFreshInstall) {
  const std::string translocated = "/private/var/folders/q/AppTranslocation/AB/d/Moxel Dazuvu.app";
  const std::string downloads = "/Users/ann/Downloads/Moxel (2).app";
  struct Case {
    const char* name;
    std::optional<std::string> original;
    std::map<std::string, std::string> disk;
    std::map<std::string, std::string> left;
  };
  const Case cases[] = {
      {"started from Downloads",
       downloads,
       {{translocated, "mounted"}, {downloads, "mine"}},
       {{translocated, "mounted"}, {kDest, "mounted"}, {"Trash/Moxel (2).app", "mine"}}},
      // Without an answer from the lookup, the running bundle itself is what goes.
      {"lookup finds nothing",
       std::nullopt,
       {{translocated, "mounted"}},
       {{kDest, "mounted"}, {"Trash/Moxel Dazuvu.app", "mounted"}}},
      {"started from Applications itself",
       kDest,
       {{translocated, "mounted"}, {kDest, "installed"}},
       {{translocated, "mounted"}, {kDest, "mounted"}, {"Trash/Moxel Dazuvu.app", "installed"}}},
      {"started from Applications, written with a trailing slash",
       kDest + "/",
       {{translocated, "mounted"}},
       {{translocated, "mounted"}, {kDest, "mounted"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = play(translocated, c.disk, 0, {}, c.original);
    EXPECT_EQ(run.disk, c.left);
    EXPECT_EQ(run.end, RelocationStep::Kind::exit);
    EXPECT_EQ(run.exitStatus, 0);
  }
}

TEST(RelocationFlowTest, AHostileNameStaysOneArgumentAndNeverReachesTheScript) {
  const std::string hostile = "/Users/ann/Downloads/x\"; rm -rf ~; echo \"$0.app";
  const Outcome run = play(hostile, {{hostile, "odd"}}, 0, {});
  EXPECT_EQ(run.disk.at(kDest), "odd");
  ASSERT_EQ(run.relaunch.size(), 4u);
  EXPECT_EQ(run.relaunch[2], "sleep 0.6; /usr/bin/open \"$0\"");
  EXPECT_EQ(run.relaunch[3], kDest);
}

}  // namespace
}  // namespace moxel
