// The window-state file written and read back, and what is kept of a damaged one.
#include "core/notes/window_states.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

const Uuid kA = *Uuid::parse("0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6");
const Uuid kB = *Uuid::parse("11111111-2222-4333-8444-555555555555");

TEST(WindowStatesTest, RoundTrips) {
  const WindowStates states = {{kA, {{10.5, -20, 392, 312}, true}}, {kB, {{0, 0, 1, 1}, false}}};
  const auto decoded = decodeWindowStates(encodeWindowStates(states));
  EXPECT_TRUE(decoded.intact);
  EXPECT_EQ(decoded.states, states);
  EXPECT_EQ(
      encodeWindowStates({{kA, {{1, 2, 3, 4}, true}}}),
      R"({"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6":{"frame":[[1.0,2.0],[3.0,4.0]],"isOpen":true}})");
}

TEST(WindowStatesTest, KeepsTheReadableEntriesOfADamagedFile) {
  const std::string a =
      R"("0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6":{"frame":[[1,2],[3,4]],"isOpen":true})";
  const std::string b =
      R"("11111111-2222-4333-8444-555555555555":{"frame":[[5,6],[7,8]],"isOpen":false})";
  const struct {
    std::string text;
    bool intact;
    std::size_t kept;
  } cases[] = {
      {"{" + a + "," + b + "}", true, 2},
      {"[" + a.substr(0, a.find(':')) + "," + a.substr(a.find(':') + 1) + "]", true, 1},
      {"{" + a + "," + b.substr(0, 60), false, 1},
      {"{" + a + R"(,"not-an-id":{"frame":[[1,2],[3,4]],"isOpen":true}})", false, 1},
      {"{" + a + R"(,"11111111-2222-4333-8444-555555555555":{"frame":[1,2,3,4],"isOpen":true}})",
       false, 1},
      {"garbage " + b + " more garbage", false, 1},
      {"", false, 0},
      {"null", false, 0},
      {"{}", true, 0},
      {R"({"0F8E2C4A-1B2C-4D3E-8F90-A1B2C3D4E5F6":{"frame":[[1e999,2],[3,4]],"isOpen":true}})",
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = decodeWindowStates(c.text);
    EXPECT_EQ(decoded.intact, c.intact);
    EXPECT_EQ(decoded.states.size(), c.kept);
  }
}

}  // namespace
}  // namespace moxel
