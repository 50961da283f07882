// The simulated desktop's process table of applications. Launching and quitting happen here;
// the window server and the accessibility trees learn of a quit through SimDesktop, which owns
// all three.
#pragma once

#include <optional>
#include <vector>

#include "platform/running_applications.h"

namespace moxel::sim {

class SimRunningApplications final : public RunningApplications {
 public:
  explicit SimRunningApplications(ProcessId currentProcessId) : currentPid_(currentProcessId) {}

  std::vector<RunningApplication> applications() const override { return applications_; }
  std::optional<RunningApplication> application(ProcessId pid) const override;
  std::optional<RunningApplication> frontmostApplication() const override;
  ProcessId currentProcessId() const override { return currentPid_; }

  // Registers a running application. A pid of 0 gets the next free one; the pid is returned.
  // An application launched frontmost takes that place from the others.
  ProcessId launch(RunningApplication application);
  // False when no application has that pid.
  bool quit(ProcessId pid);
  void activate(ProcessId pid);
  void setActivationPolicy(ProcessId pid, ActivationPolicy policy);

 private:
  RunningApplication* find(ProcessId pid);

  ProcessId currentPid_;
  ProcessId nextPid_ = 500;
  std::vector<RunningApplication> applications_;
};

}  // namespace moxel::sim
