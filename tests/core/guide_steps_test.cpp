// The welcome guide's steps per set of enabled capabilities, and where its keys take the user.
#include "core/guide_steps.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

std::vector<std::string> ids(const std::vector<GuideStep>& steps) {
  std::vector<std::string> out;
  for (const GuideStep& step : steps) out.push_back(step.id);
  return out;
}

TEST(GuideStepsTest, StepsFollowTheEnabledCapabilities) {
  struct Case {
    std::set<std::string> enabled;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {{}, {}},
      {{"moxel.screen-recording"}, {"drop", "shake", "record"}},
      {{"moxel.notes"}, {"note"}},
      {{"moxel.screenshots"}, {"screenshot", "drop", "shake"}},
      {{"moxel.screenshots", "moxel.screen-recording"}, {"screenshot", "drop", "shake", "record"}},
      {{"moxel.screenshots", "moxel.notes", "moxel.screen-recording"},
       {"screenshot", "drop", "shake", "note", "record"}},
      {{"someone.else"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(GuideStep::steps(c.enabled)), c.steps);
}

TEST(GuideStepsTest, OnlyRecordingListsFurtherShortcuts) {
  const auto steps =
      GuideStep::steps({"moxel.screenshots", "moxel.notes", "moxel.screen-recording"});
  for (const GuideStep& step : steps) {
    if (step.id != "record") {
      EXPECT_TRUE(step.more.empty()) << step.id;
    }
  }
  const GuideStep& record = steps.back();
  EXPECT_EQ(record.keys, (std::vector<std::string>{"⌘", "⇧", "6"}));
  EXPECT_EQ(record.scene, GuideSceneKind::record);
  EXPECT_EQ(record.more, (std::vector<GuideShortcut>{{{"⌥", "scroll"}, "zoom"},
                                                     {{"⌥", "⌥"}, "whole screen"},
                                                     {{"⌘", "⇧", "7"}, "pen"},
                                                     {{"⌘", "⇧", "8"}, "highlighter"}}));
  EXPECT_EQ(steps[3].line,
            "hold ⌥ on empty space, then click. the note remembers where it was made.");
}

TEST(GuidePagesTest, PagesStayWithinTheStepsAndTheMainButtonClosesOnTheLast) {
  struct Case {
    int page, steps;
    int current;
    int back, forward;
    std::string title;
    bool closes;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, "Show me", true},  // no steps: one page that closes
      {0, 3, 0, 0, 1, "Show me", false},
      {1, 3, 1, 0, 2, "Next", false},
      {3, 3, 3, 2, 3, "Done", true},
      {5, 3, 3, 2, 3, "Done", true},  // steps dropped under the page
      {4, 0, 0, 0, 0, "Show me", true},
      {1, 1, 1, 0, 1, "Done", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.steps);
    const int current = GuidePages::current(c.page, c.steps);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(GuidePages::moved(current, -1, c.steps), c.back);
    EXPECT_EQ(GuidePages::moved(current, +1, c.steps), c.forward);
    EXPECT_EQ(GuidePages::mainTitle(current, c.steps), c.title);
    EXPECT_EQ(GuidePages::closesOnMain(current, c.steps), c.closes);
  }
  // A dot jumps straight to its page.
  EXPECT_EQ(GuidePages::moved(0, 2, 3), 2);
}

}  // namespace
}  // namespace moxel
