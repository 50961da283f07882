// The settings window's controller and model as the status menu and the launch use them: the
// window is made on first showing and brought to the front with the application activated. What
// the window holds (the captures folder, the capability switches, launch at login, the
// permissions) arrives with the window itself.
#pragma once

#include <functional>
#include <set>

#include "app/host/capability_registry.h"
#include "kit/permission.h"
#include "kit/permissions.h"
#include "platform/application_shell.h"

namespace moxel {

// The window's model over the shared settings and the registry.
class SettingsModel {
 public:
  // Fills its set of granted permissions at once. Both must outlive the model.
  SettingsModel(CapabilityRegistry& capabilities, const Permissions& permissions);

  CapabilityRegistry& capabilities() { return capabilities_; }
  const std::set<Permission>& granted() const { return granted_; }
  // Reads the permissions afresh, since the user may have changed them in System Settings
  // while the window was closed.
  void refresh();

 private:
  CapabilityRegistry& capabilities_;
  const Permissions& permissions_;
  std::set<Permission> granted_;
};

class SettingsWindowController {
 public:
  SettingsWindowController(SettingsModel model, ApplicationShell& shell);

  SettingsModel& model() { return model_; }
  // The window exists from the first show() on.
  bool hasWindow() const { return hasWindow_; }
  int shownCount() const { return shownCount_; }

  // Refreshes the model, makes the window on first use, activates the application and brings
  // the window to the front.
  void show();

  // Told after each show(), for whoever follows what the application puts on the screen.
  std::function<void()> onShown;

 private:
  SettingsModel model_;
  ApplicationShell& shell_;
  bool hasWindow_ = false;
  int shownCount_ = 0;
};

}  // namespace moxel
