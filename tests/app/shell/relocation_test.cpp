// The move into Applications played on the simulated desktop's sandbox: what the alerts asked,
// where the copies end up, the relaunch's argument vector and how the launch ends.
#include "app/shell/relocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;

class RelocationTest : public SimDesktopTest {
 protected:
  sim::SimInstallation& installation() { return sim().installation(); }
  std::string downloads() {
    return (sim().locations().homeFolder() / "Downloads" / "Moxel Dazuvu.app").string();
  }
  fs::path installed() { return installation().real("/Applications/Moxel Dazuvu.app"); }
  std::vector<std::string> alerts() {
    std::vector<std::string> out;
    for (const auto& shown : sim().alerts().shown()) out.push_back(shown.alert.message);
    return out;
  }
  Relocation relocation{platform()};
};

TEST_F(RelocationTest, ALocallyBuiltCopyLaunchesWithoutAnOffer) {
  EXPECT_FALSE(relocation.moveToApplicationsIfNeeded());
  EXPECT_TRUE(sim().alerts().shown().empty());
}

TEST_F(RelocationTest, AQuarantinedDownloadMovesRelaunchesAndLeavesTheProcess) {
  installation().launchFrom(downloads(), true);
  EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
  EXPECT_EQ(alerts(), (std::vector<std::string>{"Move Moxel Dazuvu to Applications?"}));
  EXPECT_TRUE(fs::exists(installed() / "Contents" / "Info.plist"));
  EXPECT_FALSE(installation().isQuarantined("/Applications/Moxel Dazuvu.app"));
  EXPECT_FALSE(fs::exists(downloads()));
  EXPECT_TRUE(fs::exists(sim().locations().homeFolder() / ".Trash" / "Moxel Dazuvu.app"));
  EXPECT_FALSE(fs::exists(installation().real("/Applications/.Moxel Dazuvu.app.incoming")));
  ASSERT_EQ(installation().started().size(), 1u);
  EXPECT_EQ(installation().started()[0],
            (std::vector<std::string>{"/bin/sh", "-c", "sleep 0.6; /usr/bin/open \"$0\"",
                                      "/Applications/Moxel Dazuvu.app"}));
  EXPECT_EQ(installation().exitStatus(), 0);
}

TEST_F(RelocationTest, AReplacedCopyGoesToTheHomesTrashUnderTheNameTheUserKnew) {
  const fs::path trash = sim().locations().homeFolder() / ".Trash";
  // Something of that name was deleted before.
  fs::create_directories(trash / "Moxel Dazuvu.app");
  installation().launchFrom("/Applications/Moxel Dazuvu.app", false);
  std::ofstream(installed() / "old") << "old";
  installation().launchFrom(downloads(), true);
  EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
  EXPECT_FALSE(fs::exists(installed() / "old"));
  EXPECT_TRUE(fs::exists(trash / "Moxel Dazuvu 2.app" / "old"));
  EXPECT_TRUE(fs::exists(trash / "Moxel Dazuvu 3.app" / "Contents"));
  std::vector<std::string> inTrash;
  for (const auto& item : fs::directory_iterator(trash))
    inTrash.push_back(item.path().filename().string());
  std::sort(inTrash.begin(), inTrash.end());
  EXPECT_EQ(inTrash, (std::vector<std::string>{"Moxel Dazuvu 2.app", "Moxel Dazuvu 3.app",
                                               "Moxel Dazuvu.app"}));
  EXPECT_FALSE(fs::exists(sim().locations().homeFolder() / ".local"));
  EXPECT_EQ(installation().exitStatus(), 0);
}

TEST_F(RelocationTest, QuitChangesNothingOnDisk) {
  installation().launchFrom(downloads(), true);
  sim().alerts().answer("Quit");
  EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
  EXPECT_TRUE(fs::exists(downloads()));
  EXPECT_FALSE(fs::exists(installed()));
  EXPECT_TRUE(installation().started().empty());
  EXPECT_FALSE(installation().exitStatus());
  sim().scheduler().advance(0.1);
  EXPECT_TRUE(sim().applicationShell().hasTerminated());
}

TEST(RelocationFailureTest, AFailedStepIsSaidAndTheInstalledCopyStays) {
  struct Case {
    const char* name;
    std::function<void(sim::SimInstallation&)> fault;
    const char* reason;
  };
  const Case cases[] = {
      {"copy", [](auto& i) { i.fail("copy"); }, "Operation not permitted"},
      {"xattr exits 1", [](auto& i) { i.setHelper("/usr/bin/xattr", 1); },
       "/usr/bin/xattr exited with status 1"},
      {"codesign missing", [](auto& i) { i.setHelper("/usr/bin/codesign", std::nullopt); },
       "could not start /usr/bin/codesign"},
      {"swap", [](auto& i) { i.fail("exchange"); }, "Operation not permitted"},
      {"swap fails half-way", [](auto& i) { i.fail("exchange half-way"); },
       "Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sim = sim::makePlatform();
    sim::SimInstallation& installation = sim->installation();
    const fs::path installed = installation.real("/Applications/Moxel Dazuvu.app");
    const std::string downloads =
        (sim->locations().homeFolder() / "Downloads" / "Moxel Dazuvu.app").string();
    // An older copy is in place; it must survive every failure.
    installation.launchFrom("/Applications/Moxel Dazuvu.app", false);
    std::ofstream(installed / "old") << "old";
    installation.launchFrom(downloads, true);
    c.fault(installation);
    Relocation relocation{sim->platform()};
    EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
    ASSERT_FALSE(sim->alerts().shown().empty());
    const auto& shown = sim->alerts().shown().back();
    EXPECT_EQ(shown.alert.message, "Couldn't move it");
    EXPECT_NE(shown.alert.informativeText.find(c.reason), std::string::npos)
        << shown.alert.informativeText;
    EXPECT_TRUE(fs::exists(installed / "old"));
    EXPECT_TRUE(fs::exists(downloads));
    // Nothing of the attempt is left beside the copy in place, under any name.
    std::vector<std::string> applications;
    for (const auto& item : fs::directory_iterator(installed.parent_path()))
      applications.push_back(item.path().filename().string());
    EXPECT_EQ(applications, (std::vector<std::string>{"Moxel Dazuvu.app"}));
    EXPECT_TRUE(installation.started().empty());
    EXPECT_FALSE(installation.exitStatus());
  }
}

TEST_F(RelocationTest, AnUnverifiedCopyKeepsItsQuarantineForTheSystemToAssess) {
  installation().launchFrom(downloads(), true);
  installation().setHelper("/usr/bin/codesign", 1);
  EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
  EXPECT_TRUE(fs::exists(installed()));
  EXPECT_TRUE(installation().isQuarantined("/Applications/Moxel Dazuvu.app"));
  EXPECT_EQ(installation().helpersRun().size(), 1u);
  EXPECT_EQ(installation().exitStatus(), 0);
}

TEST_F(RelocationTest, ACopyTranslocatedFromApplicationsNeverTrashesTheFreshInstall) {
  installation().launchFrom("/Applications/Moxel Dazuvu.app", true);
  installation().launchTranslocated("/Applications/Moxel Dazuvu.app");
  EXPECT_TRUE(relocation.moveToApplicationsIfNeeded());
  EXPECT_TRUE(fs::exists(installed() / "Contents"));
  EXPECT_EQ(installation().exitStatus(), 0);
}

}  // namespace
}  // namespace moxel
