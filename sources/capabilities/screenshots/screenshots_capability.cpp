// Wires the screenshot monitor, the takeover, the saver and the overlay test to the host. The
// order of the main-queue blocks is the order of the monitor's callbacks, so a session's
// capture is always handled before its end.
#include "capabilities/screenshots/screenshots_capability.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "capabilities/screenshots/demo_shots.h"
#include "kit/action_menu_item.h"
#include "kit/moxel_log.h"
#include "screenshot-monitor/screen_capture.h"

namespace moxel {

namespace {

// The shortest text that reads back as the same number, with at least one decimal: "2.0",
// "1.5".
std::string scaleText(double scale) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, scale);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("nan");
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

ScreenshotsCapability::ScreenshotsCapability(const Platform& platform)
    : platform_(platform),
      settings_(std::make_shared<ScreenshotSettings>(platform.defaults)),
      log_(platform.environment, platform.systemLog),
      takeover_(std::make_shared<SystemScreenshotTakeover>(platform.defaults, platform.clock,
                                                           platform.locations, platform.systemLog)),
      saver_(platform),
      overlay_(platform.windowList, platform.displays, platform.runningApplications,
               platform.processTable),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations) {}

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
  takenOver_ = takeover_->activate();
  if (takenOver_) offerLeftovers();
  startMonitor();
  const long long count = DemoShots::count(platform_.environment.arguments());
  if (count > 0) scheduleDemoShot(0, count, platform_.clock.monotonicSeconds());
}

// What a run that ended without its sweep (a crash, a kill) left in the private folder may be the
// only copy of a shot whose card went with that run: the files of the cards it held, and the
// tool's own files of its last seconds. A temporary name the kill caught before or after its
// final link is first put in place or removed. Every picture is then kept for Restore, all
// together and the newest on top, so Restore brings back what the killed run held; a tool's
// file that shows the same pixels as a card's file is the same shot and goes. The files stay
// for as long as the memory for Restore refers to them and then go by age, with the sweeps.
void ScreenshotsCapability::offerLeftovers() {
  const auto host = host_.lock();
  if (!host) return;
  struct Found {
    std::filesystem::path file;
    Date modified;
    DecodedImage decoded;
  };
  std::vector<Found> cards, tools;
  FileSystem& files = platform_.fileSystem;
  const double now = secondsSince1970(platform_.clock.now());
  for (const SystemScreenshotTakeover::Leftover& leftover : takeover_->leftovers()) {
    // A temporary this young may be a write under way in the tool right now.
    if (leftover.hidden && now - secondsSince1970(leftover.modified) < kPurgeAgeSeconds) continue;
    const std::optional<std::string> text = files.read(leftover.file);
    std::optional<DecodedImage> decoded =
        text ? platform_.imageCodec.decode(Bytes(text->begin(), text->end())) : std::nullopt;
    const bool picture = decoded && decoded->pointWidth > 0;
    const std::optional<std::filesystem::path> file =
        leftover.hidden ? settleTemporary(leftover, picture) : std::optional(leftover.file);
    if (!file) continue;
    if (!picture) {
      logDiagnostic(platform_.systemLog,
                    "left by an earlier run, not a picture: " + file->string());
      continue;
    }
    const bool card = file->filename().string().starts_with(kCaptureFilePrefix);
    (card ? cards : tools).push_back({*file, leftover.modified, std::move(*decoded)});
  }
  for (const Found& tool : tools) {
    const auto same = std::find_if(cards.begin(), cards.end(), [&](const Found& card) {
      return samePixels(card.decoded.image, tool.decoded.image);
    });
    if (same == cards.end()) {
      cards.push_back(tool);
      continue;
    }
    files.remove(tool.file);
    logDiagnostic(platform_.systemLog,
                  "removed " + tool.file.string() + ", the same shot as " + same->file.string());
  }
  std::stable_sort(cards.begin(), cards.end(), [](const Found& a, const Found& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.file < b.file;
  });
  std::vector<StashedCapture> captures;
  for (const Found& found : cards) {
    const Image& image = found.decoded.image;
    captures.push_back(
        {image, double(image.width()) / found.decoded.pointWidth, found.modified, found.file});
  }
  for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
    logDiagnostic(platform_.systemLog,
                  "screenshot left by an earlier run, kept for Restore: " + it->file.string());
  }
  if (!captures.empty()) host->keepForRestore(std::move(captures));
}

std::optional<std::filesystem::path> ScreenshotsCapability::settleTemporary(
    const SystemScreenshotTakeover::Leftover& leftover, bool picture) {
  if (leftover.links > 1 || !picture) {
    platform_.fileSystem.remove(leftover.file);
    logDiagnostic(platform_.systemLog,
                  std::string(leftover.links > 1
                                  ? "removed a capture's temporary name, the capture is in place: "
                                  : "removed an unfinished capture: ") +
                      leftover.file.string());
    return std::nullopt;
  }
  std::error_code error;
  std::optional<std::filesystem::path> placed =
      folders_.placeCaptureFile(kRecoveredBaseName, ScreenshotSaver::kExtension, leftover.modified,
                                takeover_->capturesFolder(), leftover.file, error);
  if (!placed) {
    logDiagnostic(platform_.systemLog, "could not recover a finished capture: " +
                                           leftover.file.string() + " (" + error.message() + ")");
    return std::nullopt;
  }
  logDiagnostic(platform_.systemLog, "recovered a finished capture: " + placed->string());
  return placed;
}

std::optional<std::filesystem::path> ScreenshotsCapability::holdOnDisk(const Image& image,
                                                                       double scale, Date takenAt) {
  if (!takenOver_) return std::nullopt;
  std::filesystem::path file = takeover_->capturesFolder() /
                               (std::string(kCaptureFilePrefix) + platform_.random.uuid().string() +
                                "." + std::string(ScreenshotSaver::kExtension));
  saver_.writeCapture(image, scale, takenAt, file);
  return file;
}

void ScreenshotsCapability::deactivate() {
  // An open session ends here as cancelled; that end reaches sessionEnded on the main queue
  // after this returns, finds no host and only schedules one more sweep.
  if (monitor_) {
    monitor_->stop();
    monitor_.reset();
  }
  stopWatchdogTimer();
  watchdog_.sessionEnded();
  takeover_->restore();
  takenOver_ = false;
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
      if (const auto self = weak.lock()) self->sessionStarted(mode, destination);
    });
  };
  monitor->onCapture = [main, weak](const ScreenshotMonitor::Capture& capture) {
    main->async([weak, capture] {
      if (const auto self = weak.lock()) self->captured(capture);
    });
  };
  monitor->onSessionEnded = [main, weak](bool cancelled) {
    main->async([weak, cancelled] {
      if (const auto self = weak.lock()) self->sessionEnded(cancelled);
    });
  };
  monitor->start();
  monitor_ = std::move(monitor);
}

void ScreenshotsCapability::sessionStarted(ScreenshotMonitor::Mode mode,
                                           ScreenshotMonitor::Destination destination) {
  const auto host = host_.lock();
  if (!host) return;
  log_.write("screenshot session started (" + std::string(rawValue(mode)) + ", " +
             std::string(rawValue(destination)) + ")");
  host->setCaptureUIVisible(true, manifest().id);
  watchdog_.sessionStarted(mode != ScreenshotMonitor::Mode::screen);
  startWatchdogTimer();
}

void ScreenshotsCapability::startWatchdogTimer() {
  stopWatchdogTimer();
  // A whole-screen shot has no interface to lose.
  if (!watchdog_.isWatching()) return;
  watchdogTimer_ = platform_.scheduler.scheduleTimer(
      platform_.scheduler.mainQueue(), kWatchdogIntervalSeconds, true, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->watchdogTick();
      });
}

void ScreenshotsCapability::watchdogTick() {
  if (!watchdog_.isWatching()) {
    stopWatchdogTimer();
    return;
  }
  const bool visible = overlay_.isVisible();
  if (!watchdog_.observe(visible, platform_.clock.monotonicSeconds())) return;
  // The session stays open: a capture may still come, and goes to Restore only.
  log_.write("screenshot UI gone but session still open → showing the moxel again");
  if (const auto host = host_.lock()) host->setCaptureUIVisible(false, manifest().id);
  stopWatchdogTimer();
}

void ScreenshotsCapability::stopWatchdogTimer() {
  watchdogTimer_.cancel();
}

void ScreenshotsCapability::captured(const ScreenshotMonitor::Capture& capture) {
  const auto host = host_.lock();
  if (!host) return;
  log_.write("captured " + std::to_string(capture.image().width()) + "x" +
             std::to_string(capture.image().height()) + " @" + scaleText(capture.scale()) +
             "x mode=" + std::string(rawValue(capture.mode())));
  if (watchdog_.isStale()) {
    // The user had already been given the companion back; carrying now would surprise them,
    // dropping would lose the shot.
    log_.write("capture from a stale session → kept only for Restore");
    host->keepForRestore({{capture.image(), capture.scale(), capture.timestamp(),
                           holdOnDisk(capture.image(), capture.scale(), capture.timestamp())}});
    return;
  }
  const bool keep = settings_->keep();
  if (keep) {
    // The card is marked kept at once; a write that fails takes the mark back, so nothing
    // reads "saved" for a file that is not there.
    saver_.save(capture.image(), capture.scale(), capture.timestamp(), host->capturesFolder(),
                [weakHost = host_, takenAt = capture.timestamp()](bool saved) {
                  if (saved) return;
                  if (const auto alive = weakHost.lock()) alive->keptCopyFailed(takenAt);
                });
  }
  host->carry(capture.image(), capture.scale(), capture.timestamp(), keep,
              holdOnDisk(capture.image(), capture.scale(), capture.timestamp()));
}

void ScreenshotsCapability::sessionEnded(bool cancelled) {
  if (const auto host = host_.lock()) host->setCaptureUIVisible(false, manifest().id);
  watchdog_.sessionEnded();
  stopWatchdogTimer();
  if (cancelled) log_.write("screenshot session cancelled");
  // Holds the takeover, not the capability: the sweep runs even after a deactivation. What the
  // host's cards and its memory for Restore hold then stays.
  platform_.scheduler.mainQueue().asyncAfter(
      kPurgeDelaySeconds, [takeover = takeover_, host = host_] {
        const auto alive = host.lock();
        takeover->purge(kPurgeAgeSeconds,
                        alive ? alive->captureFilesInUse() : std::vector<std::filesystem::path>{});
      });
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
