// The screenshot tool's behaviour. It works the way the real tool looks from outside: one
// "screencapture" process per run with the arguments the system passes, the interface process
// owning every window the user sees, the selection drawn by pressing and dragging, Space to
// switch to picking a window, Escape to give up, and the picture taken without the tool's own
// windows. Its own file is written from the simulated screens' pixels.
#include "platform/sim/apps/sim_screenshot_tool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_framebuffer.h"
#include "platform/sim/desktop/sim_locations.h"
#include "platform/sim/desktop/sim_pasteboard.h"
#include "platform/sim/desktop/sim_process_table.h"

namespace moxel::sim {

namespace {

// A drag shorter than this is a click, for picking a window or pressing the panel.
constexpr double kClickDistance = 4;
// The dimming the overlay lays over the screen, and the thumbnail's size and margin.
constexpr double kOverlayAlpha = 0.25;
constexpr std::uint32_t kOverlayFill = 0x202020;
constexpr std::uint32_t kPanelFill = 0x3A3A3C;
constexpr Size kThumbnailSize{200, 130};
constexpr double kThumbnailMargin = 20;

bool isModifierSet(ModifierFlags flags, ModifierFlags bit) {
  return (flags & bit) != 0;
}

std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

Rect rectBetween(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

std::string twoDigits(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

}  // namespace

// What the tool makes of its arguments.
struct SimScreenshotTool::Request {
  bool clipboard = false;
  bool interactive = false;
  bool panel = false;
  // -w: only windows may be picked; -W: picking starts with windows.
  bool windowOnly = false;
  bool startPickingWindow = false;
  std::optional<Rect> rect;
  std::optional<WindowId> window;
  double delaySeconds = 0;
  // Started by the system's shortcuts ("-z keyboard...."), which show the thumbnail.
  bool fromShortcut = false;
  std::vector<std::filesystem::path> files;
};

SimScreenshotTool::Request SimScreenshotTool::parse(const std::vector<std::string>& arguments) {
  Request request;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (a == "-R" && hasValue) {
      std::vector<double> parts;
      std::string piece;
      for (char c : arguments[++i] + ",") {
        if (c != ',') {
          piece += c;
          continue;
        }
        if (auto v = number(piece)) parts.push_back(*v);
        piece.clear();
      }
      if (parts.size() == 4) request.rect = Rect{parts[0], parts[1], parts[2], parts[3]};
    } else if (a == "-l" && hasValue) {
      if (auto v = number(arguments[++i]); v && *v >= 0 && *v <= 4294967295.0) {
        request.window = static_cast<WindowId>(*v);
      }
    } else if (a == "-T" && hasValue) {
      request.delaySeconds = std::max(0.0, number(arguments[++i]).value_or(0));
    } else if (a == "-z" && hasValue) {
      request.fromShortcut = arguments[++i].starts_with("keyboard.");
    } else if ((a == "-t" || a == "-D") && hasValue) {
      ++i;  // file type and display number: the simulated tool writes PNG of every display
    } else if (a.starts_with("-") && !a.starts_with("--")) {
      for (char letter : a.substr(1)) {
        switch (letter) {
          case 'c':
            request.clipboard = true;
            break;
          case 'i':
          case 's':
            request.interactive = true;
            break;
          case 'w':
            request.windowOnly = true;
            request.startPickingWindow = true;
            break;
          case 'W':
            request.interactive = true;
            request.startPickingWindow = true;
            break;
          case 'U':
            request.panel = true;
            break;
          default:
            break;  // sounds, shadows, cursor: nothing the simulation shows
        }
      }
    } else if (!a.starts_with("-")) {
      request.files.emplace_back(a);
    }
  }
  if (request.panel) request.interactive = true;
  return request;
}

struct SimScreenshotTool::Interaction {
  enum class Kind { selection, panel };

  std::size_t runIndex = 0;
  ProcessId pid = 0;
  Kind kind = Kind::selection;
  Request request;
  bool pickingWindow = false;
  std::vector<WindowId> overlays;
  std::optional<WindowId> panel;
  // The panel's settings, read when it opens.
  std::string panelStyle = "selection";
  bool panelRecordsVideo = false;
  // The press under way, and how far the pointer has gone from it.
  std::optional<Point> pressAt;
  double dragDistance = 0;
  std::optional<Rect> selection;
};

struct SimScreenshotTool::Pictures {
  std::vector<Image> images;
  // Pixels per point of each image's display.
  std::vector<double> scales;
};

struct SimScreenshotTool::PendingWrite {
  std::size_t runIndex = 0;
  Pictures pictures;
  // Files are named for when the picture was taken, not for when they are written.
  Date takenAt;
};

SimScreenshotTool::SimScreenshotTool(const Clock& clock, Scheduler& scheduler,
                                     SimProcessTable& processes, SimDesktop& desktop,
                                     const SimFramebuffer& framebuffer,
                                     const UserDefaults& defaults, const SimLocations& locations,
                                     const ImageCodec& codec, SimPasteboard& pasteboard)
    : clock_(clock),
      scheduler_(scheduler),
      processes_(processes),
      desktop_(desktop),
      framebuffer_(framebuffer),
      defaults_(defaults),
      locations_(locations),
      codec_(codec),
      pasteboard_(pasteboard),
      queue_(scheduler.makeSerialQueue("sim.screenshot-tool")),
      alive_(std::make_shared<int>(0)) {
  desktop_.eventTaps().setApplicationReceiver([this](const InputEvent& e) { receive(e); });
}

SimScreenshotTool::~SimScreenshotTool() {
  desktop_.eventTaps().setApplicationReceiver({});
}

void SimScreenshotTool::after(double delaySeconds, std::function<void()> work) {
  queue_->asyncAfter(delaySeconds, [weak = std::weak_ptr<int>(alive_), work = std::move(work)] {
    if (weak.lock()) work();
  });
}

const SimScreenshotRun* SimScreenshotTool::activeRun() const {
  return interaction_ ? &runs_[interaction_->runIndex] : nullptr;
}

std::vector<WindowId> SimScreenshotTool::overlayWindows() const {
  return interaction_ ? interaction_->overlays : std::vector<WindowId>{};
}

std::optional<WindowId> SimScreenshotTool::panelWindow() const {
  return interaction_ ? interaction_->panel : std::nullopt;
}

std::optional<Rect> SimScreenshotTool::selection() const {
  return interaction_ ? interaction_->selection : std::nullopt;
}

bool SimScreenshotTool::pickingWindow() const {
  return interaction_ && interaction_->pickingWindow;
}

ProcessId SimScreenshotTool::run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), std::string(kToolName));
  return startRun(std::move(arguments));
}

void SimScreenshotTool::receive(const InputEvent& event) {
  switch (event.type) {
    case EventType::keyDown:
      if (!event.isAutorepeat && isModifierSet(event.flags, modifier::command) &&
          isModifierSet(event.flags, modifier::shift) &&
          !isModifierSet(event.flags, modifier::option) &&
          (event.keyCode == kKey3 || event.keyCode == kKey4 || event.keyCode == kKey5)) {
        handleHotKey(event.keyCode, event.flags);
      } else if (interaction_) {
        handleKey(event.keyCode, event.isAutorepeat);
      }
      return;
    case EventType::leftMouseDown:
    case EventType::leftMouseDragged:
    case EventType::leftMouseUp:
      if (interaction_) handleInteractiveEvent(event);
      return;
    default:
      return;
  }
}

void SimScreenshotTool::handleHotKey(std::int64_t keyCode, ModifierFlags flags) {
  const bool clipboard = isModifierSet(flags, modifier::control) && keyCode != kKey5;
  std::vector<std::string> arguments{std::string(kToolPath)};
  std::string source;
  if (keyCode == kKey3) {
    source = "keyboard.screen";
  } else if (keyCode == kKey4) {
    arguments.push_back("-i");
    source = "keyboard.selection";
  } else {
    arguments.push_back("-U");
    source = "keyboard.interactive";
  }
  if (clipboard) {
    arguments.push_back("-c");
    source += ".clipboard";
  }
  arguments.push_back("-z");
  arguments.push_back(source);
  startRun(std::move(arguments));
}

ProcessId SimScreenshotTool::startRun(std::vector<std::string> arguments) {
  Request request = parse(arguments);
  if (request.interactive && interaction_) cancelActive(SimScreenshotRun::Outcome::cancelled);

  ProcessId pid = 0;
  // The process table and the running applications count their ids apart; a run must not
  // share its id with an application, or the two would be taken for one process.
  for (int attempt = 0; attempt < 16; ++attempt) {
    pid = processes_.spawn({.name = std::string(kToolName),
                            .executablePath = std::string(kToolPath),
                            .arguments = arguments});
    if (!desktop_.applications().application(pid)) break;
    processes_.exit(pid);
    pid = 0;
  }
  runs_.push_back({.pid = pid, .arguments = std::move(arguments)});
  const std::size_t runIndex = runs_.size() - 1;
  if (pid == 0) {
    runs_.back().outcome = SimScreenshotRun::Outcome::cancelled;
    return 0;
  }

  if (!request.interactive) {
    after(timing_.nonInteractiveRun + request.delaySeconds, [this, runIndex, request, pid] {
      SimScreenshotRun& run = runs_[runIndex];
      Pictures pictures;
      if (request.window) {
        run.window = request.window;
        pictures = picturesOfWindow(*request.window);
      } else if (request.rect) {
        run.region = request.rect;
        pictures = picturesOfRegion(*request.rect);
      } else {
        std::vector<DisplayId> all;
        for (const auto& display : desktop_.displays().displays()) all.push_back(display.id);
        pictures = picturesOfDisplays(all);
      }
      processes_.exit(pid);
      completeRun(runIndex, request, std::move(pictures));
    });
    return pid;
  }

  auto interaction = std::make_unique<Interaction>();
  interaction->runIndex = runIndex;
  interaction->pid = pid;
  interaction->request = request;
  interaction->kind = request.panel ? Interaction::Kind::panel : Interaction::Kind::selection;
  interaction->pickingWindow = !request.panel && request.startPickingWindow;
  const ProcessId ui = ensureInterface();
  for (const auto& display : desktop_.displays().displays()) {
    SimWindow overlay;
    overlay.ownerPid = ui;
    overlay.layer = kOverlayLayer;
    overlay.bounds = display.bounds;
    overlay.alpha = kOverlayAlpha;
    overlay.appearance.fill = kOverlayFill;
    interaction->overlays.push_back(desktop_.windowServer().open(overlay));
  }
  if (request.panel) {
    interaction->panelStyle = panelStyle().value_or("selection");
    interaction->panelRecordsVideo = defaults_.flag("video", UserDefaults::kScreenCapture);
    const Point pointer = desktop_.input().location();
    auto display = desktop_.displays().displayContaining(pointer);
    if (!display) display = desktop_.displays().primaryDisplay();
    if (display) {
      SimWindow panel;
      panel.ownerPid = ui;
      panel.layer = kPanelLayer;
      panel.bounds = {display->bounds.midX() - kPanelSize.width / 2,
                      display->bounds.maxY() - kPanelBottomMargin - kPanelSize.height,
                      kPanelSize.width, kPanelSize.height};
      panel.appearance.fill = kPanelFill;
      interaction->panel = desktop_.windowServer().open(panel);
    }
  }
  interaction_ = std::move(interaction);
  return pid;
}

void SimScreenshotTool::handleInteractiveEvent(const InputEvent& event) {
  Interaction& in = *interaction_;
  const Point p = event.location;
  switch (event.type) {
    case EventType::leftMouseDown:
      in.pressAt = p;
      in.dragDistance = 0;
      return;
    case EventType::leftMouseDragged:
    case EventType::leftMouseUp: {
      if (!in.pressAt) return;
      in.dragDistance =
          std::max(in.dragDistance, std::hypot(p.x - in.pressAt->x, p.y - in.pressAt->y));
      const bool drawsSelection =
          in.kind == Interaction::Kind::panel ? in.panelStyle == "selection" : !in.pickingWindow;
      const Rect spanned = rectBetween(*in.pressAt, p);
      if (drawsSelection && spanned.width >= 1 && spanned.height >= 1) in.selection = spanned;
      if (event.type == EventType::leftMouseUp) {
        const double distance = in.dragDistance;
        in.pressAt.reset();
        handleRelease(p, distance);
      }
      return;
    }
    default:
      return;
  }
}

void SimScreenshotTool::handleRelease(Point at, double dragDistance) {
  Interaction& in = *interaction_;
  if (in.kind == Interaction::Kind::selection) {
    if (in.pickingWindow) {
      const auto window = dragDistance < kClickDistance ? pickableWindowAt(at) : std::nullopt;
      if (window) {
        finishWithWindow(*window);
      } else {
        cancelActive(SimScreenshotRun::Outcome::cancelled);
      }
      return;
    }
    if (in.selection && dragDistance >= 1) {
      finishWithDisplayRegion(*in.selection);
    } else {
      cancelActive(SimScreenshotRun::Outcome::cancelled);
    }
    return;
  }

  // The panel: a drag only changes the selection; a click presses a button or picks.
  if (dragDistance >= kClickDistance) return;
  const SimWindow* panel = in.panel ? desktop_.windowServer().find(*in.panel) : nullptr;
  if (panel && panel->bounds.contains(at)) {
    if (at.x >= panel->bounds.maxX() - kPanelCaptureZoneWidth) confirmPanel(at);
    return;
  }
  if (in.panelRecordsVideo) return;
  if (in.panelStyle == "window") {
    if (const auto window = pickableWindowAt(at)) finishWithWindow(*window);
  } else if (in.panelStyle == "display" || in.panelStyle == "screen") {
    if (const auto display = desktop_.displays().displayContaining(at)) {
      finishWithDisplays({display->id});
    }
  }
}

void SimScreenshotTool::handleKey(std::int64_t keyCode, bool isAutorepeat) {
  Interaction& in = *interaction_;
  if (keyCode == kKeyEscape) {
    cancelActive(SimScreenshotRun::Outcome::cancelled);
  } else if (keyCode == kKeySpace && !isAutorepeat && in.kind == Interaction::Kind::selection &&
             !in.request.windowOnly && !in.pressAt) {
    in.pickingWindow = !in.pickingWindow;
    in.selection.reset();
  } else if ((keyCode == kKeyReturn || keyCode == kKeyKeypadEnter) && !isAutorepeat &&
             in.kind == Interaction::Kind::panel) {
    confirmPanel(desktop_.input().location());
  }
}

void SimScreenshotTool::confirmPanel(Point pointer) {
  Interaction& in = *interaction_;
  if (in.panelRecordsVideo) {
    // Recording the screen is another story; the run takes no picture.
    cancelActive(SimScreenshotRun::Outcome::recording);
    return;
  }
  if (in.panelStyle == "window") {
    if (const auto window = pickableWindowAt(pointer)) {
      finishWithWindow(*window);
      return;
    }
  } else if (in.panelStyle == "selection" && in.selection) {
    finishWithDisplayRegion(*in.selection);
    return;
  }
  auto display = desktop_.displays().displayContaining(pointer);
  if (!display) display = desktop_.displays().primaryDisplay();
  if (display) {
    finishWithDisplays({display->id});
  } else {
    cancelActive(SimScreenshotRun::Outcome::cancelled);
  }
}

void SimScreenshotTool::finishWithDisplayRegion(Rect region) {
  runs_[interaction_->runIndex].region = region;
  finishInteraction(picturesOfRegion(region));
}

void SimScreenshotTool::finishWithDisplays(std::vector<DisplayId> displays) {
  finishInteraction(picturesOfDisplays(displays));
}

void SimScreenshotTool::finishWithWindow(WindowId window) {
  runs_[interaction_->runIndex].window = window;
  finishInteraction(picturesOfWindow(window));
}

void SimScreenshotTool::finishInteraction(Pictures pictures) {
  const std::size_t runIndex = interaction_->runIndex;
  const Request request = interaction_->request;
  const ProcessId pid = interaction_->pid;
  endInteraction();
  exitProcessLater(pid, timing_.finishRun);
  completeRun(runIndex, request, std::move(pictures));
}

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

void SimScreenshotTool::cancelActive(SimScreenshotRun::Outcome outcome) {
  if (!interaction_) return;
  runs_[interaction_->runIndex].outcome = outcome;
  const ProcessId pid = interaction_->pid;
  for (WindowId id : interaction_->overlays) desktop_.windowServer().close(id);
  if (interaction_->panel) desktop_.windowServer().close(*interaction_->panel);
  interaction_.reset();
  processes_.exit(pid);
  after(timing_.interfaceLinger, [this] { interfaceIdleCheck(); });
}

// The user has chosen: the interface fades out while the picture is already taken.
void SimScreenshotTool::endInteraction() {
  std::vector<WindowId> windows = interaction_->overlays;
  if (interaction_->panel) windows.push_back(*interaction_->panel);
  interaction_.reset();
  fading_.insert(fading_.end(), windows.begin(), windows.end());
  after(timing_.overlayFadeOut, [this, windows] {
    for (WindowId id : windows) {
      desktop_.windowServer().close(id);
      std::erase(fading_, id);
    }
    after(timing_.interfaceLinger, [this] { interfaceIdleCheck(); });
  });
}

void SimScreenshotTool::exitProcessLater(ProcessId pid, double delaySeconds) {
  after(delaySeconds, [this, pid] { processes_.exit(pid); });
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

ProcessId SimScreenshotTool::ensureInterface() {
  if (interfacePid_ && processes_.isRunning(*interfacePid_)) return *interfacePid_;
  ProcessId pid = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    pid = processes_.spawn({.name = std::string(kInterfaceName),
                            .executablePath = std::string(kInterfacePath),
                            .arguments = {std::string(kInterfacePath)}});
    if (!desktop_.applications().application(pid)) break;
    processes_.exit(pid);
    pid = 0;
  }
  RunningApplication app;
  app.pid = pid;
  app.bundleIdentifier = std::string(kInterfaceBundleIdentifier);
  app.localizedName = std::string(kInterfaceDisplayName);
  app.bundlePath = std::filesystem::path(kInterfaceBundlePath);
  app.activationPolicy = ActivationPolicy::accessory;
  desktop_.launch(std::move(app));
  interfacePid_ = pid;
  return pid;
}

// The interface process quits once it has had nothing on screen for a while.
void SimScreenshotTool::interfaceIdleCheck() {
  if (!interfacePid_ || interaction_ || thumbnail_ || thumbnailWrite_ || !fading_.empty()) return;
  const ProcessId pid = *interfacePid_;
  interfacePid_.reset();
  desktop_.quit(pid);
  processes_.exit(pid);
}

std::optional<WindowId> SimScreenshotTool::pickableWindowAt(Point point) const {
  const auto own = ownProcesses();
  for (const SimWindow& w : desktop_.windowServer().stack()) {
    if (!w.isOnScreen || w.layer != window_layer::normal || !(w.alpha > 0) ||
        !w.bounds.contains(point) || std::find(own.begin(), own.end(), w.ownerPid) != own.end()) {
      continue;
    }
    return w.id;
  }
  return std::nullopt;
}

std::vector<ProcessId> SimScreenshotTool::ownProcesses() const {
  std::vector<ProcessId> own;
  if (interfacePid_) own.push_back(*interfacePid_);
  return own;
}

std::optional<std::string> SimScreenshotTool::panelStyle() const {
  return defaults_.text("style", UserDefaults::kScreenCapture);
}

}  // namespace moxel::sim
