// The notes capability's manifest and activation bookkeeping.
#include "capabilities/notes/notes_capability.h"

namespace moxel {

NotesCapability::NotesCapability(const Platform& platform) : platform_(platform) {}

const CapabilityManifest& NotesCapability::staticManifest() {
  static const CapabilityManifest manifest{
      .id = "moxel.notes",
      .name = "Notes",
      .summary = "Hold ⌥ on empty space and click for a note.",
      .version = "1.0",
      .permissions = {Permission::accessibility},
      .shortcuts = {"hold ⌥"},
      // Not built yet: it is listed but never switched on.
      .available = false,
  };
  return manifest;
}

void NotesCapability::activate(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
}

void NotesCapability::deactivate() {
  host_.reset();
}

}  // namespace moxel
