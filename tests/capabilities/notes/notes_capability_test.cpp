// The Notes capability as the host sees it: its manifest, word for word, and an instance that is
// made without touching the system.
#include "capabilities/notes/notes_capability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace moxel
