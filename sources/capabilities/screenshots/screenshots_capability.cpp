// The screenshots capability's manifest and activation bookkeeping.
#include "capabilities/screenshots/screenshots_capability.h"

namespace moxel {

ScreenshotsCapability::ScreenshotsCapability(const Platform& platform) : platform_(platform) {}

const CapabilityManifest& ScreenshotsCapability::staticManifest() {
  static const CapabilityManifest manifest{
      .id = "moxel.screenshots",
      .name = "Screenshots",
      .summary = "⌘⇧3, ⌘⇧4 or ⌘⇧5, and your cursor carries the shot.",
      .version = "1.0",
      .permissions = {Permission::screenRecording},
      .shortcuts = {"⌘⇧3", "⌘⇧4", "⌘⇧5"},
  };
  return manifest;
}

void ScreenshotsCapability::activate(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
}

void ScreenshotsCapability::deactivate() {
  host_.reset();
}

}  // namespace moxel
