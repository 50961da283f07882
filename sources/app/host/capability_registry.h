// Owns the capabilities, remembers which the user switched off, activates and deactivates them
// against the host, and derives the permissions the application needs. Registry order is the
// order of every list that shows capabilities: activation, deactivation, menu and settings.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/capability.h"
#include "kit/moxel_log.h"
#include "kit/permission.h"
#include "kit/permissions.h"
#include "platform/platform.h"
#include "platform/user_defaults.h"

namespace moxel {

using CapabilityList = std::vector<std::shared_ptr<Capability>>;

class CapabilityRegistry {
 public:
  // The user-defaults key of the disabled ids, stored as a sorted list of texts.
  static constexpr std::string_view kDisabledKey = "capabilities.disabled";
  static DefaultsKeys defaultsKeys() { return {{std::string(kDisabledKey), DefaultsKind::texts}}; }

  // The built-in capabilities, each a fresh inactive instance, in registry order: screenshots,
  // notes, recording.
  static CapabilityList builtIn(const Platform& platform);

  // Takes ownership of `all`, in the given order, and reads the disabled ids.
  CapabilityRegistry(CapabilityList all, UserDefaults& defaults, Permissions& permissions,
                     MoxelLog& log);
  CapabilityRegistry(const CapabilityRegistry&) = delete;
  CapabilityRegistry& operator=(const CapabilityRegistry&) = delete;

  const CapabilityList& all() const { return all_; }
  // The capabilities not switched off, in registry order.
  CapabilityList enabled() const;
  const std::set<std::string>& disabledIDs() const { return disabledIDs_; }
  bool isActive(const std::string& id) const { return active_.contains(id); }
  // Accessibility always, plus every permission of every enabled capability.
  std::set<Permission> neededPermissions() const;

  // Called once at launch, before watching starts: every capability, switched on or off, puts in
  // place what a run killed part way left on disk.
  void recoverLeftovers(MoxelHost& host);
  // Called once watching starts: keeps the host weakly and activates every enabled capability.
  void start(std::weak_ptr<MoxelHost> host);
  // Switching on asks for the capability's missing permissions and activates it once watching
  // has started; switching off deactivates it. Asking for the state it already has does
  // nothing, and so does an unknown id.
  void setEnabled(const std::string& id, bool on);
  // Deactivates every active capability in registry order.
  void stopAll();

  // Called with the id after each deactivation; the host withdraws what the id claimed.
  void setOnDeactivated(std::function<void(const std::string&)> hook) {
    onDeactivated_ = std::move(hook);
  }

 private:
  void activate(Capability& capability);
  void deactivate(Capability& capability);
  bool isEnabled(const Capability& capability) const;

  CapabilityList all_;
  std::set<std::string> disabledIDs_;
  std::set<std::string> active_;
  std::weak_ptr<MoxelHost> host_;
  std::function<void(const std::string&)> onDeactivated_ = [](const std::string&) {};
  UserDefaults& defaults_;
  Permissions& permissions_;
  MoxelLog& log_;
};

}  // namespace moxel
