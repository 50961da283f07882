// The fixture of every test that needs the platform: each test gets a fresh simulated desktop
// with a home folder of its own, so no test sees another's files, defaults or clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_platform.h"

namespace moxel {

// The system log's diagnostic lines, without their time stamps and their "[MoxelCursor] "
// prefix; other lines are left out.
inline std::vector<std::string> diagnosticLines(const sim::SimSystemLog& log) {
  static constexpr std::string_view kPrefix = "[MoxelCursor] ";
  std::vector<std::string> lines;
  for (const auto& line : log.lines()) {
    const auto at = line.find(kPrefix);
    if (at != std::string::npos) lines.push_back(line.substr(at + kPrefix.size()));
  }
  return lines;
}

class SimDesktopTest : public ::testing::Test {
 protected:
  SimDesktopTest() : SimDesktopTest(sim::SimConfig{}) {}
  // For a fixture whose tests all need a setting of their own (a denied permission, an
  // environment variable): pass the configuration from the derived fixture's constructor.
  explicit SimDesktopTest(sim::SimConfig config) : sim_(sim::makePlatform(std::move(config))) {}

  sim::SimPlatform& sim() { return *sim_; }
  Platform& platform() { return sim_->platform(); }

  std::vector<std::string> logLines() { return diagnosticLines(sim_->systemLog()); }

 private:
  std::unique_ptr<sim::SimPlatform> sim_;
};

}  // namespace moxel
