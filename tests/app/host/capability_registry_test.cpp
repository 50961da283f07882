// The capability registry: registry order, the stored list of switched-off capabilities, the
// permissions the application needs, and activation against the host.
#include "app/host/capability_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/host/app_delegate.h"
#include "app/test_capability.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using Journal = TestCapability::Journal;
using Ids = std::vector<std::string>;
using Request = sim::SimPermissionAuthority::Request;

sim::SimConfig registryDebugLogging() {
  sim::SimConfig config;
  config.environment = {{"MOXEL_DEBUG", "1"}};
  return config;
}

class CapabilityRegistryTest : public SimDesktopTest {
 protected:
  CapabilityRegistryTest() : SimDesktopTest(registryDebugLogging()) {}

  // Test capabilities with these ids, in this order.
  std::unique_ptr<CapabilityRegistry> makeRegistry(
      const std::vector<CapabilityManifest>& manifests) {
    CapabilityList all;
    for (const auto& manifest : manifests) {
      auto capability = std::make_shared<TestCapability>(manifest, journal);
      capabilities.push_back(capability);
      all.push_back(capability);
    }
    return makeRegistry(std::move(all));
  }
  std::unique_ptr<CapabilityRegistry> makeRegistry(CapabilityList all) {
    auto registry =
        std::make_unique<CapabilityRegistry>(std::move(all), platform().defaults, permissions, log);
    registry->setOnDeactivated([this](const std::string& id) { hooked.push_back(id); });
    return registry;
  }
  std::unique_ptr<CapabilityRegistry> makeABC() {
    return makeRegistry({testManifest("a"), testManifest("b"), testManifest("c")});
  }

  static Ids ids(const CapabilityList& list) {
    Ids out;
    for (const auto& capability : list) out.push_back(capability->manifest().id);
    return out;
  }
  std::optional<Ids> stored() { return platform().defaults.texts("capabilities.disabled"); }
  // The shared log's lines about capabilities, without the log's prefix.
  Ids capabilityLines() {
    Ids out;
    for (const auto& line : sim().systemLog().lines()) {
      if (line.starts_with("[MoxelCursor] capability "))
        out.push_back(line.substr(std::string("[MoxelCursor] ").size()));
    }
    return out;
  }

  MoxelLog log{platform().environment, platform().systemLog};
  Permissions permissions{platform().permissions, platform().defaults, platform().workspace};
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::vector<std::shared_ptr<TestCapability>> capabilities;
  Ids hooked;
  std::shared_ptr<AppDelegate> host = AppDelegate::make(platform(), {});
};

TEST_F(CapabilityRegistryTest, EnabledKeepsRegistryOrderAndSkipsStoredIds) {
  platform().defaults.set("capabilities.disabled", Ids{"b"});
  auto registry = makeABC();
  EXPECT_EQ(ids(registry->all()), (Ids{"a", "b", "c"}));
  EXPECT_EQ(ids(registry->enabled()), (Ids{"a", "c"}));

  registry->start(host);
  EXPECT_EQ(*journal, (Ids{"activate a", "activate c"}));
  EXPECT_EQ(capabilityLines(), (Ids{"capability on: a", "capability on: c"}));
  EXPECT_EQ(capabilities[0]->host(), host);
  EXPECT_EQ(capabilities[1]->host(), nullptr);
}

// A capability that is not built yet does nothing, so it is never reported on.
TEST_F(CapabilityRegistryTest, ACapabilityNotAvailableIsNeverActivatedAndSaysSo) {
  CapabilityManifest unbuilt = testManifest("b");
  unbuilt.available = false;
  auto registry = makeRegistry({testManifest("a"), unbuilt});
  registry->start(host);
  registry->setEnabled("b", false);
  registry->setEnabled("b", true);
  EXPECT_EQ(*journal, (Ids{"activate a"}));
  EXPECT_EQ(capabilityLines(), (Ids{"capability on: a", "capability not available: b",
                                    "capability not available: b"}));
}

TEST_F(CapabilityRegistryTest, BuiltInOrderIsScreenshotsNotesRecording) {
  EXPECT_EQ(ids(CapabilityRegistry::builtIn(platform())),
            (Ids{"moxel.screenshots", "moxel.notes", "moxel.screen-recording"}));
}

TEST_F(CapabilityRegistryTest, NeededPermissionsFollowTheEnabledBuiltInCapabilities) {
  const std::set<Permission> both{Permission::accessibility, Permission::screenRecording};
  const std::set<Permission> accessibilityOnly{Permission::accessibility};
  struct Row {
    Ids switchedOff;
    std::set<Permission> needed;
  };
  const Row rows[] = {
      {{}, both},
      {{"moxel.screenshots"}, both},
      {{"moxel.notes"}, both},
      {{"moxel.screenshots", "moxel.screen-recording"}, accessibilityOnly},
      {{"moxel.screenshots", "moxel.notes", "moxel.screen-recording"}, accessibilityOnly},
  };
  for (const Row& row : rows) {
    platform().defaults.remove("capabilities.disabled");
    auto registry = makeRegistry(CapabilityRegistry::builtIn(platform()));
    for (const auto& id : row.switchedOff) registry->setEnabled(id, false);
    EXPECT_EQ(registry->neededPermissions(), row.needed);
  }
}

TEST_F(CapabilityRegistryTest, DisabledIdsAreStoredSortedAndUnknownStoredIdsSurvive) {
  platform().defaults.set("capabilities.disabled", Ids{"zz.gone"});
  auto registry = makeRegistry({testManifest("moxel.screenshots"), testManifest("moxel.notes"),
                                testManifest("moxel.screen-recording")});
  registry->setEnabled("moxel.screen-recording", false);
  registry->setEnabled("moxel.notes", false);
  EXPECT_EQ(stored(), (Ids{"moxel.notes", "moxel.screen-recording", "zz.gone"}));
  registry->setEnabled("moxel.notes", true);
  EXPECT_EQ(stored(), (Ids{"moxel.screen-recording", "zz.gone"}));

  // The next launch reads the same choice back.
  auto relaunched = makeRegistry({testManifest("moxel.screenshots"), testManifest("moxel.notes"),
                                  testManifest("moxel.screen-recording")});
  EXPECT_EQ(relaunched->disabledIDs(),
            (std::set<std::string>{"moxel.screen-recording", "zz.gone"}));
}

TEST_F(CapabilityRegistryTest, AskingForTheCurrentStateOrAnUnknownIdDoesNothing) {
  sim().permissions().setAccessibilityTrusted(false);
  sim().permissions().setScreenCaptureAccess(false);
  auto registry =
      makeRegistry({testManifest("a", {Permission::accessibility, Permission::screenRecording})});
  registry->start(host);
  journal->clear();

  registry->setEnabled("a", true);
  registry->setEnabled("nobody", false);
  registry->setEnabled("nobody", true);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(sim().permissions().requests().empty());
  EXPECT_TRUE(journal->empty());
}

TEST_F(CapabilityRegistryTest, SwitchingOnAsksOnlyForMissingPermissionsAndActivatesOnceWatching) {
  struct Row {
    bool accessibility;
    bool screenRecording;
    std::vector<Request> asked;
  };
  const Row rows[] = {
      {false, false, {Request::accessibilityPrompt, Request::screenCaptureRequest}},
      {true, false, {Request::screenCaptureRequest}},
      {true, true, {}},
  };
  for (const Row& row : rows) {
    sim::SimConfig config;
    config.accessibilityTrusted = row.accessibility;
    config.screenCaptureAccess = row.screenRecording;
    auto desktop = sim::makePlatform(config);
    Permissions own(desktop->platform().permissions, desktop->platform().defaults,
                    desktop->platform().workspace);
    desktop->platform().defaults.set("capabilities.disabled", Ids{"a"});
    auto capability = std::make_shared<TestCapability>(
        testManifest("a", {Permission::accessibility, Permission::screenRecording}), journal);
    CapabilityRegistry registry({capability}, desktop->platform().defaults, own, log);

    journal->clear();
    registry.setEnabled("a", true);
    EXPECT_EQ(desktop->permissions().requests(), row.asked);
    EXPECT_TRUE(journal->empty()) << "nothing is activated before watching starts";
    registry.start(host);
    EXPECT_EQ(*journal, Ids{"activate a"});
  }
}

TEST_F(CapabilityRegistryTest, SwitchingOffBeforeWatchingOnlyStoresTheChoice) {
  auto registry = makeABC();
  registry->setEnabled("b", false);
  EXPECT_EQ(stored(), Ids{"b"});
  EXPECT_TRUE(journal->empty());
  EXPECT_TRUE(hooked.empty());
  registry->start(host);
  EXPECT_EQ(*journal, (Ids{"activate a", "activate c"}));
}

TEST_F(CapabilityRegistryTest, SwitchedOffAndOnAgainReusesTheSameInstance) {
  auto registry = makeABC();
  const Capability* before = registry->all()[1].get();
  registry->start(host);
  registry->setEnabled("b", false);
  EXPECT_FALSE(registry->isActive("b"));
  EXPECT_EQ(capabilities[1]->host(), nullptr);
  registry->setEnabled("b", true);
  EXPECT_TRUE(registry->isActive("b"));
  EXPECT_EQ(registry->all()[1].get(), before);
  EXPECT_EQ(capabilities[1]->host(), host);
  EXPECT_EQ(*journal,
            (Ids{"activate a", "activate b", "activate c", "deactivate b", "activate b"}));
  EXPECT_EQ(hooked, Ids{"b"});
  EXPECT_EQ(capabilityLines(), (Ids{"capability on: a", "capability on: b", "capability on: c",
                                    "capability off: b", "capability on: b"}));
}

TEST_F(CapabilityRegistryTest, StopAllDeactivatesTheActiveOnesInOrderOnce) {
  platform().defaults.set("capabilities.disabled", Ids{"b"});
  auto registry = makeABC();
  registry->stopAll();  // nothing active yet
  EXPECT_TRUE(journal->empty());

  registry->start(host);
  journal->clear();
  registry->stopAll();
  registry->stopAll();
  EXPECT_EQ(*journal, (Ids{"deactivate a", "deactivate c"}));
  EXPECT_EQ(hooked, (Ids{"a", "c"}));
}

TEST_F(CapabilityRegistryTest, TheRegistryHoldsTheHostWeakly) {
  auto registry = makeABC();
  registry->start(host);
  EXPECT_EQ(host.use_count(), 1);

  registry->setEnabled("b", false);
  host.reset();
  journal->clear();
  registry->setEnabled("b", true);  // the host is gone: nothing to activate against
  EXPECT_FALSE(registry->isActive("b"));
  EXPECT_TRUE(journal->empty());
  EXPECT_EQ(capabilities[0]->host(), nullptr);
}

}  // namespace
}  // namespace moxel
