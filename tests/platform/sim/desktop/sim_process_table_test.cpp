// The simulated process table answers as the kernel does: the listing in its order and cut to
// the caller's room, names cut to the kernel's length, and the raw argument area in the
// kernel's byte layout.
#include "platform/sim/desktop/sim_process_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

class SimProcessTableTest : public SimDesktopTest {
 protected:
  sim::SimProcessTable& table() { return sim().processTable(); }
};

TEST_F(SimProcessTableTest, IsThePlatformsProcessTable) {
  EXPECT_EQ(&platform().processTable, &table());
}

TEST_F(SimProcessTableTest, ListsNewestFirstAndCutsToTheRoomGiven) {
  const ProcessId a = table().spawn({.name = "a"});
  const ProcessId b = table().spawn({.name = "b"});
  std::array<ProcessId, 8> room{};
  EXPECT_THAT(table().listProcessIds(room), Optional(4u));
  EXPECT_THAT(std::span(room).first(4), ElementsAre(b, a, 1, 0));

  std::array<ProcessId, 2> small{};
  EXPECT_THAT(table().listProcessIds(small), Optional(2u));
  EXPECT_THAT(small, ElementsAre(b, a));

  table().exit(b);
  EXPECT_THAT(table().listProcessIds(room), Optional(3u));
  EXPECT_THAT(std::span(room).first(3), ElementsAre(a, 1, 0));

  table().setListingFails(true);
  EXPECT_EQ(table().listProcessIds(room), std::nullopt);
}

TEST_F(SimProcessTableTest, IdsAreFreshAndAnIdInUseIsRefused) {
  const ProcessId a = table().spawn({.name = "a"});
  EXPECT_EQ(table().spawn({.pid = a, .name = "b"}), 0);
  EXPECT_EQ(table().spawn({.pid = -3, .name = "b"}), 0);
  EXPECT_EQ(table().spawn({.pid = 777, .name = "b"}), 777);
  EXPECT_NE(table().spawn({.name = "c"}), a);
  EXPECT_FALSE(table().exit(4711));
}

TEST_F(SimProcessTableTest, NamesPathsAndStartTimesOfLivingProcessesOnly) {
  const Date before = sim().clock().now();
  sim().scheduler().advance(5);
  const ProcessId pid = table().spawn(
      {.name = "a-process-name-longer-than-the-kernel-keeps", .executablePath = "/bin/x"});
  std::array<char, 64> name{};
  EXPECT_THAT(table().processName(pid, name), Optional(32u));
  EXPECT_EQ(std::string_view(name.data(), 32), "a-process-name-longer-than-the-k");
  std::array<char, 4> shortName{};
  EXPECT_THAT(table().processName(pid, shortName), Optional(4u));

  std::array<char, ProcessTable::kMaxPathBytes> path{};
  EXPECT_THAT(table().executablePath(pid, path), Optional(6u));
  EXPECT_EQ(std::string_view(path.data(), 6), "/bin/x");
  // A path that does not fit is refused, never cut.
  std::array<char, 5> tooSmall{};
  EXPECT_EQ(table().executablePath(pid, tooSmall), std::nullopt);
  EXPECT_THAT(table().startTime(pid), Optional(before + std::chrono::seconds(5)));

  table().exit(pid);
  EXPECT_EQ(table().processName(pid, name), std::nullopt);
  EXPECT_EQ(table().executablePath(pid, path), std::nullopt);
  EXPECT_EQ(table().startTime(pid), std::nullopt);
  EXPECT_EQ(table().argumentsSize(pid), std::nullopt);
}

TEST_F(SimProcessTableTest, TheArgumentAreaHasTheKernelsLayout) {
  const ProcessId pid = table().spawn({.name = "screencapture",
                                       .executablePath = "/usr/sbin/screencapture",
                                       .arguments = {"screencapture", "-i"},
                                       .environment = {"HOME=/h"}});
  std::vector<std::uint8_t> expected = {2, 0, 0, 0};
  // Room for the whole area up front: growing the vector from four bytes trips a false
  // out-of-bounds warning in the optimiser.
  expected.reserve(64);
  // 4 + 23 + its NUL is 28 bytes, padded to the next multiple of 8.
  const std::string_view path = "/usr/sbin/screencapture";
  expected.insert(expected.end(), path.begin(), path.end());
  expected.insert(expected.end(), 5, 0);
  for (std::string_view s : {"screencapture", "-i", "HOME=/h"}) {
    expected.insert(expected.end(), s.begin(), s.end());
    expected.push_back(0);
  }
  if (std::endian::native == std::endian::big) std::swap(expected[0], expected[3]);
  ASSERT_THAT(table().argumentsSize(pid), Optional(expected.size()));
  std::vector<std::uint8_t> bytes(expected.size());
  EXPECT_THAT(table().readArguments(pid, bytes), Optional(expected.size()));
  EXPECT_EQ(bytes, expected);

  // A smaller buffer gets the beginning.
  std::vector<std::uint8_t> part(10);
  EXPECT_THAT(table().readArguments(pid, part), Optional(10u));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin()));
}

TEST_F(SimProcessTableTest, ExecAndInjectedBytesReplaceTheArgumentArea) {
  const ProcessId pid = table().spawn({.name = "zsh", .executablePath = "/bin/zsh"});
  ASSERT_TRUE(table().exec(pid, "screencapture", "/usr/sbin/screencapture", {"screencapture"}));
  std::array<char, 64> name{};
  EXPECT_THAT(table().processName(pid, name), Optional(13u));
  EXPECT_THAT(
      table().argumentsSize(pid),
      Optional(sim::SimProcessTable::rawArguments("/usr/sbin/screencapture", {"screencapture"}, {})
                   .size()));

  ASSERT_TRUE(table().setRawArguments(pid, {1, 2, 3}));
  std::array<std::uint8_t, 16> bytes{};
  EXPECT_THAT(table().readArguments(pid, bytes), Optional(3u));
  EXPECT_THAT(std::span(bytes).first(3), ElementsAre(1, 2, 3));
  EXPECT_FALSE(table().setRawArguments(4711, {}));
  EXPECT_FALSE(table().exec(4711, "x", "/x", {}));
}

TEST_F(SimProcessTableTest, HiddenPartsAreAbsent) {
  const ProcessId pid = table().spawn({.name = "loginwindow",
                                       .executablePath = "/System/loginwindow",
                                       .arguments = {"loginwindow"},
                                       .pathReadable = false,
                                       .argumentsReadable = false});
  std::array<char, ProcessTable::kMaxPathBytes> path{};
  EXPECT_EQ(table().executablePath(pid, path), std::nullopt);
  EXPECT_EQ(table().argumentsSize(pid), std::nullopt);
  std::array<std::uint8_t, 64> bytes{};
  EXPECT_EQ(table().readArguments(pid, bytes), std::nullopt);
  std::array<char, 64> name{};
  EXPECT_THAT(table().processName(pid, name), Optional(11u));
}

}  // namespace
}  // namespace moxel
