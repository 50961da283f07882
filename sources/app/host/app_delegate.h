// The application object: it owns the companion's state, the settings and the capabilities,
// and it is the host the capabilities reach through MoxelHost. Capabilities hold it weakly, so
// it is always made through make(), as a shared object. The application shell, the companion
// panel and the cursor-event loop join it here.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/companion/moxel_state.h"
#include "app/delivery/cursor_event_host.h"
#include "app/delivery/finder_target.h"
#include "app/delivery/paste_job.h"
#include "app/host/app_settings.h"
#include "app/host/capability_registry.h"
#include "core/geometry.h"
#include "core/shake_gate.h"
#include "kit/finder.h"
#include "kit/moxel_host.h"
#include "kit/moxel_log.h"
#include "kit/permissions.h"
#include "kit/system_screenshot_location.h"
#include "platform/platform.h"

namespace moxel {

class AppDelegate final : public MoxelHost, public CursorEventHost {
  // Only make() can build one, so every host is a shared object capabilities can hold weakly.
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // The host over the built-in capabilities.
  static std::shared_ptr<AppDelegate> make(const Platform& platform);
  // The host over the given capabilities, in registry order.
  static std::shared_ptr<AppDelegate> make(const Platform& platform, CapabilityList capabilities);

  AppDelegate(Passkey, const Platform& platform, CapabilityList capabilities);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // MoxelHost, main queue only.
  void keptCopyFailed(Date capturedAt) override;
  using MoxelHost::carry;
  void carry(Image image, double scale, Date capturedAt, bool kept,
             std::optional<std::filesystem::path> captureFile) override;
  void carryRecording(std::filesystem::path movie, Image poster, double scale,
                      double durationSeconds) override;
  void recordingNotice(const std::string& hint) override;
  void keepRecordingForRestore(const std::filesystem::path& movie, const Image& poster,
                               double scale, double durationSeconds, Date capturedAt) override;
  void keepForRestore(std::vector<StashedCapture> captures) override;
  std::vector<std::filesystem::path> captureFilesInUse() const override;
  std::vector<HeldScreenshot> carried() const override;
  void delivered(const std::vector<Uuid>& ids, const std::string& hint) override;
  void refused(const std::string& hint) override;
  void setCaptureUIVisible(bool visible, const std::string& owner) override;
  void setExclusive(bool exclusive, const std::string& owner) override;
  bool isScreenBusy() const override;
  void setDropZone(std::optional<DropZone> zone, const std::string& owner) override;
  std::filesystem::path capturesFolder() const override;

  // The first registered zone that contains the point (window-system space); absent when none
  // does. The point is the pointer's current location, never a cursor event's.
  std::optional<DropZone> dropZone(Point point) const override;

  MoxelState& state() override { return state_; }
  const MoxelState& state() const { return state_; }
  AppSettings& settings() { return settings_; }
  CapabilityRegistry& capabilities() { return capabilities_; }
  const CapabilityRegistry& capabilities() const { return capabilities_; }
  const ShakeGate& shake() const { return shake_; }
  // Who claims capture-interface visibility now, by owner; the companion hides while any does.
  const std::set<std::string>& captureUIOwners() const { return captureUIOwners_; }
  ShakeGate& shake() override { return shake_; }
  Permissions& permissions() { return permissions_; }
  MoxelLog& log() override { return log_; }
  // Saving cards into folders, for the Finder drops and the terminal pastes.
  FinderTarget& finderTarget() { return finderTarget_; }
  // The running paste jobs and the clipboard remembered at the last click.
  PasteJobs& pasteJobs() { return pasteJobs_; }
  // The keys the host and every capability, switched off or on, keep in the user defaults.
  DefaultsKeys defaultsKeys() const;

 private:
  // After a capability's deactivation: releases whatever it claimed under its id. Claims under
  // other owners are the capability's own to release.
  void withdraw(const std::string& owner);
  // The carry hint, led by the number of cards held when there is more than one.
  std::string countedHint(const std::string& hint) const;

  Platform platform_;
  MoxelLog log_;
  Permissions permissions_;
  SystemScreenshotLocation screenshotLocation_;
  MoxelState state_;
  AppSettings settings_;
  CapabilityRegistry capabilities_;
  ShakeGate shake_;
  Finder finder_;
  FinderTarget finderTarget_;
  PasteJobs pasteJobs_;
  std::set<std::string> captureUIOwners_;
  std::set<std::string> exclusiveOwners_;
  std::map<std::string, DropZone> dropZones_;
};

}  // namespace moxel
