// The user's side of an interactive run: a selection drawn by pressing and dragging, Space to
// switch to picking a window, the panel's buttons and styles, Escape to give up, and the
// interface fading out once the choice is made.
#include <algorithm>
#include <cmath>

#include "core/key_codes.h"
#include "platform/sim/apps/sim_screenshot_tool.h"
#include "platform/sim/apps/sim_screenshot_tool_parts.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_process_table.h"

namespace moxel::sim {

namespace {

// A drag shorter than this is a click, for picking a window or pressing the panel.
constexpr double kClickDistance = 4;

Rect rectBetween(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

}  // namespace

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
      if (drawsSelection && spanned.width >= 1 && spanned.height >= 1) {
        in.selection = spanned;
        showSelection();
      }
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
  if (keyCode == key_code::escape) {
    cancelActive(SimScreenshotRun::Outcome::cancelled);
  } else if (keyCode == key_code::space && !isAutorepeat &&
             in.kind == Interaction::Kind::selection && !in.request.windowOnly && !in.pressAt) {
    in.pickingWindow = !in.pickingWindow;
    in.selection.reset();
    showSelection();
  } else if ((keyCode == key_code::returnKey || keyCode == key_code::keypadEnter) &&
             !isAutorepeat && in.kind == Interaction::Kind::panel) {
    confirmPanel(desktop_.input().location());
  }
}

void SimScreenshotTool::showSelection() {
  const Interaction& in = *interaction_;
  for (const WindowId id : in.overlays) {
    const SimWindow* overlay = desktop_.windowServer().find(id);
    if (!overlay) continue;
    SimWindowAppearance look = overlay->appearance;
    look.marks.clear();
    if (in.selection) {
      const Rect& s = *in.selection;
      const Rect& b = overlay->bounds;
      look.marks.push_back(
          {.kind = SimWindowMark::Kind::hole, .frame = {s.x - b.x, s.y - b.y, s.width, s.height}});
    }
    desktop_.windowServer().setAppearance(id, std::move(look));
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

void SimScreenshotTool::finishWithDisplays(const std::vector<DisplayId>& displays) {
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

}  // namespace moxel::sim
