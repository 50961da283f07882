// Reading the process table: which processes count as the screenshot tool, how the listing
// copes with a full buffer or a refusal, and how a raw argument area, whole or damaged, turns
// into arguments.
#include "screenshot-monitor/screenshot_process_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using Kind = ScreenshotProcessScan::Kind;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Builds an argument area piece by piece, so a row shows exactly which bytes it holds.
struct Area {
  Bytes bytes;
  explicit Area(std::int32_t argc) : bytes(4) { std::memcpy(bytes.data(), &argc, 4); }
  Area& text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Area& nul(int n = 1) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  Area& string(std::string_view s) { return text(s).nul(); }
};

struct ParseRow {
  const char* name;
  Bytes bytes;
  std::optional<Strings> expected;
};

std::ostream& operator<<(std::ostream& out, const ParseRow& row) {
  return out << row.name;
}

class ParseProcArgsTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseProcArgsTable, ReadsTheArguments) {
  EXPECT_EQ(ScreenshotProcessScan::parseProcArgs(GetParam().bytes), GetParam().expected);
}

const Bytes kToolArgs = Area(3)
                            .string("/usr/sbin/screencapture")
                            .nul(8)
                            .string("screencapture")
                            .string("-i")
                            .string("-c")
                            .string("PATH=/usr/bin")
                            .string("HOME=/Users/me")
                            .bytes;
// The same area cut just before the NUL that ends "-c".
const Bytes kToolArgsCut = Area(3)
                               .string("/usr/sbin/screencapture")
                               .nul(8)
                               .string("screencapture")
                               .string("-i")
                               .text("-c")
                               .bytes;

INSTANTIATE_TEST_SUITE_P(
    Areas, ParseProcArgsTable,
    ::testing::Values(
        ParseRow{"Empty", {}, std::nullopt}, ParseRow{"CountOnly", Area(3).bytes, std::nullopt},
        ParseRow{"FiveBytesNoNul", Area(3).text("/").bytes, Strings{}},
        ParseRow{"PathWithoutNul", Area(3).text("/usr/sbin/screencapture").bytes, Strings{}},
        ParseRow{"PathThenOnlyPadding", Area(3).string("/usr/sbin/screencapture").nul(5).bytes,
                 Strings{}},
        ParseRow{"Whole", kToolArgs, Strings{"-i", "-c"}},
        ParseRow{"CutBeforeLastNul", kToolArgsCut, Strings{"-i"}},
        ParseRow{"NoPadding", Area(2).string("/p").string("p").string("-w").bytes, Strings{"-w"}},
        ParseRow{"EmptyArgument", Area(3).string("/p").nul(2).string("p").nul().string("-c").bytes,
                 Strings{"", "-c"}},
        ParseRow{"CountOfOneIsTheProgramAlone", Area(1).string("/p").nul().string("p").bytes,
                 Strings{}},
        ParseRow{"CountOfZero", Area(0).string("/p").nul().string("p").string("-i").bytes,
                 Strings{}},
        ParseRow{"NegativeCount", Area(-4).string("/p").nul().string("p").string("-i").bytes,
                 Strings{}},
        // A count larger than what follows reads into the environment and stops at the end.
        ParseRow{"CountBeyondTheArea",
                 Area(1000).string("/p").nul().string("p").string("-i").string("HOME=/h").bytes,
                 Strings{"-i", "HOME=/h"}},
        ParseRow{"Utf8KeptAsIs",
                 Area(2).string("/p").nul().string("p").string("/Users/me/Bilder/Schnee.png").bytes,
                 Strings{"/Users/me/Bilder/Schnee.png"}},
        ParseRow{"MultiByteUtf8",
                 Area(2)
                     .string("/p")
                     .nul()
                     .string("p")
                     .string("\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7")
                     .bytes,
                 Strings{"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7"}},
        // Each maximal broken piece becomes one U+FFFD.
        ParseRow{"InvalidUtf8Repaired",
                 Area(4)
                     .string("/p")
                     .nul()
                     .string("p")
                     .string("a\xFF"
                             "b")
                     .string("\xE2\x82"
                             "x")
                     .string("\xC0\xAF\xED\xA0\x80")
                     .bytes,
                 Strings{"a\xEF\xBF\xBD"
                         "b",
                         "\xEF\xBF\xBD"
                         "x",
                         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
        ParseRow{"TruncatedSequenceAtTheEndOfAString",
                 Area(2).string("/p").nul().string("p").string("\xF0\x9F\x93").bytes,
                 Strings{"\xEF\xBF\xBD"}},
        ParseRow{"Garbage", Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0x00, 0xC3}, Strings{}},
        ParseRow{"GarbageWithStrings",
                 Bytes{0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 0xC3, 0x00, 0x41},
                 Strings{"\xEF\xBF\xBD"}}),
    [](const auto& row) { return std::string(row.param.name); });

class ScreenshotProcessTableTest : public SimDesktopTest {
 protected:
  sim::SimProcessTable& table() { return sim().processTable(); }
  ProcessId spawn(std::string name, std::string path, Strings arguments = {}) {
    return table().spawn(
        {.name = std::move(name), .executablePath = std::move(path), .arguments = arguments});
  }
};

TEST_F(ScreenshotProcessTableTest, OnlyTheSystemToolAndItsInterfaceAreRecognised) {
  struct Row {
    std::string name;
    std::string path;
    Kind expected;
  };
  const std::vector<Row> rows = {
      {"screencapture", "/usr/sbin/screencapture", Kind::screencapture},
      {"screencaptureui", std::string(ScreenshotProcessScan::kInterfacePath),
       Kind::screencaptureui},
      // A program of the user's that takes the tool's name.
      {"screencapture", "/Users/me/bin/screencapture", Kind::other},
      {"screencapture", "/usr/local/sbin/screencapture", Kind::other},
      {"screencapture", "/usr/sbin/screencapture/", Kind::other},
      {"screencapture", "/usr/sbin/screencaptureX", Kind::other},
      {"screencaptureui", "/usr/sbin/screencapture", Kind::other},
      {"screencapture", std::string(ScreenshotProcessScan::kInterfacePath), Kind::other},
      {"screencaptureui", "/Applications/screencaptureui", Kind::other},
      // The name must match exactly as well.
      {"Screencapture", "/usr/sbin/screencapture", Kind::other},
      {"screencaptureuiX", std::string(ScreenshotProcessScan::kInterfacePath), Kind::other},
      {"screencaptur", "/usr/sbin/screencapture", Kind::other},
      {"", "/usr/sbin/screencapture", Kind::other},
      {"Finder", "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", Kind::other},
  };
  for (const auto& row : rows) {
    const ProcessId pid = spawn(row.name, row.path);
    EXPECT_EQ(ScreenshotProcessScan::kindOf(table(), pid), row.expected)
        << row.name << " at " << row.path;
  }
}

TEST_F(ScreenshotProcessTableTest, AToolWhosePathCannotBeReadOrThatIsGoneIsNotRecognised) {
  const ProcessId hidden = table().spawn({.name = "screencapture",
                                          .executablePath = "/usr/sbin/screencapture",
                                          .pathReadable = false});
  EXPECT_EQ(ScreenshotProcessScan::kindOf(table(), hidden), Kind::other);

  const ProcessId gone = spawn("screencapture", "/usr/sbin/screencapture");
  table().exit(gone);
  EXPECT_EQ(ScreenshotProcessScan::kindOf(table(), gone), Kind::other);
}

TEST_F(ScreenshotProcessTableTest, AProcessBecomesTheToolWhenItExecsIt) {
  const ProcessId pid = spawn("zsh", "/bin/zsh", {"-zsh"});
  EXPECT_EQ(ScreenshotProcessScan::kindOf(table(), pid), Kind::other);
  table().exec(pid, "screencapture", "/usr/sbin/screencapture", {"screencapture", "-i"});
  EXPECT_EQ(ScreenshotProcessScan::kindOf(table(), pid), Kind::screencapture);
  EXPECT_THAT(ScreenshotProcessScan::argumentsOf(table(), pid), Optional(ElementsAre("-i")));
}

TEST_F(ScreenshotProcessTableTest, ArgumentsAreReadFromTheRawArea) {
  const ProcessId pid = table().spawn(
      {.name = "screencapture",
       .executablePath = "/usr/sbin/screencapture",
       .arguments = {"screencapture", "-i", "-z", "keyboard.selection", "-J", "selection"},
       .environment = {"HOME=/Users/me", "-U"}});
  EXPECT_THAT(ScreenshotProcessScan::argumentsOf(table(), pid),
              Optional(ElementsAre("-i", "-z", "keyboard.selection", "-J", "selection")));
}

TEST_F(ScreenshotProcessTableTest, UnreadableOrDamagedArgumentsAreAbsentOrShortened) {
  const ProcessId denied = table().spawn({.name = "screencapture",
                                          .executablePath = "/usr/sbin/screencapture",
                                          .arguments = {"screencapture", "-i"},
                                          .argumentsReadable = false});
  EXPECT_EQ(ScreenshotProcessScan::argumentsOf(table(), denied), std::nullopt);

  const ProcessId gone = spawn("screencapture", "/usr/sbin/screencapture", {"screencapture"});
  table().exit(gone);
  EXPECT_EQ(ScreenshotProcessScan::argumentsOf(table(), gone), std::nullopt);

  const ProcessId empty = spawn("screencapture", "/usr/sbin/screencapture");
  table().setRawArguments(empty, {});
  EXPECT_EQ(ScreenshotProcessScan::argumentsOf(table(), empty), std::nullopt);

  const ProcessId tiny = spawn("screencapture", "/usr/sbin/screencapture");
  table().setRawArguments(tiny, {2, 0, 0, 0});
  EXPECT_EQ(ScreenshotProcessScan::argumentsOf(table(), tiny), std::nullopt);

  const ProcessId cut = spawn("screencapture", "/usr/sbin/screencapture");
  table().setRawArguments(cut, kToolArgsCut);
  EXPECT_THAT(ScreenshotProcessScan::argumentsOf(table(), cut), Optional(ElementsAre("-i")));
}

TEST_F(ScreenshotProcessTableTest, TheListingLeavesOutTheKernelAndKeepsTheKernelsOrder) {
  const ProcessId a = spawn("a", "/bin/a");
  const ProcessId b = spawn("b", "/bin/b");
  std::vector<ProcessId> buffer;
  EXPECT_THAT(ScreenshotProcessScan::listPids(table(), buffer), ElementsAre(b, a, 1));
}

TEST_F(ScreenshotProcessTableTest, AFullListingIsAskedAgainWithMoreRoom) {
  // With the kernel (dropped) and launchd the table holds exactly the first buffer's worth.
  while (table().processCount() < ScreenshotProcessScan::kInitialListingCapacity) {
    spawn("helper", "/usr/libexec/helper");
  }
  std::vector<ProcessId> buffer;
  const std::size_t before = table().listingCalls();
  EXPECT_EQ(ScreenshotProcessScan::listPids(table(), buffer).size(),
            ScreenshotProcessScan::kInitialListingCapacity - 1);
  EXPECT_EQ(table().listingCalls() - before, 2u);

  // One less fits at the first call.
  table().exit(ScreenshotProcessScan::listPids(table(), buffer).front());
  const std::size_t again = table().listingCalls();
  EXPECT_EQ(ScreenshotProcessScan::listPids(table(), buffer).size(),
            ScreenshotProcessScan::kInitialListingCapacity - 2);
  EXPECT_EQ(table().listingCalls() - again, 1u);
}

TEST_F(ScreenshotProcessTableTest, ARefusedListingIsEmpty) {
  spawn("a", "/bin/a");
  table().setListingFails(true);
  std::vector<ProcessId> buffer;
  EXPECT_THAT(ScreenshotProcessScan::listPids(table(), buffer), IsEmpty());
}

}  // namespace
}  // namespace moxel
