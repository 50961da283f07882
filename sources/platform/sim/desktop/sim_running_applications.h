// The simulated desktop's process table of applications. Launching and quitting happen here;
// the window server and the accessibility trees learn of a quit through SimDesktop, which owns
// all three. Activation on request takes a moment, as on the real system, and an application
// can be set to come forward late or never.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/running_applications.h"
#include "platform/scheduler.h"

namespace moxel::sim {

// How an application answers `activate`.
struct SimActivation {
  enum class Outcome {
    comesForward,
    // The request is taken, but the system never hands the application the focus.
    staysBehind,
    // The request is refused outright: `activate` answers false.
    refused,
  };
  // The window server's usual moment between the request and the switch.
  static constexpr double kDefaultDelaySeconds = 0.05;

  Outcome outcome = Outcome::comesForward;
  double delaySeconds = kDefaultDelaySeconds;
};

class SimRunningApplications final : public RunningApplications {
 public:
  SimRunningApplications(ProcessId currentProcessId, const Clock& clock, Scheduler& scheduler);
  ~SimRunningApplications() override;

  std::vector<RunningApplication> applications() const override { return applications_; }
  std::optional<RunningApplication> application(ProcessId pid) const override;
  std::optional<RunningApplication> frontmostApplication() const override;
  ProcessId currentProcessId() const override { return currentPid_; }
  // Comes forward on the main queue after the application's activation delay, unless it quit
  // meanwhile; background-only applications cannot be activated.
  bool activate(ProcessId pid) override;

  // Registers a running application. A pid of 0 gets the next free one; the pid is returned.
  // An application launched frontmost takes that place from the others.
  ProcessId launch(RunningApplication application);
  // False when no application has that pid.
  bool quit(ProcessId pid);
  // The application is frontmost now: the user clicked it, or a fixture puts it there.
  void bringToFront(ProcessId pid);
  void setActivationPolicy(ProcessId pid, ActivationPolicy policy);
  void setActivation(ProcessId pid, SimActivation activation);
  // Told, at once, of every application that becomes frontmost from another one (not of one
  // brought forward while it already was); one observer, the application shell.
  void setFrontmostObserver(std::function<void(ProcessId)> observer) {
    frontmostObserver_ = std::move(observer);
  }

  struct ActivationRequest {
    ProcessId pid = 0;
    double atSeconds = 0;  // monotonic
    bool accepted = false;
  };
  // Every `activate` asked so far, oldest first.
  const std::vector<ActivationRequest>& activationRequests() const { return requests_; }

 private:
  RunningApplication* find(ProcessId pid);

  ProcessId currentPid_;
  const Clock& clock_;
  Scheduler& scheduler_;
  ProcessId nextPid_ = 500;
  std::vector<RunningApplication> applications_;
  std::unordered_map<ProcessId, SimActivation> activations_;
  std::vector<ActivationRequest> requests_;
  std::function<void(ProcessId)> frontmostObserver_;
  // Pending activations do nothing once the table is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
