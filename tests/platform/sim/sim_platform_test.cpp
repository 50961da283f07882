// The simulated platform as a whole: the bundle the system sees is made of the same services
// a test controls, and the configuration reaches each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

class SimPlatformTest : public SimDesktopTest {};

TEST_F(SimPlatformTest, TheBundleIsMadeOfTheSimulatedServices) {
  Platform& p = platform();
  EXPECT_EQ(&p.clock, &sim().clock());
  EXPECT_EQ(&p.scheduler, &sim().scheduler());
  EXPECT_EQ(&p.defaults, &sim().defaults());
  EXPECT_EQ(&p.locations, &sim().locations());
  EXPECT_EQ(&p.environment, &sim().environment());
  EXPECT_EQ(&p.systemLog, &sim().systemLog());
  EXPECT_EQ(&p.permissions, &sim().permissions());
  EXPECT_EQ(&p.workspace, &sim().workspace());
  EXPECT_EQ(&p.imageCodec, &sim().imageCodec());
  EXPECT_EQ(&p.folderChooser, &sim().folderChooser());
  EXPECT_EQ(&p.accessibility, &sim().desktop().accessibility());
  EXPECT_EQ(p.scheduler.mainQueue().label(), "main");
}

TEST_F(SimPlatformTest, DefaultsAreKeptUnderTheHomesPreferences) {
  platform().defaults.set("noteSummonEnabled", true);
  EXPECT_TRUE(std::filesystem::exists(sim().locations().preferencesFolder() / "defaults.json"));
}

TEST_F(SimPlatformTest, WorkLeftPendingAtTheEndIsDroppedSafely) {
  auto queue = platform().scheduler.makeSerialQueue("moxel.recorder");
  queue->asyncAfter(5, [&log = platform().systemLog] { log.write("never"); });
  auto timer = platform().scheduler.scheduleTimer(*queue, 1, true, [] {});
  // The platform goes away with both pending; the queue and the handle outlive it.
}

class ConfiguredPlatformTest : public SimDesktopTest {
 protected:
  ConfiguredPlatformTest()
      : SimDesktopTest({.environment = {{"MOXEL_DEBUG", "1"}, {"EMPTY", ""}},
                        .arguments = {"--scenario", "paste"}}) {}
};

TEST_F(ConfiguredPlatformTest, EnvironmentAndArgumentsComeFromTheConfiguration) {
  EXPECT_THAT(platform().environment.variable("MOXEL_DEBUG"), Optional(std::string("1")));
  EXPECT_THAT(platform().environment.variable("EMPTY"), Optional(std::string()));
  EXPECT_EQ(platform().environment.variable("MOXEL_CAPTURABLE"), std::nullopt);
  EXPECT_THAT(platform().environment.arguments(), ElementsAre("--scenario", "paste"));

  sim().environment().setVariable("MOXEL_CAPTURABLE", "1");
  sim().environment().removeVariable("MOXEL_DEBUG");
  EXPECT_THAT(platform().environment.variable("MOXEL_CAPTURABLE"), Optional(std::string("1")));
  EXPECT_EQ(platform().environment.variable("MOXEL_DEBUG"), std::nullopt);
}

TEST(SimPlatformLogEcho, EachLineIsEchoedAsItIsWritten) {
  std::ostringstream echoed;
  auto sim = sim::makePlatform({.logEcho = &echoed});
  sim->platform().systemLog.write("[MoxelCursor] ready");
  EXPECT_EQ(echoed.str(), "[MoxelCursor] ready\n");
  EXPECT_THAT(sim->systemLog().lines(), ElementsAre("[MoxelCursor] ready"));
}

}  // namespace
}  // namespace moxel
