// The plug-in contract: what every capability implements, and its constant description.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/defaults_keys.h"
#include "kit/moxel_host.h"
#include "kit/permission.h"
#include "kit/settings_row.h"
#include "platform/menu_item.h"

namespace moxel {

struct CapabilityManifest {
  std::string id;       // also the owner of its claims and the text stored when it is disabled
  std::string name;     // display name
  std::string summary;  // one sentence
  std::string version;
  std::set<Permission> permissions;
  std::vector<std::string> shortcuts;  // shown as key chips, e.g. "⌘⇧3"
  // False while the capability is not built yet: it is never activated, and says so rather
  // than being reported on while it does nothing.
  bool available = true;
};

// Capabilities are constructed inactive: no taps, no windows, no change to the system. The same
// instance may be activated again after a deactivation, never twice without one between.
class Capability {
 public:
  virtual ~Capability() = default;

  // The same value for the life of the process.
  virtual const CapabilityManifest& manifest() const = 0;
  // Called once as the application launches, before anything is activated, whether or not the
  // capability is switched on and its permissions granted: puts in place what a run that ended
  // without its quit path left on disk. Nothing by default.
  virtual void recoverLeftovers(MoxelHost& /*host*/) {}
  virtual void activate(std::weak_ptr<MoxelHost> host) = 0;
  // Stops the work, undoes what it changed in the system and drops the host.
  virtual void deactivate() = 0;
  // Asked every time the status menu opens.
  virtual MenuItems menuItems() { return {}; }
  // Options shown under the capability's switch in the settings window, asked afresh at every
  // showing; none by default.
  virtual SettingsRows settingsView() { return {}; }
  // The keys the capability keeps in the user defaults, with the kind each is read as; none by
  // default.
  virtual DefaultsKeys defaultsKeys() const { return {}; }
};

}  // namespace moxel
