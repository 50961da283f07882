// Putting the desktop together: this process is a running application from the start, as it is
// on the real system, so its own windows have an owner with a name.
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

SimDesktop::SimDesktop(const Clock& clock, Scheduler& scheduler,
                       const PermissionAuthority& permissions, const SimDesktopConfig& config)
    : applications_(config.ownPid, clock, scheduler),
      windowServer_(applications_, permissions),
      accessibility_(scheduler, permissions, applications_, windowServer_),
      eventTaps_(clock, scheduler, permissions),
      input_(clock, eventTaps_),
      keyEvents_(clock, scheduler, permissions, applications_, eventTaps_, input_) {
  if (!config.primaryDisplayBounds.isEmpty()) {
    DisplayInfo primary;
    primary.id = 1;
    primary.bounds = config.primaryDisplayBounds;
    primary.scale = config.primaryDisplayScale;
    primary.isPrimary = true;
    displays_.add(primary);
  }
  RunningApplication own;
  own.pid = config.ownPid;
  own.bundleIdentifier = config.ownBundleIdentifier;
  own.localizedName = config.ownName;
  own.activationPolicy = ActivationPolicy::accessory;
  launch(std::move(own));
}

ProcessId SimDesktop::launch(RunningApplication application) {
  const ProcessId pid = applications_.launch(std::move(application));
  accessibility_.applicationNode(pid);
  return pid;
}

void SimDesktop::quit(ProcessId pid) {
  windowServer_.closeWindowsOf(pid);
  accessibility_.removeApplication(pid);
  applications_.quit(pid);
}

}  // namespace moxel::sim
