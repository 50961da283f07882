// Asking another application to come to the front: the request is answered at once, the switch
// happens later on virtual time, late or never as the application was set up to behave.
#include "platform/sim/desktop/sim_running_applications.h"

#include <gtest/gtest.h>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

using sim::SimActivation;
using Outcome = SimActivation::Outcome;

class SimActivationTest : public SimDesktopTest {
 protected:
  SimActivationTest()
      : desk(sim().desktop()),
        front(desk.app("com.example.Front", "Front").frontmost()),
        target(desk.app("com.example.Target", "Target")) {}

  sim::SimRunningApplications& apps() { return sim().desktop().applications(); }
  std::optional<ProcessId> frontPid() {
    const auto app = platform().runningApplications.frontmostApplication();
    return app ? std::optional(app->pid) : std::nullopt;
  }

  sim::SimDesktopBuilder desk;
  sim::SimAppBuilder front;
  sim::SimAppBuilder target;
};

TEST_F(SimActivationTest, TheTargetComesForwardLateOrNeverAsItWasSetUp) {
  struct Row {
    const char* name;
    std::optional<SimActivation> activation;
    bool accepted;
    // When it is in front, in seconds after the request; absent: never.
    std::optional<double> frontAfter;
  };
  const Row rows[] = {
      {"as usual", std::nullopt, true, SimActivation::kDefaultDelaySeconds},
      {"slowly", SimActivation{Outcome::comesForward, 0.4}, true, 0.4},
      {"at once", SimActivation{Outcome::comesForward, 0}, true, 0},
      {"request taken, focus never handed over", SimActivation{Outcome::staysBehind, 0.05}, true,
       std::nullopt},
      {"refused", SimActivation{Outcome::refused, 0.05}, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    apps().bringToFront(front.pid());
    apps().setActivation(target.pid(), row.activation.value_or(SimActivation{}));
    const double start = platform().clock.monotonicSeconds();
    EXPECT_EQ(platform().runningApplications.activate(target.pid()), row.accepted);
    EXPECT_EQ(frontPid(), front.pid()) << "activation is never immediate";
    if (row.frontAfter) {
      if (*row.frontAfter > 0) {
        sim().scheduler().advanceTo(start + *row.frontAfter - 0.001);
        EXPECT_EQ(frontPid(), front.pid());
      }
      sim().scheduler().advanceTo(start + *row.frontAfter);
      EXPECT_EQ(frontPid(), target.pid());
    } else {
      sim().scheduler().advance(10);
      EXPECT_EQ(frontPid(), front.pid());
    }
    ASSERT_FALSE(apps().activationRequests().empty());
    EXPECT_EQ(apps().activationRequests().back().pid, target.pid());
    EXPECT_EQ(apps().activationRequests().back().accepted, row.accepted);
    EXPECT_EQ(apps().activationRequests().back().atSeconds, start);
  }
}

TEST_F(SimActivationTest, WhatCannotBeActivatedIsRefusedAtOnce) {
  const auto daemon = desk.app("com.example.Daemon", "Daemon", ActivationPolicy::prohibited);
  EXPECT_FALSE(platform().runningApplications.activate(daemon.pid()));
  EXPECT_FALSE(platform().runningApplications.activate(9999));
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(frontPid(), front.pid());
}

TEST_F(SimActivationTest, AnApplicationThatQuitsBeforeItsTurnNeverComesForward) {
  apps().setActivation(target.pid(), {Outcome::comesForward, 0.3});
  ASSERT_TRUE(platform().runningApplications.activate(target.pid()));
  sim().scheduler().advance(0.1);
  sim().desktop().quit(target.pid());
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(frontPid(), front.pid());
}

TEST_F(SimActivationTest, APendingActivationStillLandsAfterAClickOnAnotherApplication) {
  apps().setActivation(target.pid(), {Outcome::comesForward, 0.3});
  ASSERT_TRUE(platform().runningApplications.activate(target.pid()));
  sim().scheduler().advance(0.1);
  // The user clicks the first application meanwhile; the pending request still lands after it.
  apps().bringToFront(front.pid());
  sim().scheduler().runUntilIdle();
  EXPECT_EQ(frontPid(), target.pid());
}

}  // namespace
}  // namespace moxel
