// The simulated alerts, answered by button title in order, and the login item that the system
// may refuse to change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_alerts.h"
#include "platform/sim/desktop/sim_login_items.h"

namespace moxel::sim {
namespace {

TEST(SimAlertsTest, AnswersInOrderAndFallsBackToTheDefaultButton) {
  SimAlerts alerts;
  const AlertRequest alert{"Move?", "Text", {"Move", "Quit"}};
  alerts.answer("Quit");
  alerts.answer("Nonsense");
  EXPECT_EQ(alerts.runModal(alert), 1);
  EXPECT_EQ(alerts.runModal(alert), 0);  // no such button: the default one
  EXPECT_EQ(alerts.runModal(alert), 0);  // nothing queued
  ASSERT_EQ(alerts.shown().size(), 3u);
  EXPECT_EQ(alerts.shown()[0].pressed, "Quit");
  EXPECT_EQ(alerts.shown()[2].pressed, "Move");
}

class SimLoginItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "login-items-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path file() const { return folder_ / "agent" / "login-items"; }
  void write(const std::string& bytes) const {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }

  std::filesystem::path folder_;
};

TEST_F(SimLoginItemsTest, ARefusedChangeKeepsTheStatus) {
  SimLoginItems items(file());
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
  EXPECT_FALSE(items.registerApplication());
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
  items.setFailure("denied");
  EXPECT_EQ(items.unregisterApplication(), "denied");
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

TEST_F(SimLoginItemsTest, TheStatusOutlivesTheProcessInItsFile) {
  {
    SimLoginItems items(file());
    EXPECT_FALSE(items.registerApplication());
  }
  EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::enabled);
  {
    SimLoginItems items(file());
    items.setStatus(LoginItemStatus::requiresApproval);
  }
  EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::requiresApproval);
  {
    SimLoginItems items(file());
    EXPECT_FALSE(items.unregisterApplication());
  }
  EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::notRegistered);
  // Nothing but the file itself is left in its folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"login-items"}));
}

TEST_F(SimLoginItemsTest, AFileThatNamesNoStatusIsAnItemNeverRegistered) {
  const std::string contents[] = {
      "",    "enabled-ish\n", "ENABLED\n", std::string(4096, 'x'), std::string("enabled\0", 8),
      "\n\n"};
  for (const std::string& bytes : contents) {
    write(bytes);
    EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::notRegistered) << bytes.size();
  }
  write("enabled\r\n");
  EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::enabled);
  std::filesystem::remove(file());
  std::filesystem::create_directories(file());  // a folder where the file should be
  EXPECT_EQ(SimLoginItems(file()).status(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace moxel::sim
