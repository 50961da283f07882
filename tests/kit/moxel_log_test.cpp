// The debug log must stay silent unless switched on exactly, must not change its mind during a
// run, and must write messages as given: they carry paths and titles that may hold "%".
#include <gtest/gtest.h>

#include "fakes.h"
#include "kit/moxel_log.h"

namespace moxel {
namespace {

using test::FakeEnvironment;
using test::FakeSystemLog;

TEST(MoxelLog, SwitchedOnOnlyByMoxelDebugExactlyOne) {
  struct Case {
    std::optional<std::string> moxelDebug;
    bool logs;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"0", false}, {"true", false}, {" 1", false},
      {"1 ", false},         {"", false},  {"01", false},   {"1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moxelDebug.value_or("<unset>"));
    FakeEnvironment environment;
    if (c.moxelDebug) environment.set("MOXEL_DEBUG", *c.moxelDebug);
    FakeSystemLog systemLog;
    MoxelLog log(environment, systemLog);

    log.write("first");
    log.write("second");

    EXPECT_EQ(log.enabled(), c.logs);
    if (c.logs) {
      EXPECT_EQ(systemLog.lines,
                (std::vector<std::string>{"[MoxelCursor] first", "[MoxelCursor] second"}));
    } else {
      EXPECT_TRUE(systemLog.lines.empty());
    }
  }
}

TEST(MoxelLog, DecidesOnceAndIgnoresLaterChangesToTheEnvironment) {
  FakeEnvironment environment;
  FakeSystemLog systemLog;
  MoxelLog log(environment, systemLog);

  log.write("before");
  environment.set("MOXEL_DEBUG", "1");
  log.write("after switching on");
  EXPECT_FALSE(log.enabled());
  EXPECT_TRUE(systemLog.lines.empty());
  EXPECT_EQ(environment.reads, 1);

  // The other way round: on at first use stays on.
  FakeEnvironment onEnvironment;
  onEnvironment.set("MOXEL_DEBUG", "1");
  MoxelLog onLog(onEnvironment, systemLog);
  EXPECT_TRUE(onLog.enabled());
  onEnvironment.variables.clear();
  onLog.write("still on");
  EXPECT_EQ(systemLog.lines, (std::vector<std::string>{"[MoxelCursor] still on"}));
  EXPECT_EQ(onEnvironment.reads, 1);
}

TEST(MoxelLog, ReadsTheEnvironmentOnFirstUseNotAtConstruction) {
  FakeEnvironment environment;
  FakeSystemLog systemLog;
  MoxelLog log(environment, systemLog);
  environment.set("MOXEL_DEBUG", "1");

  log.write("hello");

  EXPECT_EQ(systemLog.lines, (std::vector<std::string>{"[MoxelCursor] hello"}));
}

TEST(MoxelLog, WritesFormatCharactersVerbatim) {
  const std::string hostile = "%s %d %n %% %@ {} \\n";
  FakeEnvironment environment;
  environment.set("MOXEL_DEBUG", "1");
  FakeSystemLog systemLog;
  MoxelLog log(environment, systemLog);

  log.write(hostile);
  logDiagnostic(systemLog, hostile);

  std::string line(kLogPrefix);
  line.append(hostile);
  EXPECT_EQ(systemLog.lines, (std::vector<std::string>{line, line}));
}

TEST(MoxelLog, DiagnosticLinesIgnoreTheSwitch) {
  for (const char* value : {"0", "1"}) {
    FakeEnvironment environment;
    environment.set("MOXEL_DEBUG", value);
    FakeSystemLog systemLog;
    MoxelLog log(environment, systemLog);
    log.write("debug");

    logDiagnostic(systemLog, "paste failed");

    EXPECT_EQ(systemLog.lines.back(), "[MoxelCursor] paste failed") << value;
  }
}

}  // namespace
}  // namespace moxel
