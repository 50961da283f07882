// The order of the main-queue blocks is the order of the monitor's callbacks, so a session's
// capture is always handled before its end.
#include "capabilities/screenshots/screenshot_sessions.h"

#include <charconv>
#include <chrono>
#include <string>
#include <utility>

#include "capabilities/screenshots/screenshots_capability.h"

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

ScreenshotSessions::ScreenshotSessions(const Platform& platform, std::string owner,
                                       std::shared_ptr<ScreenshotSettings> settings,
                                       std::shared_ptr<SystemScreenshotTakeover> takeover)
    : platform_(platform),
      owner_(std::move(owner)),
      settings_(std::move(settings)),
      takeover_(std::move(takeover)),
      log_(platform.environment, platform.systemLog),
      saver_(platform),
      overlay_(platform.windowList, platform.displays, platform.runningApplications,
               platform.processTable) {}

void ScreenshotSessions::attach(std::weak_ptr<MoxelHost> host, bool takenOver) {
  host_ = std::move(host);
  takenOver_ = takenOver;
}

void ScreenshotSessions::detach() {
  stopWatchdogTimer();
  watchdog_.sessionEnded();
  takenOver_ = false;
  host_.reset();
}

std::optional<std::filesystem::path> ScreenshotSessions::holdOnDisk(const Image& image,
                                                                    double scale, Date takenAt) {
  if (!takenOver_) return std::nullopt;
  std::filesystem::path file =
      takeover_->capturesFolder() /
      (std::string(ScreenshotsCapability::kCaptureFilePrefix) + platform_.random.uuid().string() +
       "." + std::string(ScreenshotSaver::kExtension));
  saver_.writeCapture(image, scale, takenAt, file);
  return file;
}

void ScreenshotSessions::started(ScreenshotMonitor::Mode mode,
                                 ScreenshotMonitor::Destination destination) {
  sessionStartedAt_ = platform_.clock.now();
  tookCapture_ = false;
  const auto host = host_.lock();
  if (!host) return;
  log_.write("screenshot session started (" + std::string(rawValue(mode)) + ", " +
             std::string(rawValue(destination)) + ")");
  host->setCaptureUIVisible(true, owner_);
  watchdog_.sessionStarted(mode != ScreenshotMonitor::Mode::screen);
  startWatchdogTimer();
}

void ScreenshotSessions::startWatchdogTimer() {
  stopWatchdogTimer();
  // A whole-screen shot has no interface to lose.
  if (!watchdog_.isWatching()) return;
  watchdogTimer_ = platform_.scheduler.scheduleTimer(
      platform_.scheduler.mainQueue(), ScreenshotsCapability::kWatchdogIntervalSeconds, true,
      // The handle is ours and cancels the timer when we go.
      [this] { watchdogTick(); });
}

void ScreenshotSessions::watchdogTick() {
  if (!watchdog_.isWatching()) {
    stopWatchdogTimer();
    return;
  }
  const bool visible = overlay_.isVisible();
  if (!watchdog_.observe(visible, platform_.clock.monotonicSeconds())) return;
  // The session stays open: a capture may still come, and goes to Restore only.
  log_.write("screenshot UI gone but session still open → showing the moxel again");
  if (const auto host = host_.lock()) host->setCaptureUIVisible(false, owner_);
  stopWatchdogTimer();
}

void ScreenshotSessions::stopWatchdogTimer() {
  watchdogTimer_.cancel();
}

void ScreenshotSessions::captured(const ScreenshotMonitor::Capture& capture) {
  const auto host = host_.lock();
  if (!host) return;
  log_.write("captured " + std::to_string(capture.image().width()) + "x" +
             std::to_string(capture.image().height()) + " @" + scaleText(capture.scale()) +
             "x mode=" + std::string(rawValue(capture.mode())));
  tookCapture_ = true;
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

void ScreenshotSessions::ended(bool cancelled) {
  if (const auto host = host_.lock()) host->setCaptureUIVisible(false, owner_);
  watchdog_.sessionEnded();
  stopWatchdogTimer();
  if (cancelled) log_.write("screenshot session cancelled");
  if (tookCapture_) {
    // The tool writes its file as the session ends, and may have begun a moment before we heard
    // of the session; what it wrote until the sweep below is this session's.
    const Date now = platform_.clock.now();
    const auto seconds = [](double value) {
      return std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(value));
    };
    takeover_->claimWrittenBetween(
        sessionStartedAt_.value_or(now) - seconds(ScreenshotsCapability::kPurgeAgeSeconds),
        now + seconds(ScreenshotsCapability::kPurgeDelaySeconds));
  }
  sessionStartedAt_.reset();
  tookCapture_ = false;
  // Holds the takeover, not the capability: the sweep runs even after a deactivation. What the
  // host's cards and its memory for Restore hold then stays.
  platform_.scheduler.mainQueue().asyncAfter(
      ScreenshotsCapability::kPurgeDelaySeconds, [takeover = takeover_, host = host_] {
        const auto alive = host.lock();
        takeover->purge(ScreenshotsCapability::kPurgeAgeSeconds,
                        alive ? alive->captureFilesInUse() : std::vector<std::filesystem::path>{});
      });
}

}  // namespace moxel
