// Activation bookkeeping of the capabilities and the stored list of those switched off.
#include "app/host/capability_registry.h"

#include <algorithm>

#include "capabilities/notes/notes_capability.h"
#include "capabilities/recording/recording_capability.h"
#include "capabilities/screenshots/screenshots_capability.h"

namespace moxel {

CapabilityList CapabilityRegistry::builtIn(const Platform& platform) {
  return {std::make_shared<ScreenshotsCapability>(platform),
          std::make_shared<NotesCapability>(platform),
          std::make_shared<RecordingCapability>(platform)};
}

CapabilityRegistry::CapabilityRegistry(CapabilityList all, UserDefaults& defaults,
                                       Permissions& permissions, MoxelLog& log)
    : all_(std::move(all)), defaults_(defaults), permissions_(permissions), log_(log) {
  // Ids of capabilities that no longer exist stay in the set and are written back with the
  // next change, so a capability that returns finds its old choice.
  if (auto stored = defaults_.texts(kDisabledKey))
    disabledIDs_.insert(stored->begin(), stored->end());
}

bool CapabilityRegistry::isEnabled(const Capability& capability) const {
  return !disabledIDs_.contains(capability.manifest().id);
}

CapabilityList CapabilityRegistry::enabled() const {
  CapabilityList result;
  std::copy_if(all_.begin(), all_.end(), std::back_inserter(result),
               [this](const auto& capability) { return isEnabled(*capability); });
  return result;
}

std::set<Permission> CapabilityRegistry::neededPermissions() const {
  std::set<Permission> needed{Permission::accessibility};
  for (const auto& capability : enabled())
    needed.insert(capability->manifest().permissions.begin(),
                  capability->manifest().permissions.end());
  return needed;
}

void CapabilityRegistry::recoverLeftovers(MoxelHost& host) {
  for (const auto& capability : all_) capability->recoverLeftovers(host);
}

void CapabilityRegistry::start(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
  for (const auto& capability : enabled()) activate(*capability);
}

void CapabilityRegistry::setEnabled(const std::string& id, bool on) {
  const bool isOn = !disabledIDs_.contains(id);
  if (isOn == on) return;
  const auto found = std::find_if(all_.begin(), all_.end(), [&id](const auto& capability) {
    return capability->manifest().id == id;
  });
  if (found == all_.end()) return;
  Capability& capability = **found;

  if (on)
    disabledIDs_.erase(id);
  else
    disabledIDs_.insert(id);
  // A std::set iterates in ascending order, which is the stored order.
  defaults_.set(kDisabledKey, std::vector<std::string>(disabledIDs_.begin(), disabledIDs_.end()));

  if (on) {
    for (Permission permission : kAllPermissions) {
      if (capability.manifest().permissions.contains(permission) &&
          !permissions_.isGranted(permission)) {
        permissions_.allow(permission);
      }
    }
    activate(capability);
  } else {
    deactivate(capability);
  }
}

void CapabilityRegistry::stopAll() {
  for (const auto& capability : all_) deactivate(*capability);
}

void CapabilityRegistry::activate(Capability& capability) {
  const std::string id = capability.manifest().id;
  auto host = host_.lock();
  if (!host) return;
  if (active_.contains(id)) return;
  if (!capability.manifest().available) {
    log_.write("capability not available: " + id);
    return;
  }
  active_.insert(id);
  capability.activate(host);
  log_.write("capability on: " + id);
}

void CapabilityRegistry::deactivate(Capability& capability) {
  const std::string id = capability.manifest().id;
  if (active_.erase(id) == 0) return;
  capability.deactivate();
  onDeactivated_(id);
  log_.write("capability off: " + id);
}

}  // namespace moxel
