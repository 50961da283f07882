// The process table of the simulated desktop: pids are handed out upward and never reused
// during a run, so a quit application's pid never comes back as a different program.
#include "platform/sim/sim_running_applications.h"

#include <algorithm>

namespace moxel::sim {

std::optional<RunningApplication> SimRunningApplications::application(ProcessId pid) const {
  for (const auto& app : applications_) {
    if (app.pid == pid) return app;
  }
  return std::nullopt;
}

std::optional<RunningApplication> SimRunningApplications::frontmostApplication() const {
  for (const auto& app : applications_) {
    if (app.isFrontmost) return app;
  }
  return std::nullopt;
}

ProcessId SimRunningApplications::launch(RunningApplication application) {
  if (application.pid == 0 || find(application.pid)) {
    while (nextPid_ == currentPid_ || find(nextPid_)) ++nextPid_;
    application.pid = nextPid_++;
  }
  nextPid_ = std::max(nextPid_, application.pid + 1);
  const ProcessId pid = application.pid;
  const bool frontmost = application.isFrontmost;
  application.isFrontmost = false;
  applications_.push_back(std::move(application));
  if (frontmost) activate(pid);
  return pid;
}

bool SimRunningApplications::quit(ProcessId pid) {
  return std::erase_if(applications_, [pid](const auto& app) { return app.pid == pid; }) > 0;
}

void SimRunningApplications::activate(ProcessId pid) {
  if (!find(pid)) return;
  for (auto& app : applications_) app.isFrontmost = app.pid == pid;
}

void SimRunningApplications::setActivationPolicy(ProcessId pid, ActivationPolicy policy) {
  if (auto* app = find(pid)) app->activationPolicy = policy;
}

RunningApplication* SimRunningApplications::find(ProcessId pid) {
  for (auto& app : applications_) {
    if (app.pid == pid) return &app;
  }
  return nullptr;
}

}  // namespace moxel::sim
