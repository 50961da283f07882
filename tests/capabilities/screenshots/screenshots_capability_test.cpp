// The Screenshots capability as the host sees it: its manifest, word for word, and an instance that
// is made without touching the system.
#include "capabilities/screenshots/screenshots_capability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ScreenshotsCapabilityTest = SimDesktopTest;

TEST_F(ScreenshotsCapabilityTest, ManifestIsTheOneTheHostAndTheSettingsShow) {
  ScreenshotsCapability capability(platform());
  const CapabilityManifest& manifest = capability.manifest();
  EXPECT_EQ(&manifest, &ScreenshotsCapability::staticManifest());
  EXPECT_EQ(manifest.id, "moxel.screenshots");
  EXPECT_EQ(manifest.name, "Screenshots");
  EXPECT_EQ(manifest.summary, "⌘⇧3, ⌘⇧4 or ⌘⇧5, and your cursor carries the shot.");
  EXPECT_EQ(manifest.version, "1.0");
  EXPECT_EQ(manifest.permissions, (std::set<Permission>{Permission::screenRecording}));
  EXPECT_EQ(manifest.shortcuts, (std::vector<std::string>{"⌘⇧3", "⌘⇧4", "⌘⇧5"}));
}

TEST_F(ScreenshotsCapabilityTest, ANewInstanceLeavesTheSystemAlone) {
  ScreenshotsCapability capability(platform());
  EXPECT_TRUE(sim().scheduler().pending().empty());
  EXPECT_TRUE(sim().systemLog().lines().empty());
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(sim().defaults().file()));
  EXPECT_TRUE(capability.menuItems().empty());
}

}  // namespace
}  // namespace moxel
