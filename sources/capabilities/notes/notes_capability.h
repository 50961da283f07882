// The notes capability as the host sees it: its manifest and its life as an inactive instance
// that can be activated against a host and deactivated again. While active it runs the ⌥
// summon gesture; the note windows and their storage grow inside it.
#pragma once

#include <memory>

#include "capabilities/notes/note_context.h"
#include "capabilities/notes/note_log.h"
#include "capabilities/notes/note_summoner.h"
#include "capabilities/notes/notes_controller.h"
#include "capabilities/notes/notes_settings.h"
#include "kit/capability.h"
#include "kit/finder.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"
#include "kit/web_accessibility.h"
#include "platform/platform.h"

namespace moxel {

class NotesCapability final : public Capability {
 public:
  // Only sets up an inactive instance: no host, no windows, no event tap.
  explicit NotesCapability(const Platform& platform);
  ~NotesCapability() override;

  // The same description for every instance and the whole run.
  static const CapabilityManifest& staticManifest();

  const CapabilityManifest& manifest() const override { return staticManifest(); }
  void activate(std::weak_ptr<MoxelHost> host) override;
  void deactivate() override;
  // "Recent Notes" and "Open Notes Folder", with the folder read afresh; none while inactive.
  MenuItems menuItems() override;
  // The notes folder and the summon switch.
  SettingsRows settingsView() override;
  DefaultsKeys defaultsKeys() const override { return NotesSettings::defaultsKeys(); }

  // The gesture while the capability is active, else null.
  const NoteSummoner* summoner() const { return summoner_.get(); }
  // The note windows and their store while the capability is active, else null.
  NotesController* notes() const { return notes_.get(); }

  // The hint while cards are carried over an open note.
  static constexpr std::string_view kDropZoneHint = "double-click to add to note";

 private:
  Platform platform_;
  std::weak_ptr<MoxelHost> host_;
  MoxelLog log_;
  Finder finder_;
  WebAccessibility webAccessibility_;
  NoteContext context_;
  std::shared_ptr<NotesSettings> settings_;
  Folders folders_;
  std::unique_ptr<NotesSettingsRows> rows_;
  NoteLog noteLog_;
  std::unique_ptr<NotesController> notes_;
  std::unique_ptr<NoteSummoner> summoner_;
};

}  // namespace moxel
