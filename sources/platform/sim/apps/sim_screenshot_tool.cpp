// The screenshot tool's runs. It works the way the real tool looks from outside: one
// "screencapture" process per run with the arguments the system passes, started by the
// system's shortcuts or from a terminal, and the interface process owning every window the
// user sees. The user's side of a run is in sim_screenshot_tool_input.cpp, the pictures and
// files it leaves in sim_screenshot_tool_output.cpp.
#include "platform/sim/apps/sim_screenshot_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/sim/apps/sim_screenshot_tool_parts.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_process_table.h"

namespace moxel::sim {

namespace {

// The dimming the overlay lays over the screen, and the panel's colour.
constexpr double kOverlayAlpha = 0.25;
constexpr std::uint32_t kOverlayFill = 0x202020;
constexpr std::uint32_t kPanelFill = 0x3A3A3C;
constexpr std::uint32_t kToolSymbol = 0xF2F2F7;
constexpr std::uint32_t kToolSymbolDim = 0x98989D;
constexpr std::uint32_t kToolChosen = 0x5A5A5E;
constexpr std::uint32_t kToolDivider = 0x5A5A5E;
constexpr Size kToolButton{44, 38};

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

// The tool's crosshair, which the pointer turns into over its overlay: a black cross with a
// white edge, one point wide, its hot spot where the lines cross; drawn for two pixels a point.
SimPointerImage crosshairPointer() {
  constexpr int kPixels = 48;
  constexpr int kMiddle = kPixels / 2;
  std::vector<std::uint32_t> pixels(std::size_t(kPixels) * kPixels, 0);
  const auto paint = [&pixels](int x, int y, std::uint32_t colour) {
    pixels[std::size_t(y) * kPixels + x] = colour;
  };
  for (int along = 0; along < kPixels; ++along) {
    for (const int across : {kMiddle - 2, kMiddle + 1}) {
      paint(along, across, 0xFFFFFFFF);
      paint(across, along, 0xFFFFFFFF);
    }
  }
  for (int along = 1; along < kPixels - 1; ++along) {
    for (const int across : {kMiddle - 1, kMiddle}) {
      paint(along, across, 0xFF000000);
      paint(across, along, 0xFF000000);
    }
  }
  return {.image = Image(kPixels, kPixels, std::move(pixels)),
          .size = {kPixels / 2.0, kPixels / 2.0},
          .hotSpot = {kMiddle / 2.0, kMiddle / 2.0}};
}

// The toolbar ⌘⇧5 shows: a close button, the three ways to take a picture and the two to
// record, the options, and the button at the right end that captures; the way its settings
// choose is shown pressed.
SimWindowAppearance toolbarLook(const std::string& style, bool recordsVideo) {
  using Mark = SimWindowMark;
  SimWindowAppearance look;
  look.fill = kPanelFill;
  const double top = (SimScreenshotTool::kPanelSize.height - kToolButton.height) / 2;
  look.marks.push_back({.kind = Mark::Kind::symbol,
                        .frame = {14, (SimScreenshotTool::kPanelSize.height - 20) / 2, 20, 20},
                        .colour = kToolSymbolDim,
                        .symbol = Mark::Symbol::close});
  const bool wholeScreen = style == "display" || style == "screen";
  const struct {
    Mark::Symbol symbol;
    bool chosen;
  } buttons[] = {
      {Mark::Symbol::screen, !recordsVideo && wholeScreen},
      {Mark::Symbol::window, !recordsVideo && style == "window"},
      {Mark::Symbol::selection, !recordsVideo && style == "selection"},
      {Mark::Symbol::recordScreen, recordsVideo && style != "selection"},
      {Mark::Symbol::recordSelection, recordsVideo && style == "selection"},
  };
  double x = 48;
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    // A divider before each group.
    if (i == 0 || i == 3) {
      look.marks.push_back({.kind = Mark::Kind::button,
                            .frame = {x, top + 4, 1, kToolButton.height - 8},
                            .colour = kToolDivider});
      x += 9;
    }
    const Rect frame{x, top, kToolButton.width, kToolButton.height};
    if (buttons[i].chosen)
      look.marks.push_back({.kind = Mark::Kind::button, .frame = frame, .colour = kToolChosen});
    look.marks.push_back({.kind = Mark::Kind::symbol,
                          .frame = frame.insetBy(8, 9),
                          .colour = kToolSymbol,
                          .symbol = buttons[i].symbol});
    x += kToolButton.width + 4;
  }
  look.marks.push_back({.kind = Mark::Kind::button,
                        .frame = {x + 5, top + 4, 1, kToolButton.height - 8},
                        .colour = kToolDivider});
  look.marks.push_back({.kind = Mark::Kind::text,
                        .frame = {x + 14, top, 100, kToolButton.height},
                        .text = "Options \u2304",
                        .colour = kToolSymbol});
  const Rect capture{
      SimScreenshotTool::kPanelSize.width - SimScreenshotTool::kPanelCaptureZoneWidth + 14, top + 2,
      SimScreenshotTool::kPanelCaptureZoneWidth - 28, kToolButton.height - 4};
  look.marks.push_back({.kind = Mark::Kind::button, .frame = capture, .colour = kToolChosen});
  look.marks.push_back({.kind = Mark::Kind::text,
                        .frame = capture,
                        .text = recordsVideo ? "Record" : "Capture",
                        .colour = kToolSymbol,
                        .centred = true});
  return look;
}

}  // namespace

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

SimScreenshotTool::SimScreenshotTool(const Clock& clock, Scheduler& scheduler,
                                     SimProcessTable& processes, SimDesktop& desktop,
                                     const SimFramebuffer& framebuffer,
                                     const UserDefaults& defaults, const SimLocations& locations,
                                     const ImageCodec& codec, SimPasteboard& pasteboard)
    : clock_(clock),
      processes_(processes),
      desktop_(desktop),
      framebuffer_(framebuffer),
      defaults_(defaults),
      locations_(locations),
      codec_(codec),
      pasteboard_(pasteboard),
      queue_(scheduler.makeSerialQueue("sim.screenshot-tool")),
      alive_(std::make_shared<int>(0)),
      crosshair_(crosshairPointer()) {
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
          (event.keyCode == key_code::digit3 || event.keyCode == key_code::digit4 ||
           event.keyCode == key_code::digit5)) {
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
  const bool clipboard = isModifierSet(flags, modifier::control) && keyCode != key_code::digit5;
  std::vector<std::string> arguments{std::string(kToolPath)};
  std::string source;
  if (keyCode == key_code::digit3) {
    source = "keyboard.screen";
  } else if (keyCode == key_code::digit4) {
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
    overlay.pointer = crosshair_;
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
      panel.appearance = toolbarLook(interaction->panelStyle, interaction->panelRecordsVideo);
      interaction->panel = desktop_.windowServer().open(panel);
    }
  }
  interaction_ = std::move(interaction);
  return pid;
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
