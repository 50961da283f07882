// Running scripts for the Finder: the text answer, the failures that are logged always and the
// empty answers that are not.
#include "kit/finder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;

class FinderTest : public SimDesktopTest {
 protected:
  Finder finder{platform().appleScript, platform().systemLog};
};

TEST_F(FinderTest, AnswersTheScriptsText) {
  EXPECT_EQ(Finder::bundleID, "com.apple.finder");
  sim().appleScript().finder().insertionLocation = "/Users/anna/Projects";
  EXPECT_EQ(finder.runAppleScript(
                "tell application \"Finder\" to POSIX path of (insertion location as alias)"),
            "/Users/anna/Projects/");
  EXPECT_TRUE(sim().systemLog().lines().empty());
}

TEST_F(FinderTest, AFailingOrSilentScriptIsLoggedAlwaysAndAnswersNothing) {
  sim().appleScript().finder().failure =
      AppleScriptError{"Not authorized to send Apple events to Finder.", -1743};
  EXPECT_EQ(finder.runAppleScript(
                "tell application \"Finder\" to POSIX path of (insertion location as alias)"),
            std::nullopt);
  sim().appleScript().finder().failure.reset();
  sim().appleScript().finder().delaySeconds = AppleScriptRequest::kDefaultTimeoutSeconds;
  EXPECT_EQ(finder.runAppleScript(
                "tell application \"Finder\" to POSIX path of (insertion location as alias)"),
            std::nullopt);
  EXPECT_THAT(sim().systemLog().lines(),
              ElementsAre("[MoxelCursor] AppleScript error: Not authorized to send Apple events to "
                          "Finder. (-1743)",
                          "[MoxelCursor] AppleScript error: AppleEvent timed out. (-1712)"));
}

TEST_F(FinderTest, AnEmptyOrMissingTextAnswersNothingWithoutALogLine) {
  std::vector<std::vector<std::string>> arguments;
  sim().appleScript().setResponder("Safari", [&](const sim::SimScriptCall& call) {
    arguments.push_back(call.arguments);
    return AppleScriptResult::success(call.arguments.empty() ? std::optional<std::string>("")
                                                             : std::nullopt);
  });
  EXPECT_EQ(finder.runAppleScript("tell application \"Safari\" to get name"), std::nullopt);
  EXPECT_EQ(finder.runAppleScript("tell application \"Safari\" to get name", {"a\"b"}),
            std::nullopt);
  EXPECT_THAT(arguments, ElementsAre(ElementsAre(), ElementsAre("a\"b")));
  EXPECT_TRUE(sim().systemLog().lines().empty());
}

}  // namespace
}  // namespace moxel
