// The notes capability's manifest, and what it runs while active: the note windows with their
// store, the drop zone over their text and the ⌥ gesture that makes new notes. Hooks hold the
// capability only while it is active; after deactivation they answer safe values.
#include "capabilities/notes/notes_capability.h"

#include <set>
#include <string>
#include <vector>

#include "capabilities/notes/note_labels.h"

namespace moxel {
namespace {

// How long each card a note took takes to leave the companion: a hint about the cards it could
// not take waits for them, so the two hints do not talk over each other.
constexpr double kAddedCardSeconds = 0.4;

}  // namespace

NotesCapability::NotesCapability(const Platform& platform)
    : platform_(platform),
      log_(platform.environment, platform.systemLog),
      finder_(platform.appleScript, platform.systemLog),
      webAccessibility_(platform.runningApplications, platform.accessibility),
      context_({platform.accessibility, platform.windowList, platform.runningApplications, finder_,
                webAccessibility_}),
      settings_(std::make_shared<NotesSettings>(platform.defaults, platform.locations,
                                                platform.systemLog)),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations),
      noteLog_(platform.fileSystem, platform.clock, platform.locations.homeFolder()) {}

NotesCapability::~NotesCapability() {
  deactivate();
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
  notes_ = std::make_unique<NotesController>(platform_, NoteStore::servicesOf(platform_),
                                             settings_->folder(), noteLog_);
  notes_->carriedScreenshots = [this] {
    const auto current = host_.lock();
    return current ? current->carried() : std::vector<HeldScreenshot>{};
  };
  notes_->onScreenshotsTaken = [this](const std::vector<Uuid>& ids) {
    if (const auto current = host_.lock()) current->delivered(ids, addedToNoteHint(ids.size()));
  };
  notes_->onScreenshotsRefused = [this](std::size_t notTaken, std::size_t taken) {
    platform_.scheduler.mainQueue().asyncAfter(
        double(taken) * kAddedCardSeconds,
        [host = host_, hint = notAddedToNoteHint(notTaken, taken)] {
          if (const auto current = host.lock()) current->refused(hint);
        });
  };
  notes_->restore();
  if (const auto shared = host_.lock()) {
    // Only the text takes a double-click as "add": the strips move the window and the chip
    // opens the note's origin, so the zone and its hint cover the text alone.
    shared->setDropZone(
        DropZone(std::string(kDropZoneHint),
                 [this](Point point) { return notes_ && notes_->textContainsPoint(point); }),
        staticManifest().id);
  }
  summoner_ = std::make_unique<NoteSummoner>(platform_, context_, *settings_, noteLog_);
  summoner_->isBlocked = [this] {
    const auto alive = host_.lock();
    return !alive || alive->isScreenBusy();
  };
  summoner_->isOverOwnWindow = [this](Point point) {
    return notes_ && notes_->containsPoint(point);
  };
  summoner_->onSummon = [this](Point point, const NoteOrigin& origin) {
    log_.write("note from " + std::string(rawValue(origin.kind)) + ": " + origin.label());
    if (notes_) notes_->create(point, origin);
  };
  summoner_->start();
}

void NotesCapability::deactivate() {
  if (summoner_) summoner_->stop();
  summoner_.reset();
  if (notes_) {
    // Closed but kept marked open, so the same windows come back at the next activation.
    std::vector<Uuid> ids;
    for (const auto& entry : notes_->open()) ids.push_back(entry.first);
    for (const Uuid& id : ids) {
      notes_->store().update(id, [](Note& note) { note.isOpen = true; });
      notes_->closePanel(id);
    }
    notes_->store().flush();
    notes_.reset();
  }
  if (const auto host = host_.lock()) host->setDropZone(std::nullopt, staticManifest().id);
  host_.reset();
}

// The rows stay with the capability, since their buttons act on them; a folder chosen while the
// capability is inactive is only stored, and the next controller starts in it.
SettingsRows NotesCapability::settingsView() {
  if (!rows_) {
    rows_ = std::make_unique<NotesSettingsRows>(settings_, folders_,
                                                [this](const std::filesystem::path& folder) {
                                                  if (notes_) notes_->switchFolder(folder);
                                                });
  }
  return rows_->rows();
}

MenuItems NotesCapability::menuItems() {
  if (!notes_) return {};
  std::set<Uuid> keeping;
  for (const auto& entry : notes_->open()) keeping.insert(entry.first);
  notes_->store().refresh(keeping);
  return notes_->menuItems();
}

}  // namespace moxel
