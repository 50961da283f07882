// The Notes capability as the host sees it: its manifest, word for word, and an instance that is
// made without touching the system.
#include "capabilities/notes/notes_capability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capabilities/screenshots/recording_host.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using NotesCapabilityTest = SimDesktopTest;

TEST_F(NotesCapabilityTest, ManifestIsTheOneTheHostAndTheSettingsShow) {
  NotesCapability capability(platform());
  const CapabilityManifest& manifest = capability.manifest();
  EXPECT_EQ(&manifest, &NotesCapability::staticManifest());
  EXPECT_EQ(manifest.id, "moxel.notes");
  EXPECT_EQ(manifest.name, "Notes");
  EXPECT_EQ(manifest.summary, "Hold ⌥ on empty space and click for a note.");
  EXPECT_EQ(manifest.version, "1.0");
  EXPECT_EQ(manifest.permissions, (std::set<Permission>{Permission::accessibility}));
  EXPECT_EQ(manifest.shortcuts, (std::vector<std::string>{"hold ⌥"}));
}

TEST_F(NotesCapabilityTest, ANewInstanceLeavesTheSystemAlone) {
  NotesCapability capability(platform());
  EXPECT_TRUE(sim().scheduler().pending().empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sim().defaults().file()));
  EXPECT_TRUE(capability.menuItems().empty());
}

// Active, the capability runs the ⌥ gesture with its taps; the pill stays away while the
// screen is busy; deactivated, nothing of it is left on the system.
TEST_F(NotesCapabilityTest, ActiveItRunsTheSummonGesture) {
  auto host = std::make_shared<test::RecordingHost>(platform().clock, "/captures");
  NotesCapability capability(platform());
  capability.activate(host);
  ASSERT_NE(capability.summoner(), nullptr);
  EXPECT_EQ(sim().desktop().eventTaps().taps().size(), 2u);

  sim().desktop().input().moveTo({700, 600});
  sim().desktop().input().flagsChanged(modifier::option);
  sim().scheduler().advance(0.5);
  EXPECT_TRUE(capability.summoner()->panel().model().visible);
  sim().desktop().input().flagsChanged(0);

  host->setCaptureUIVisible(true, "moxel.screenshots");
  sim().desktop().input().flagsChanged(modifier::option);
  sim().scheduler().advance(0.5);
  EXPECT_FALSE(capability.summoner()->panel().model().visible);
  sim().desktop().input().flagsChanged(0);
  sim().scheduler().advance(0.5);

  capability.deactivate();
  EXPECT_EQ(capability.summoner(), nullptr);
  EXPECT_TRUE(sim().desktop().eventTaps().taps().empty());
  sim().scheduler().advance(1);
  EXPECT_TRUE(sim().scheduler().pending().empty());
}

}  // namespace
}  // namespace moxel
