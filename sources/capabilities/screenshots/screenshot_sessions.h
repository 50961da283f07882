// The system screenshot tool's sessions as the monitor reports them, one at a time: the
// companion hides while one is open, a watchdog gives it back when the tool's interface vanishes
// without the session ending, each capture is carried (and saved as well while every screenshot
// is kept), and the tool's own files of a session are swept a little after it ends.
//
// Everything here runs on the main queue; the capability hands the monitor's reports over.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capabilities/screenshots/screenshot_overlay.h"
#include "capabilities/screenshots/screenshot_saver.h"
#include "capabilities/screenshots/screenshot_settings.h"
#include "capabilities/screenshots/system_screenshot_takeover.h"
#include "core/capture_watchdog.h"
#include "kit/moxel_host.h"
#include "kit/moxel_log.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"
#include "screenshot-monitor/screenshot_monitor.h"

namespace moxel {

class ScreenshotSessions {
 public:
  // `owner` claims the capture interface from the host while a session is open. The platform's
  // services must outlive the sessions.
  ScreenshotSessions(const Platform& platform, std::string owner,
                     std::shared_ptr<ScreenshotSettings> settings,
                     std::shared_ptr<SystemScreenshotTakeover> takeover);
  ScreenshotSessions(const ScreenshotSessions&) = delete;
  ScreenshotSessions& operator=(const ScreenshotSessions&) = delete;

  // Sessions from now on are shown to `host`; while `takenOver`, each capture is also written
  // into the private folder, where it stays as long as its card or Restore needs it.
  void attach(std::weak_ptr<MoxelHost> host, bool takenOver);
  // Stops the watchdog and forgets the host; a session that ends later only schedules its sweep.
  void detach();

  void started(ScreenshotMonitor::Mode mode, ScreenshotMonitor::Destination destination);
  void captured(const ScreenshotMonitor::Capture& capture);
  void ended(bool cancelled);

  const CaptureWatchdog& watchdog() const { return watchdog_; }
  bool isWatchdogTimerRunning() const { return watchdogTimer_.isActive(); }

 private:
  // Writes the capture into the private folder, off the main queue, under a name of its own,
  // and answers that name; absent while the tool is not taken over.
  std::optional<std::filesystem::path> holdOnDisk(const Image& image, double scale, Date takenAt);
  void startWatchdogTimer();
  void watchdogTick();
  void stopWatchdogTimer();

  Platform platform_;
  std::string owner_;
  std::shared_ptr<ScreenshotSettings> settings_;
  // Shared with the sweeps scheduled after each session, which run even after a detach.
  std::shared_ptr<SystemScreenshotTakeover> takeover_;
  MoxelLog log_;
  ScreenshotSaver saver_;
  ScreenshotOverlay overlay_;
  std::weak_ptr<MoxelHost> host_;
  // The private folder is ours and a real folder.
  bool takenOver_ = false;
  CaptureWatchdog watchdog_;
  TimerHandle watchdogTimer_;
  // The open session's start, and whether its capture was taken: the tool's files of such a
  // session are the application's to sweep.
  std::optional<Date> sessionStartedAt_;
  bool tookCapture_ = false;
};

}  // namespace moxel
