// Which applications are terminals: their exact identifiers and nothing that merely looks alike.
#include "app/delivery/terminal_applications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxel {
namespace {

TEST(TerminalApplicationsTest, TerminalsAreKnownByTheirExactIdentifier) {
  struct Row {
    std::string bundleID;
    bool terminal;
  };
  const std::vector<Row> rows{
      {"com.apple.Terminal", true},
      {"com.googlecode.iterm2", true},
      {"dev.warp.Warp-Stable", true},
      {"app.tabby", true},
      {"com.apple.terminal", false},
      {"COM.APPLE.TERMINAL", false},
      {"com.apple.Terminal.helper", false},
      {"org.example.com.apple.Terminal", false},
      {"io.alacrittyx", false},
      {"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PasteTarget::isTerminalBundleID(row.bundleID), row.terminal) << row.bundleID;
  }
  for (const auto id : PasteTarget::terminalBundleIDs) {
    EXPECT_TRUE(PasteTarget::isTerminalBundleID(id)) << id;
  }
}

}  // namespace
}  // namespace moxel
