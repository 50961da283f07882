// The "--demo" rules: how many shots a command line asks for and where each one lies.
#include "capabilities/screenshots/demo_shots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxel {
namespace {

using Arguments = std::vector<std::string>;

TEST(DemoShotsTest, TheCountFollowsTheFlag) {
  struct Row {
    Arguments arguments;
    long long expected;
  };
  const std::vector<Row> rows{
      {{}, 0},
      {{"--verbose"}, 0},
      {{"--demo"}, 1},
      {{"--demo", "5"}, 5},
      {{"--demo", "+3"}, 3},
      {{"--demo", "0"}, 0},
      {{"--demo", "-2"}, 0},
      {{"--demo", "five"}, 1},
      {{"--demo", "5x"}, 1},
      {{"--demo", " 5"}, 1},
      {{"--demo", ""}, 1},
      {{"--demo", "+"}, 1},
      {{"--demo", "+-4"}, 1},
      {{"--demo", "99999999999999999999999"}, 1},
      {{"--other", "--demo", "2", "--demo", "7"}, 2},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const auto& argument : row.arguments) line += "[" + argument + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(DemoShots::count(row.arguments), row.expected);
  }
}

TEST(DemoShotsTest, EachShotIsCentredAndMovedRightInTurn) {
  const Rect display{0, 0, 1440, 900};
  const std::vector<Rect> expected{{480, 300, 480, 300},
                                   {570 + 120, 270, 300, 360},
                                   {460 + 240, 350, 520, 200},
                                   {480 + 360, 300, 480, 300},
                                   {570 + 480, 270, 300, 360}};
  for (long long offset = 0; offset < 5; ++offset) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(DemoShots::region(display, offset), expected[std::size_t(offset)]);
  }
  // On a display that does not start at the origin, the centre is its own.
  EXPECT_EQ(DemoShots::region({-1000, 200, 800, 600}, 0), (Rect{-840, 350, 480, 300}));
}

// A shot past the display's right edge would be captured as the whole display, a picture many
// times the size of the others; it comes back onto the display instead. One that still reaches
// onto the display stays where it was moved.
TEST(DemoShotsTest, AShotThatWouldMissTheDisplayComesBackOntoIt) {
  const Rect display{0, 0, 1440, 900};
  struct Row {
    long long offset;
    Rect expected;
  };
  const Row rows[] = {
      {6, {480 + 720, 300, 480, 300}},  // partly on the display
      {7, {570 + 840, 270, 300, 360}},  // 30 points of it on the display
      {8, {460 + 960, 350, 520, 200}},  // 20 points of it
      {9, {480 + 1080 % 720, 300, 480, 300}},  {10, {570 + 1200 % 720, 270, 300, 360}},
      {23, {460 + 2760 % 720, 350, 520, 200}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset);
    const Rect shot = DemoShots::region(display, row.offset);
    EXPECT_EQ(shot, row.expected);
    EXPECT_LT(shot.x, display.maxX());
  }
  for (long long offset = 0; offset < 100; ++offset) {
    SCOPED_TRACE(offset);
    EXPECT_GE(DemoShots::region(display, offset).intersection(display).width, 1);
  }
  const Rect away{-1000, 200, 800, 600};
  EXPECT_LT(DemoShots::region(away, 12).x, away.maxX());
}

}  // namespace
}  // namespace moxel
