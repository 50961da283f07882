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

TEST_F(SimWorkspaceTest, RecordsOpeningsWithApplicationsAndRevealsApart) {
  using Request = sim::SimWorkspace::Request;
  EXPECT_EQ(platform().workspace.applicationPath("com.example.Editor"), std::nullopt);
  sim().workspace().installApplication("com.example.Editor", "/Applications/Editor.app");
  const auto editor = platform().workspace.applicationPath("com.example.Editor");
  ASSERT_EQ(editor, "/Applications/Editor.app");
  EXPECT_TRUE(platform().workspace.openURLs({"file:///Users/anna/a.txt"}, *editor));
  EXPECT_TRUE(platform().workspace.openApplication(*editor));
  platform().workspace.revealInFinder("/Users/anna/run.command");
  EXPECT_THAT(sim().workspace().requests(),
              ElementsAre(Request{"open-with", {"file:///Users/anna/a.txt"}, *editor},
                          Request{"launch", {}, *editor},
                          Request{"reveal", {"/Users/anna/run.command"}, {}}));
  // Only plain links count as opened links.
  EXPECT_TRUE(sim().workspace().openedURLs().empty());
}

}  // namespace
}  // namespace moxel
