// The simulated workspace records every link it is asked to open, whether or not it opens it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;

class SimWorkspaceTest : public SimDesktopTest {};

TEST_F(SimWorkspaceTest, RecordsEveryLinkAndGivesTheChosenAnswer) {
  const std::string pane =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
  const std::string folder = "file:///Users/anna/Desktop/";
  EXPECT_TRUE(platform().workspace.openURL(pane));
  sim().workspace().setOpensURLs(false);
  EXPECT_FALSE(platform().workspace.openURL(folder));
  EXPECT_FALSE(platform().workspace.openURL(pane));
  EXPECT_THAT(sim().workspace().openedURLs(), ElementsAre(pane, folder, pane));
}

}  // namespace
}  // namespace moxel
