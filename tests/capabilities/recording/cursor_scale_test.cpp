// The pointer's enlargement against the simulated window server, whose scale outlives the
// application, and its private functions, which a test takes away.
#include "capabilities/recording/cursor_scale.h"

#include <gtest/gtest.h>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

class CursorScaleTest : public SimDesktopTest {
 protected:
  CursorScale make() { return CursorScale(platform().privateFrameworks, platform().defaults); }
  sim::SimPrivateFrameworks& server() { return sim().privateFrameworks(); }
  std::optional<double> saved() { return platform().defaults.number(CursorScale::savedKey); }
};

TEST_F(CursorScaleTest, EnlargesWithinTwoAndFour) {
  const struct {
    float current;
    float factor;
    float expected;
  } cases[] = {{1, 1.75f, 2}, {1.5f, 1.75f, 2.625f}, {3, 1.75f, 4}, {1, 0.5f, 2}, {1, 10, 4}};
  for (const auto& c : cases) {
    server().setCursorScale(c.current);
    auto scale = make();
    scale.enlarge(c.factor);
    EXPECT_FLOAT_EQ(server().cursorScale(), c.expected);
    EXPECT_FLOAT_EQ(scale.enlargement(), c.expected / c.current);
    scale.restore();
    EXPECT_FLOAT_EQ(server().cursorScale(), c.current);
    EXPECT_FALSE(saved());
    EXPECT_FLOAT_EQ(scale.enlargement(), 1);
  }
}

TEST_F(CursorScaleTest, TwoEnlargementsKeepTheFirstSavedScaleAndANewRunRepairsIt) {
  {
    auto scale = make();
    scale.enlarge(1.75f);
    scale.enlarge(1.75f);  // never restored: a crash
    EXPECT_FLOAT_EQ(server().cursorScale(), 3.5f);
    EXPECT_EQ(saved(), 1.0);
  }
  auto nextRun = make();
  EXPECT_FLOAT_EQ(nextRun.enlargement(), 3.5f);
  nextRun.restore();
  EXPECT_FLOAT_EQ(server().cursorScale(), 1);
  nextRun.restore();  // nothing saved: nothing changes
  server().setCursorScale(2);
  nextRun.restore();
  EXPECT_FLOAT_EQ(server().cursorScale(), 2);
  EXPECT_FLOAT_EQ(nextRun.enlargement(), 1);
}

TEST_F(CursorScaleTest, MissingFunctionsOrAFailedReadSwitchItOff) {
  const char* symbols[] = {"CGSMainConnectionID", "CGSGetCursorScale", "CGSSetCursorScale"};
  for (const char* symbol : symbols) {
    SCOPED_TRACE(symbol);
    sim::SimPrivateFrameworks frameworks;
    frameworks.removeSymbol(symbol);
    CursorScale scale(frameworks, platform().defaults);
    scale.enlarge(1.75f);
    EXPECT_FLOAT_EQ(frameworks.cursorScale(), 1);
    EXPECT_FALSE(saved());
  }
  {
    sim::SimPrivateFrameworks frameworks;
    frameworks.setFrameworkPresent(false);
    CursorScale scale(frameworks, platform().defaults);
    platform().defaults.set(CursorScale::savedKey, 1.5);
    EXPECT_FLOAT_EQ(scale.enlargement(), 1);
    scale.restore();  // clears the key all the same
    EXPECT_FALSE(saved());
    EXPECT_EQ(frameworks.lookups(), 1);
  }
  server().setReadsFail(true);
  auto scale = make();
  scale.enlarge(1.75f);
  EXPECT_FLOAT_EQ(server().cursorScale(), 1);
  EXPECT_FALSE(saved());
  server().setReadsFail(false);
  scale.enlarge(1.75f);
  server().setReadsFail(true);
  EXPECT_FLOAT_EQ(scale.enlargement(), 1);
}

}  // namespace
}  // namespace moxel
