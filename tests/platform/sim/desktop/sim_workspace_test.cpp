// The simulated workspace records every link it is asked to open, whether or not it opens it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/render/sim_application_icon.h"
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

TEST_F(SimWorkspaceTest, ASettingsLinkShowsItsPaneWhenItOpens) {
  const std::string accessibility =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
  const std::string screen =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
  platform().workspace.openURL(accessibility);
  platform().workspace.openURL("file:///Users/anna/Desktop/");  // not a pane
  sim().workspace().setOpensURLs(false);
  platform().workspace.openURL(screen);  // refused: nothing shows
  sim().workspace().setOpensURLs(true);
  platform().workspace.openURL(screen);
  EXPECT_THAT(sim().workspace().settingsPanes(),
              ElementsAre("Privacy_Accessibility", "Privacy_ScreenCapture"));
  EXPECT_EQ(sim::SimWorkspace::settingsPaneTitle("Privacy_Accessibility"),
            "Privacy & Security › Accessibility");
  EXPECT_EQ(sim::SimWorkspace::settingsPaneTitle("Privacy_Other"), "Privacy_Other");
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

// The applications running on the simulated desktop are installed with icons of their own; an
// application a test installs keeps its place, and one installed without a picture has none.
TEST_F(SimWorkspaceTest, RunningApplicationsAreInstalledWithTheirOwnIcons) {
  sim().workspace().installApplication("com.example.Editor", "/Applications/Editor.app");
  sim().apps().addTextEditor({.bundleIdentifier = "com.example.Editor"});
  sim().apps().addTextEditor({});
  sim().apps().addWebTerminal({});
  EXPECT_EQ(platform().workspace.applicationPath("com.example.Editor"), "/Applications/Editor.app");
  EXPECT_EQ(platform().workspace.iconForFile("/Applications/Editor.app"), std::nullopt);

  const auto textEdit = platform().workspace.applicationPath("com.apple.TextEdit");
  const auto chrome = platform().workspace.applicationPath("com.google.Chrome");
  ASSERT_EQ(textEdit, "/Applications/TextEdit.app");
  ASSERT_EQ(chrome, "/Applications/Google Chrome.app");
  const auto editorIcon = platform().workspace.iconForFile(*textEdit);
  const auto chromeIcon = platform().workspace.iconForFile(*chrome);
  ASSERT_TRUE(editorIcon && chromeIcon);
  EXPECT_EQ(editorIcon->width(), 64);
  EXPECT_TRUE(samePixels(*editorIcon, sim::drawApplicationIcon("com.apple.TextEdit")));
  EXPECT_FALSE(samePixels(*editorIcon, *chromeIcon));
  // A tile with a clear margin: the corner shows nothing, the middle the application's colours.
  EXPECT_EQ(editorIcon->pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(editorIcon->pixel(32, 20) >> 24, 0xFFu);
  EXPECT_EQ(platform().workspace.iconForFile("/Applications/Nothing.app"), std::nullopt);
}

}  // namespace
}  // namespace moxel
