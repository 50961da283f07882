// The mouse is taken through an active tap standing at the head of the event path only while a
// tool is in hand, so with no tool nothing of ours stands between the user and the desktop.
#include "capabilities/recording/ink_overlay.h"

#include <cmath>

#include "capabilities/recording/ink_raster.h"

namespace moxel {
namespace {

constexpr EventMask mouseMask = eventMaskBit(EventType::leftMouseDown) |
                                eventMaskBit(EventType::leftMouseDragged) |
                                eventMaskBit(EventType::leftMouseUp);

}  // namespace

InkOverlay::InkOverlay(const Platform& platform, DisplayId displayId) : platform_(platform) {
  const auto displays = platform.displays.displays();
  auto display = platform.displays.display(displayId);
  double primaryHeight = 0;
  for (const auto& d : displays) {
    if (d.isPrimary) {
      primaryHeight = d.bounds.height;
      if (!display) display = d;
    }
  }
  display_ = display ? display->bounds : Rect{};
  panel_ = platform.panels.makePanel(
      {.frame = {display_.x, primaryHeight - display_.maxY(), display_.width, display_.height},
       .level = level,
       .nonActivating = true,
       .sharingType = WindowSharingType::readWrite,
       .ignoresMouseEvents = true});
  // A panel shows nothing until it is given content; the overlay starts clear.
  panel_->setContent(spacer());
  windowServer_ = platform.privateFrameworks.windowServerFunctions(skyLightPath);
  if (!windowServer_.mainConnectionID || !windowServer_.setConnectionProperty) windowServer_ = {};
}

InkOverlay::~InkOverlay() {
  mouseTap_.reset();
  keeper_.cancel();
  fade_.cancel();
}

bool InkOverlay::press(InkKey key) {
  const auto before = ink_.tool();
  if (!ink_.press(key)) return false;
  if (key == InkKey::done || (before && !ink_.tool())) {
    // The picture stays a moment after the ink is put away, then goes.
    fade_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), fadeSeconds, false,
                                              [this] {
                                                if (ink_.strokes().empty() && !ink_.current()) {
                                                  redraw();
                                                }
                                              });
  } else {
    redraw();
  }
  if (ink_.tool() != before) toolChanged(ink_.tool());
  return true;
}

void InkOverlay::close() {
  if (ink_.tool()) press(InkKey::done);
  if (windowServer_.setConnectionProperty) {
    const auto connection = windowServer_.mainConnectionID();
    windowServer_.setConnectionProperty(connection, connection, "SetsCursorInBackground", false);
  }
  panel_->orderOut();
}

void InkOverlay::toolChanged(std::optional<InkTool> tool) {
  if (tool && !mouseTap_) {
    mouseTap_ = platform_.eventTaps.createTap(
        {.kind = TapKind::active, .placement = TapPlacement::head, .mask = mouseMask},
        platform_.scheduler.mainQueue(), [this](const InputEvent& event) { return mouse(event); });
  } else if (!tool) {
    mouseTap_.reset();
  }
  if (windowServer_.setConnectionProperty) {
    const auto connection = windowServer_.mainConnectionID();
    windowServer_.setConnectionProperty(connection, connection, "SetsCursorInBackground",
                                        tool.has_value());
  }
  if (tool) {
    keeper_ = platform_.scheduler.scheduleTimer(
        platform_.scheduler.mainQueue(), keeperIntervalSeconds, true, [this] {
          if (ink_.current() && !(platform_.inputState.pressedMouseButtons() & 1u)) {
            ink_.endStroke();
            redraw();
          }
        });
  } else {
    keeper_.cancel();
  }
  onToolChanged(tool);
}

TapVerdict InkOverlay::mouse(const InputEvent& event) {
  if (!ink_.tool() || !panel_->isVisible()) return TapVerdict::pass;
  const bool inside = display_.contains(event.location);
  switch (event.type) {
    case EventType::leftMouseDown:
      if (!inside) return TapVerdict::pass;
      ink_.beginStroke(local(event.location));
      redraw();
      return TapVerdict::swallow;
    case EventType::leftMouseDragged:
      if (!ink_.current()) {
        if (!inside) return TapVerdict::pass;
        ink_.beginStroke(local(event.location));
      }
      ink_.extendStroke(local(event.location));
      redraw();
      return TapVerdict::swallow;
    case EventType::leftMouseUp:
      if (!ink_.current()) return inside ? TapVerdict::swallow : TapVerdict::pass;
      ink_.endStroke();
      redraw();
      return TapVerdict::swallow;
    default:
      return TapVerdict::pass;
  }
}

void InkOverlay::redraw() {
  const double scale = panel_->backingScaleFactor();
  const int width = static_cast<int>(std::lround(display_.width * scale));
  const int height = static_cast<int>(std::lround(display_.height * scale));
  Image image = rasterizeInk(ink_, width, height, scale);
  if (image.isNull()) {
    panel_->setContent(spacer());
    return;
  }
  panel_->setContent(picture(std::move(image), display_.size(), true));
}

}  // namespace moxel
