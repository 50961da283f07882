// When the guide shows at launch. The first-launch mark is written only when the guide shows
// for that reason: a user who first launches without permissions sees the guide for them and
// still gets the first-launch showing once everything is granted.
#include "app/host/guide_window_controller.h"

#include <algorithm>

namespace moxel {

GuideModel::GuideModel(CapabilityRegistry& capabilities, const Permissions& permissions)
    : capabilities_(capabilities), permissions_(permissions) {}

std::vector<Permission> GuideModel::needed() const {
  const std::set<Permission> needed = capabilities_.neededPermissions();
  std::vector<Permission> ordered;
  std::copy_if(kAllPermissions.begin(), kAllPermissions.end(), std::back_inserter(ordered),
               [&needed](Permission permission) { return needed.contains(permission); });
  return ordered;
}

void GuideModel::refresh() {
  std::set<Permission> now;
  for (Permission permission : kAllPermissions) {
    if (permissions_.isGranted(permission)) now.insert(permission);
  }
  if (now != granted_) granted_ = std::move(now);
}

GuideWindowController::GuideWindowController(GuideModel model, ApplicationShell& shell,
                                             UserDefaults& defaults)
    : model_(std::move(model)), shell_(shell), defaults_(defaults) {}

void GuideWindowController::show() {
  model_.refresh();
  model_.setPage(0);
  hasWindow_ = true;
  shell_.activate();
  ++shownCount_;
  if (onShown) onShown();
}

void GuideWindowController::showOnLaunchIfNeeded() {
  const std::vector<Permission> needed = model_.needed();
  model_.refresh();
  const bool missing = std::any_of(needed.begin(), needed.end(), [this](Permission permission) {
    return !model_.granted().contains(permission);
  });
  if (missing) {
    show();
    return;
  }
  if (defaults_.flag(kSeenKey)) return;
  defaults_.set(kSeenKey, true);
  show();
}

}  // namespace moxel
