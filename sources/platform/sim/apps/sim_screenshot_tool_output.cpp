// What a run leaves: its pictures taken from the simulated screens without the tool's own
// windows, put on the clipboard or written as the tool's own PNG files, after the floating
// thumbnail when the system's shortcuts started the run. A file appears under its name whole or
// not at all.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/sim/apps/sim_screenshot_tool.h"
#include "platform/sim/apps/sim_screenshot_tool_parts.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_locations.h"
#include "platform/sim/desktop/sim_pasteboard.h"
#include "platform/sim/render/sim_framebuffer.h"

namespace moxel::sim {

namespace {

// The floating thumbnail's size and its distance from the display's corner.
constexpr Size kThumbnailSize{200, 130};
constexpr double kThumbnailMargin = 20;

struct timespec timespecOf(Date at) {
  using namespace std::chrono;
  const auto sinceEpoch = at.time_since_epoch();
  const auto whole = floor<seconds>(sinceEpoch);
  return {time_t(whole.count()), long(duration_cast<nanoseconds>(sinceEpoch - whole).count())};
}

std::string twoDigits(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

}  // namespace

// The tool takes its pictures as the screens show them, without its own interface.
SimScreenshotTool::Pictures SimScreenshotTool::picturesOfRegion(Rect region) const {
  Pictures pictures;
  const auto display = desktop_.displays().displayContaining({region.midX(), region.midY()});
  if (!display) return pictures;
  const Rect part = region.intersection(display->bounds);
  if (part.isEmpty()) return pictures;
  const Rect source{part.x - display->bounds.x, part.y - display->bounds.y, part.width,
                    part.height};
  if (auto image = framebuffer_.region(display->id, source,
                                       SimFramebuffer::pixelExtent(part.width, display->scale),
                                       SimFramebuffer::pixelExtent(part.height, display->scale),
                                       {ownProcesses(), {}}, std::nullopt)) {
    pictures.images.push_back(std::move(*image));
    pictures.scales.push_back(display->scale);
  }
  return pictures;
}

SimScreenshotTool::Pictures SimScreenshotTool::picturesOfWindow(WindowId window) const {
  Pictures pictures;
  const SimWindow* w = desktop_.windowServer().find(window);
  if (!w) return pictures;
  const auto display = desktop_.displays().displayContaining({w->bounds.midX(), w->bounds.midY()});
  const double scale = display ? display->scale : 1;
  if (auto image = framebuffer_.windowImage(window, scale)) {
    pictures.images.push_back(std::move(*image));
    pictures.scales.push_back(scale);
  }
  return pictures;
}

SimScreenshotTool::Pictures SimScreenshotTool::picturesOfDisplays(
    const std::vector<DisplayId>& displays) const {
  Pictures pictures;
  for (DisplayId id : displays) {
    const auto display = desktop_.displays().display(id);
    if (!display) continue;
    if (auto image = framebuffer_.displayImage(id, {ownProcesses(), {}})) {
      pictures.images.push_back(std::move(*image));
      pictures.scales.push_back(display->scale);
    }
  }
  return pictures;
}

// Runs of the system's shortcuts show the floating thumbnail unless the user switched it off;
// a terminal's run writes at once.
void SimScreenshotTool::completeRun(std::size_t runIndex, const Request& request,
                                    Pictures pictures) {
  SimScreenshotRun& run = runs_[runIndex];
  if (pictures.images.empty()) {
    run.outcome = SimScreenshotRun::Outcome::cancelled;
    return;
  }
  if (request.clipboard) {
    const auto bytes = codec_.encodePNG(pictures.images.front(), pictures.scales.front());
    if (!bytes) {
      run.outcome = SimScreenshotRun::Outcome::cancelled;
      return;
    }
    PasteboardItem item;
    item.setData(pasteboard_type::png, *bytes);
    pasteboard_.writeAs(run.pid, {std::move(item)});
    run.outcome = SimScreenshotRun::Outcome::copied;
    return;
  }
  PendingWrite write{runIndex, std::move(pictures), clock_.now()};
  const bool thumbnail =
      request.fromShortcut && request.files.empty() &&
      defaults_.boolean("show-thumbnail", UserDefaults::kScreenCapture).value_or(true);
  if (thumbnail) {
    showThumbnail(std::move(write));
  } else {
    writePictures(write);
  }
}

// The thumbnail floats in the corner for a while; the file is written when it goes, or at
// once when the next picture pushes it away.
void SimScreenshotTool::showThumbnail(PendingWrite write) {
  flushThumbnail();
  thumbnailWrite_ = std::make_unique<PendingWrite>(std::move(write));
  const std::size_t runIndex = thumbnailWrite_->runIndex;
  after(timing_.thumbnailDelay, [this, runIndex] {
    if (!thumbnailWrite_ || thumbnailWrite_->runIndex != runIndex) return;
    const ProcessId ui = ensureInterface();
    const auto display = desktop_.displays().primaryDisplay();
    if (!display) return;
    SimWindow window;
    window.ownerPid = ui;
    window.layer = kThumbnailLayer;
    window.bounds = {display->visibleBounds.maxX() - kThumbnailMargin - kThumbnailSize.width,
                     display->visibleBounds.maxY() - kThumbnailMargin - kThumbnailSize.height,
                     kThumbnailSize.width, kThumbnailSize.height};
    window.appearance.content = SimTiledPicture(thumbnailWrite_->pictures.images.front());
    thumbnail_ = desktop_.windowServer().open(window);
    after(timing_.thumbnailDuration, [this, runIndex] {
      if (thumbnailWrite_ && thumbnailWrite_->runIndex == runIndex) flushThumbnail();
    });
  });
}

void SimScreenshotTool::flushThumbnail() {
  if (thumbnail_) {
    desktop_.windowServer().close(*thumbnail_);
    thumbnail_.reset();
    after(timing_.interfaceLinger, [this] { interfaceIdleCheck(); });
  }
  if (!thumbnailWrite_) return;
  const std::unique_ptr<PendingWrite> write = std::move(thumbnailWrite_);
  writePictures(*write);
}

void SimScreenshotTool::writePictures(const PendingWrite& write) {
  SimScreenshotRun& run = runs_[write.runIndex];
  const std::vector<std::filesystem::path> named = parse(run.arguments).files;
  const std::filesystem::path folder = saveFolder();
  for (std::size_t i = 0; i < write.pictures.images.size(); ++i) {
    const auto bytes = codec_.encodePNG(write.pictures.images[i], write.pictures.scales[i]);
    if (!bytes) continue;
    std::optional<std::filesystem::path> path;
    if (i < named.size()) {
      // A file named on the command line is the caller's to replace.
      path = named[i].is_absolute() ? named[i] : locations_.homeFolder() / named[i];
      if (!writeReplacing(*path, *bytes)) path.reset();
    } else {
      path = writeUnderFreshName(folder, write.takenAt, *bytes);
    }
    if (path) run.files.push_back(*path);
  }
  run.outcome =
      run.files.empty() ? SimScreenshotRun::Outcome::cancelled : SimScreenshotRun::Outcome::saved;
}

// The picture never shows under its name before it is whole: it is written into a hidden file
// beside that name first, so a run stopped part way, or a disk that fills up, leaves no empty or
// half PNG where the user looks.
std::optional<std::filesystem::path> SimScreenshotTool::writeHidden(
    const std::filesystem::path& folder, const Bytes& bytes) const {
  std::string pattern = (folder / ".screencapture-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::nullopt;
  // Only the bytes a disk with room for them takes.
  const std::size_t room =
      failWritesAfter_ ? std::min(*failWritesAfter_, bytes.size()) : bytes.size();
  std::size_t written = 0;
  while (written < room) {
    const ssize_t n = ::write(fd, bytes.data() + written, room - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += std::size_t(n);
  }
  // Dated by the desktop's own wall clock, so that whoever sweeps the tool's files by age sees
  // the simulated time rather than the machine's.
  const struct timespec now = timespecOf(clock_.now());
  const struct timespec times[2] = {now, now};
  const bool complete = written == bytes.size() && ::futimens(fd, times) == 0;
  if (::close(fd) != 0 || !complete) {
    ::unlink(pattern.c_str());
    return std::nullopt;
  }
  return std::filesystem::path(pattern);
}

bool SimScreenshotTool::writeReplacing(const std::filesystem::path& path,
                                       const Bytes& bytes) const {
  const auto hidden = writeHidden(path.parent_path(), bytes);
  if (!hidden) return false;
  if (::rename(hidden->c_str(), path.c_str()) == 0) return true;
  ::unlink(hidden->c_str());
  return false;
}

// The first free dated name is claimed by a link, which never replaces a file that took the name
// meanwhile.
std::optional<std::filesystem::path> SimScreenshotTool::writeUnderFreshName(
    const std::filesystem::path& folder, Date takenAt, const Bytes& bytes) const {
  const auto hidden = writeHidden(folder, bytes);
  if (!hidden) return std::nullopt;
  std::optional<std::filesystem::path> placed;
  for (int number = 1; number < 10000; ++number) {
    const std::filesystem::path candidate = folder / fileName(takenAt, number);
    if (::link(hidden->c_str(), candidate.c_str()) == 0) {
      placed = candidate;
      break;
    }
    if (errno != EEXIST) break;
  }
  ::unlink(hidden->c_str());
  return placed;
}

// "location" may start with "~"; a folder that is missing or not a folder makes the tool fall
// back to the Desktop, as the real one does.
std::filesystem::path SimScreenshotTool::saveFolder() const {
  std::error_code error;
  std::filesystem::path desktop = locations_.desktopFolder();
  std::filesystem::create_directories(desktop, error);
  const auto location = defaults_.text("location", UserDefaults::kScreenCapture);
  if (!location || location->empty()) return desktop;
  std::filesystem::path path;
  if (*location == "~") {
    path = locations_.homeFolder();
  } else if (location->starts_with("~/")) {
    path = locations_.homeFolder() / location->substr(2);
  } else {
    path = *location;
  }
  // Nor does it write off the machine's disk, wherever the setting points.
  if (locations_.whyOutOfReach(path) || !std::filesystem::is_directory(path, error)) return desktop;
  return path;
}

// "Screenshot 2026-01-05 at 14.00.00.png" for number 1, then " (2)", " (3)" ... within the
// same second.
std::string SimScreenshotTool::fileName(Date takenAt, int number) const {
  const CivilTime t = civilTime(takenAt, clock_.utcOffset(takenAt));
  const std::string base = "Screenshot " + std::to_string(t.year) + "-" + twoDigits(t.month) + "-" +
                           twoDigits(t.day) + " at " + twoDigits(t.hour) + "." +
                           twoDigits(t.minute) + "." + twoDigits(t.second);
  return number == 1 ? base + ".png" : base + " (" + std::to_string(number) + ").png";
}

}  // namespace moxel::sim
