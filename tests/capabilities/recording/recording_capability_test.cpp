// The screen-recording capability as the host sees it: its manifest, word for word, and an instance
// that is made without touching the system.
#include "capabilities/recording/recording_capability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using RecordingCapabilityTest = SimDesktopTest;

TEST_F(RecordingCapabilityTest, ManifestIsTheOneTheHostAndTheSettingsShow) {
  RecordingCapability capability(platform());
  const CapabilityManifest& manifest = capability.manifest();
  EXPECT_EQ(&manifest, &RecordingCapability::staticManifest());
  EXPECT_EQ(manifest.id, "moxel.screen-recording");
  EXPECT_EQ(manifest.name, "Screen Recording");
  EXPECT_EQ(manifest.summary,
            "⌘⇧6 to record. ⌥ + scroll zooms, hold ⌥ to move the view, tap ⌥ twice for the whole "
            "screen, ⌘⇧7 / ⌘⇧8 to draw.");
  EXPECT_EQ(manifest.version, "1.0");
  EXPECT_EQ(manifest.permissions,
            (std::set<Permission>{Permission::accessibility, Permission::screenRecording}));
  EXPECT_EQ(manifest.shortcuts, (std::vector<std::string>{"⌘⇧6", "⌘⇧7", "⌘⇧8"}));
}

TEST_F(RecordingCapabilityTest, ANewInstanceLeavesTheSystemAlone) {
  RecordingCapability capability(platform());
  EXPECT_TRUE(sim().scheduler().pending().empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sim().defaults().file()));
  EXPECT_TRUE(capability.menuItems().empty());
}

}  // namespace
}  // namespace moxel
