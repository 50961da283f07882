// The desktop other applications live on: displays, running applications, their windows,
// their accessibility trees and the user's input, kept as one source of truth. Launching and
// quitting go through here so that an application's windows and elements come and go with it.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/permission_authority.h"
#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_accessibility.h"
#include "platform/sim/desktop/sim_displays.h"
#include "platform/sim/desktop/sim_event_taps.h"
#include "platform/sim/desktop/sim_input.h"
#include "platform/sim/desktop/sim_key_events.h"
#include "platform/sim/desktop/sim_running_applications.h"
#include "platform/sim/desktop/sim_window_server.h"

namespace moxel::sim {

struct SimDesktopConfig {
  // This process, an accessory application like the real one.
  ProcessId ownPid = 4242;
  std::string ownBundleIdentifier = "com.moxel.dazuvu";
  std::string ownName = "Moxel Dazuvu";
  // The primary display; an empty rectangle leaves the desktop without displays.
  Rect primaryDisplayBounds{0, 0, 1440, 900};
  double primaryDisplayScale = 2;
};

class SimDesktop {
 public:
  SimDesktop(const Clock& clock, Scheduler& scheduler, const PermissionAuthority& permissions,
             const SimDesktopConfig& config = {});

  SimDisplays& displays() { return displays_; }
  SimRunningApplications& applications() { return applications_; }
  SimWindowServer& windowServer() { return windowServer_; }
  SimAccessibility& accessibility() { return accessibility_; }
  SimEventTaps& eventTaps() { return eventTaps_; }
  SimInput& input() { return input_; }
  // Synthesized key presses, and the applications' side of every key that reaches them.
  SimKeyEvents& keyEvents() { return keyEvents_; }

  // Registers the application and gives it its application element; answers its pid.
  ProcessId launch(RunningApplication application);
  // The application's windows close and its elements go with it.
  void quit(ProcessId pid);

 private:
  SimDisplays displays_;
  SimRunningApplications applications_;
  SimWindowServer windowServer_;
  SimAccessibility accessibility_;
  SimEventTaps eventTaps_;
  SimInput input_;
  SimKeyEvents keyEvents_;
};

}  // namespace moxel::sim
