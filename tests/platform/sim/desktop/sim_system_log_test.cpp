// The simulated system log keeps lines exactly as written and can echo them as they come.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/sim/desktop/sim_system_log.h"

namespace moxel::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SimSystemLog, KeepsLinesVerbatimEchoesThemAndClears) {
  std::ostringstream echo;
  SimSystemLog log(&echo);
  log.write("[MoxelCursor] paste: 100% of %s %n done");
  log.write("");
  log.write("second line");
  EXPECT_THAT(log.lines(),
              ElementsAre("[MoxelCursor] paste: 100% of %s %n done", "", "second line"));
  EXPECT_EQ(echo.str(), "[MoxelCursor] paste: 100% of %s %n done\n\nsecond line\n");

  log.clear();
  EXPECT_THAT(log.lines(), IsEmpty());
  log.write("after");
  EXPECT_THAT(log.lines(), ElementsAre("after"));
}

}  // namespace
}  // namespace moxel::sim
