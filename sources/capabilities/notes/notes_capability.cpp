// The notes capability's manifest, and the gesture it runs while active. Until the note windows
// exist, a summoning click is only logged with the place it was made.
#include "capabilities/notes/notes_capability.h"

namespace moxel {

NotesCapability::NotesCapability(const Platform& platform)
    : platform_(platform),
      log_(platform.environment, platform.systemLog),
      finder_(platform.appleScript, platform.systemLog),
      webAccessibility_(platform.runningApplications, platform.accessibility),
      context_({platform.accessibility, platform.windowList, platform.runningApplications, finder_,
                webAccessibility_}),
      settings_(platform.defaults, platform.locations.homeFolder()),
      noteLog_(platform.fileSystem, platform.clock, platform.locations.homeFolder()) {}

NotesCapability::~NotesCapability() {
  summoner_.reset();
}

const CapabilityManifest& NotesCapability::staticManifest() {
  static const CapabilityManifest manifest{
      .id = "moxel.notes",
      .name = "Notes",
      .summary = "Hold ⌥ on empty space and click for a note.",
      .version = "1.0",
      .permissions = {Permission::accessibility},
      .shortcuts = {"hold ⌥"},
  };
  return manifest;
}

void NotesCapability::activate(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
  summoner_ = std::make_unique<NoteSummoner>(platform_, context_, settings_, noteLog_);
  summoner_->isBlocked = [this] {
    const auto host = host_.lock();
    return !host || host->isScreenBusy();
  };
  summoner_->onSummon = [this](Point, const NoteOrigin& origin) {
    log_.write("note from " + origin.label());
  };
  summoner_->start();
}

void NotesCapability::deactivate() {
  if (summoner_) summoner_->stop();
  summoner_.reset();
  host_.reset();
}

}  // namespace moxel
