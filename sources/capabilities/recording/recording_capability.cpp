// The recording capability's manifest and activation bookkeeping.
#include "capabilities/recording/recording_capability.h"

#include <string>

namespace moxel {

RecordingCapability::RecordingCapability(const Platform& platform) : platform_(platform) {}

const CapabilityManifest& RecordingCapability::staticManifest() {
  static const CapabilityManifest manifest = [] {
    const std::string record = "⌘⇧6", pen = "⌘⇧7", highlighter = "⌘⇧8";
    return CapabilityManifest{
        .id = "moxel.screen-recording",
        .name = "Screen Recording",
        .summary = record +
                   " to record. ⌥ + scroll zooms, hold ⌥ to move the view, tap ⌥ twice for the "
                   "whole screen, " +
                   pen + " / " + highlighter + " to draw.",
        .version = "1.0",
        .permissions = {Permission::screenRecording, Permission::accessibility},
        .shortcuts = {record, pen, highlighter},
        // Not built yet: it is listed but never switched on.
        .available = false,
    };
  }();
  return manifest;
}

void RecordingCapability::activate(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
}

void RecordingCapability::deactivate() {
  host_.reset();
}

}  // namespace moxel
