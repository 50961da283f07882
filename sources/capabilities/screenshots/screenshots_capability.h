// The built-in capability that turns screenshots taken with the system screenshot tool (⌘⇧3,
// ⌘⇧4, ⌘⇧5) into cards the companion carries. While active it runs a screenshot monitor, hides
// the companion while a session of the tool is open, hands every capture to the host (and to
// the saver when the user keeps every screenshot), watches for a session whose interface
// vanished without the session ending, and keeps the tool's own files out of the user's way.
//
// All of its state lives on the main queue. The monitor calls back on its own queue; those
// callbacks only post to the main queue, holding the capability weakly, so the capability is
// always made as a shared object (std::make_shared), as the registry does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "capabilities/screenshots/screenshot_leftovers.h"
#include "capabilities/screenshots/screenshot_sessions.h"
#include "capabilities/screenshots/screenshot_settings.h"
#include "capabilities/screenshots/system_screenshot_takeover.h"
#include "core/capture_watchdog.h"
#include "kit/capability.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"
#include "platform/platform.h"
#include "screenshot-monitor/screenshot_monitor.h"

namespace moxel {

class ScreenshotsCapability final : public Capability,
                                    public std::enable_shared_from_this<ScreenshotsCapability> {
 public:
  // The interface's poll while an interactive session is open.
  static constexpr double kWatchdogIntervalSeconds = 0.25;
  // After a session ends, the tool's own files of it are swept this much later, all those at
  // least kPurgeAgeSeconds old.
  static constexpr double kPurgeDelaySeconds = 3.0;
  static constexpr double kPurgeAgeSeconds = 1.0;
  // Names of the private capture files that hold the cards' pictures, and of a tool's capture
  // recovered from its temporary name.
  static constexpr std::string_view kCaptureFilePrefix =
      SystemScreenshotTakeover::kCaptureFilePrefix;
  static constexpr std::string_view kRecoveredBaseName = "Screenshot";
  // The status-menu item while every screenshot is kept.
  static constexpr std::string_view kOpenFolderTitle = "Open Screenshots Folder";

  // Only sets up an inactive instance: no host, no monitor, no change to the system. The
  // platform's services must outlive the capability.
  explicit ScreenshotsCapability(const Platform& platform);
  ~ScreenshotsCapability() override;
  ScreenshotsCapability(const ScreenshotsCapability&) = delete;
  ScreenshotsCapability& operator=(const ScreenshotsCapability&) = delete;

  // The same description for every instance and the whole run; its id is also the owner of
  // the capture-interface claim.
  static const CapabilityManifest& staticManifest();

  const CapabilityManifest& manifest() const override { return staticManifest(); }
  // Takes the system tool's location over, starts the monitor and, for "--demo [count]" on the
  // command line, carries that many demo shots of the main display, 0.4 s apart, the first at
  // once.
  void activate(std::weak_ptr<MoxelHost> host) override;
  // Stops the monitor and the watchdog and puts the tool's settings back. The host withdraws the
  // capability's claim itself.
  void deactivate() override;
  // "Open Screenshots Folder" while every screenshot is kept; nothing otherwise.
  MenuItems menuItems() override;
  // The "Keep every screenshot" row, as it stands now.
  SettingsRows settingsView() override;
  DefaultsKeys defaultsKeys() const override {
    DefaultsKeys keys = ScreenshotSettings::defaultsKeys();
    append(keys, SystemScreenshotTakeover::defaultsKeys());
    return keys;
  }

  ScreenshotSettings& settings() { return *settings_; }
  const std::shared_ptr<ScreenshotSettings>& sharedSettings() const { return settings_; }
  SystemScreenshotTakeover& takeover() { return *takeover_; }
  const CaptureWatchdog& watchdog() const { return sessions_.watchdog(); }
  bool isWatchdogTimerRunning() const { return sessions_.isWatchdogTimerRunning(); }
  // Present while active.
  ScreenshotMonitor* monitor() const { return monitor_.get(); }

 private:
  void startMonitor();
  // Shot number `offset` of `count`, due `offset` × 0.4 s after `startSeconds`; each shot
  // schedules the next, so a large count holds one pending step rather than all of them.
  void scheduleDemoShot(long long offset, long long count, double startSeconds);
  void loadDemoScreenshot(long long offset);

  Platform platform_;
  std::weak_ptr<MoxelHost> host_;
  std::shared_ptr<ScreenshotMonitor> monitor_;
  std::shared_ptr<ScreenshotSettings> settings_;
  MoxelLog log_;
  // Shared with the purges scheduled after each session, which run even after a deactivation.
  std::shared_ptr<SystemScreenshotTakeover> takeover_;
  ScreenshotSessions sessions_;
  ScreenshotLeftovers leftovers_;
  Folders folders_;
};

}  // namespace moxel
