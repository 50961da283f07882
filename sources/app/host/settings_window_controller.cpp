// Showing the settings window: the model is refreshed before the window appears, so a
// permission granted meanwhile shows as granted.
#include "app/host/settings_window_controller.h"

namespace moxel {

namespace {

std::set<Permission> grantedNow(const Permissions& permissions) {
  std::set<Permission> granted;
  for (Permission permission : kAllPermissions) {
    if (permissions.isGranted(permission)) granted.insert(permission);
  }
  return granted;
}

}  // namespace

SettingsModel::SettingsModel(CapabilityRegistry& capabilities, const Permissions& permissions)
    : capabilities_(capabilities), permissions_(permissions), granted_(grantedNow(permissions)) {}

void SettingsModel::refresh() {
  granted_ = grantedNow(permissions_);
}

SettingsWindowController::SettingsWindowController(SettingsModel model, ApplicationShell& shell)
    : model_(std::move(model)), shell_(shell) {}

void SettingsWindowController::show() {
  model_.refresh();
  hasWindow_ = true;
  shell_.activate();
  ++shownCount_;
  if (onShown) onShown();
}

}  // namespace moxel
