// The simulated alerts, answered by button title in order, and the login item that the system
// may refuse to change.
#include <gtest/gtest.h>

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

TEST(SimLoginItemsTest, ARefusedChangeKeepsTheStatus) {
  SimLoginItems items;
  EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
  EXPECT_FALSE(items.registerApplication());
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
  items.setFailure("denied");
  EXPECT_EQ(items.unregisterApplication(), "denied");
  EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

}  // namespace
}  // namespace moxel::sim
