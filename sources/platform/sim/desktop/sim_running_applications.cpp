// The process table of the simulated desktop: pids are handed out upward and never reused
// during a run, so a quit application's pid never comes back as a different program.
#include "platform/sim/desktop/sim_running_applications.h"

#include <algorithm>

namespace moxel::sim {

SimRunningApplications::SimRunningApplications(ProcessId currentProcessId, const Clock& clock,
                                               Scheduler& scheduler)
    : currentPid_(currentProcessId), clock_(clock), scheduler_(scheduler) {}

SimRunningApplications::~SimRunningApplications() {
  *alive_ = false;
}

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

bool SimRunningApplications::activate(ProcessId pid) {
  const RunningApplication* app = find(pid);
  const auto configured = activations_.find(pid);
  const SimActivation activation =
      configured == activations_.end() ? SimActivation{} : configured->second;
  const bool accepted = app && app->activationPolicy != ActivationPolicy::prohibited &&
                        activation.outcome != SimActivation::Outcome::refused;
  requests_.push_back({pid, clock_.monotonicSeconds(), accepted});
  if (!accepted) return false;
  if (activation.outcome == SimActivation::Outcome::comesForward) {
    scheduler_.mainQueue().asyncAfter(activation.delaySeconds, [this, alive = alive_, pid] {
      if (*alive) bringToFront(pid);
    });
  }
  return true;
}

ProcessId SimRunningApplications::launch(RunningApplication application) {
  if (application.pid == 0 || find(application.pid)) {
    while (nextPid_ == currentPid_ || find(nextPid_)) ++nextPid_;
    application.pid = nextPid_++;
  }
  nextPid_ = std::max(nextPid_, application.pid + 1);
  if (!application.launchDate) application.launchDate = clock_.now();
  const ProcessId pid = application.pid;
  const bool frontmost = application.isFrontmost;
  application.isFrontmost = false;
  applications_.push_back(std::move(application));
  if (frontmost) bringToFront(pid);
  return pid;
}

bool SimRunningApplications::quit(ProcessId pid) {
  activations_.erase(pid);
  return std::erase_if(applications_, [pid](const auto& app) { return app.pid == pid; }) > 0;
}

void SimRunningApplications::bringToFront(ProcessId pid) {
  RunningApplication* app = find(pid);
  if (!app) return;
  const bool already = app->isFrontmost;
  for (auto& each : applications_) each.isFrontmost = each.pid == pid;
  if (!already && frontmostObserver_) frontmostObserver_(pid);
}

void SimRunningApplications::setActivationPolicy(ProcessId pid, ActivationPolicy policy) {
  if (auto* app = find(pid)) app->activationPolicy = policy;
}

void SimRunningApplications::setActivation(ProcessId pid, SimActivation activation) {
  activations_.insert_or_assign(pid, activation);
}

RunningApplication* SimRunningApplications::find(ProcessId pid) {
  for (auto& app : applications_) {
    if (app.pid == pid) return &app;
  }
  return nullptr;
}

}  // namespace moxel::sim
