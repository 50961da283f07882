// The screenshots capability's manifest, its menu item and settings row, and what it runs while
// active: the takeover of the tool, the leftovers of a killed run offered back, and the monitor,
// whose reports go to the sessions on the main queue, each holding the capability weakly.
#include "capabilities/screenshots/screenshots_capability.h"

#include <algorithm>
#include <string>
#include <utility>

#include "capabilities/screenshots/demo_shots.h"
#include "kit/action_menu_item.h"
#include "kit/moxel_log.h"
#include "screenshot-monitor/screen_capture.h"

namespace moxel {

ScreenshotsCapability::ScreenshotsCapability(const Platform& platform)
    : platform_(platform),
      settings_(std::make_shared<ScreenshotSettings>(platform.defaults)),
      log_(platform.environment, platform.systemLog),
      takeover_(std::make_shared<SystemScreenshotTakeover>(platform.defaults, platform.clock,
                                                           platform.locations, platform.systemLog)),
      sessions_(platform, staticManifest().id, settings_, takeover_),
      leftovers_(platform, *takeover_),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations) {
  // Held by the takeover, which the sweeps scheduled after each session share: the platform's
  // services are all it refers to.
  takeover_->keepUsersShot = [platform](const std::filesystem::path& file, Date modified) {
    ScreenshotLeftovers::keepUsersShot(platform, file, modified);
  };
}

// The monitor's own destructor ends an open session; its callbacks then find no capability.
ScreenshotsCapability::~ScreenshotsCapability() = default;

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
  const bool takenOver = takeover_->activate();
  sessions_.attach(host_, takenOver);
  if (const auto owner = host_.lock(); owner && takenOver) leftovers_.offer(*owner);
  startMonitor();
  const long long count = DemoShots::count(platform_.environment.arguments());
  if (count > 0) scheduleDemoShot(0, count, platform_.clock.monotonicSeconds());
}

void ScreenshotsCapability::deactivate() {
  // An open session ends here as cancelled; that end reaches sessionEnded on the main queue
  // after this returns, finds no host and only schedules one more sweep.
  if (monitor_) {
    monitor_->stop();
    monitor_.reset();
  }
  sessions_.detach();
  takeover_->restore();
  host_.reset();
}

MenuItems ScreenshotsCapability::menuItems() {
  if (!settings_->keep()) return {};
  return {makeActionMenuItem(std::string(kOpenFolderTitle), true, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    const auto host = self->host_.lock();
    if (!host) return;
    self->folders_.open(host->capturesFolder());
  })};
}

SettingsRows ScreenshotsCapability::settingsView() {
  return ScreenshotSettingsRows(settings_).rows();
}

void ScreenshotsCapability::startMonitor() {
  ScreenshotMonitor::Options options(platform_);
  options.writeTempFile = false;
  options.hotkeyOnly = true;
  options.debugLogging = log_.enabled();
  const auto& applications = platform_.runningApplications;
  if (const auto own = applications.application(applications.currentProcessId());
      own && own->bundleIdentifier) {
    options.excludedBundleIdentifiers = {*own->bundleIdentifier};
  }

  auto monitor = ScreenshotMonitor::make(platform_, std::move(options));
  // Called on the monitor's queue: nothing here touches the capability, each only posts.
  Queue* main = &platform_.scheduler.mainQueue();
  const std::weak_ptr<ScreenshotsCapability> weak = weak_from_this();
  monitor->onSessionStarted = [main, weak](ScreenshotMonitor::Mode mode,
                                           ScreenshotMonitor::Destination destination) {
    main->async([weak, mode, destination] {
      if (const auto self = weak.lock()) self->sessions_.started(mode, destination);
    });
  };
  monitor->onCapture = [main, weak](const ScreenshotMonitor::Capture& capture) {
    main->async([weak, capture] {
      if (const auto self = weak.lock()) self->sessions_.captured(capture);
    });
  };
  monitor->onSessionEnded = [main, weak](bool cancelled) {
    main->async([weak, cancelled] {
      if (const auto self = weak.lock()) self->sessions_.ended(cancelled);
    });
  };
  monitor->start();
  monitor_ = std::move(monitor);
}

void ScreenshotsCapability::scheduleDemoShot(long long offset, long long count,
                                             double startSeconds) {
  const double due = startSeconds + double(offset) * DemoShots::kIntervalSeconds;
  const double delay = std::max(0.0, due - platform_.clock.monotonicSeconds());
  // The pending step keeps the capability alive, so the shots come even if it is let go.
  platform_.scheduler.mainQueue().asyncAfter(
      delay, [self = shared_from_this(), offset, count, startSeconds] {
        self->loadDemoScreenshot(offset);
        if (offset + 1 < count) self->scheduleDemoShot(offset + 1, count, startSeconds);
      });
}

void ScreenshotsCapability::loadDemoScreenshot(long long offset) {
  const auto display = platform_.displays.primaryDisplay();
  if (!display) return;
  const ScreenCapture capture(platform_);
  const double scale = capture.backingScale(display->id);
  Queue* main = &platform_.scheduler.mainQueue();
  capture.captureDisplay(display->id, DemoShots::region(display->bounds, offset),
                         ScreenCapture::Exclusions{},
                         [self = shared_from_this(), main, scale](
                             std::optional<Image> image, const std::optional<std::string>&) {
                           // A failed shot is simply not carried.
                           if (!image) return;
                           main->async([self, image = std::move(*image), scale] {
                             if (const auto host = self->host_.lock())
                               host->carry(image, scale, self->platform_.clock.now(), false);
                           });
                         });
}

}  // namespace moxel
