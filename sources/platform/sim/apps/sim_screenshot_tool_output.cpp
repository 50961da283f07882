// What a run leaves: its pictures taken from the simulated screens without the tool's own
// windows, put on the clipboard or written as the tool's own PNG files, after the floating
// thumbnail when the system's shortcuts started the run.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/sim/apps/sim_screenshot_tool.h"
#include "platform/sim/apps/sim_screenshot_tool_parts.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_framebuffer.h"
#include "platform/sim/desktop/sim_locations.h"
#include "platform/sim/desktop/sim_pasteboard.h"

namespace moxel::sim {

namespace {

// The floating thumbnail's size and its distance from the display's corner.
constexpr Size kThumbnailSize{200, 130};
constexpr double kThumbnailMargin = 20;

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
    window.appearance.content = thumbnailWrite_->pictures.images.front();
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
    std::filesystem::path path;
    if (i < named.size()) {
      path = named[i].is_absolute() ? named[i] : locations_.homeFolder() / named[i];
    } else {
      path = freshFileName(folder, write.takenAt);
    }
    const auto bytes = codec_.encodePNG(write.pictures.images[i], write.pictures.scales[i]);
    if (!bytes) continue;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    out.close();
    if (!out) continue;
    // Dated by the desktop's own wall clock at the moment of writing, so that whoever sweeps
    // the tool's files by age sees the simulated time rather than the machine's.
    std::error_code ignored;
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(clock_.now()),
                                     ignored);
    run.files.push_back(path);
  }
  run.outcome =
      run.files.empty() ? SimScreenshotRun::Outcome::cancelled : SimScreenshotRun::Outcome::saved;
}

// "location" may start with "~"; a folder that is missing or not a folder makes the tool fall
// back to the Desktop, as the real one does.
std::filesystem::path SimScreenshotTool::saveFolder() const {
  std::error_code error;
  const std::filesystem::path desktop = locations_.desktopFolder();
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
  if (!path.is_absolute() || !std::filesystem::is_directory(path, error)) return desktop;
  return path;
}

// "Screenshot 2026-01-05 at 14.00.00.png", then " (2)", " (3)" ... within the same second.
std::filesystem::path SimScreenshotTool::freshFileName(const std::filesystem::path& folder,
                                                       Date takenAt) const {
  const CivilTime t = civilTime(takenAt, clock_.utcOffset(takenAt));
  const std::string base = "Screenshot " + std::to_string(t.year) + "-" + twoDigits(t.month) + "-" +
                           twoDigits(t.day) + " at " + twoDigits(t.hour) + "." +
                           twoDigits(t.minute) + "." + twoDigits(t.second);
  std::filesystem::path path = folder / (base + ".png");
  std::error_code error;
  for (int n = 2; std::filesystem::exists(path, error); ++n) {
    path = folder / (base + " (" + std::to_string(n) + ").png");
  }
  return path;
}

}  // namespace moxel::sim
