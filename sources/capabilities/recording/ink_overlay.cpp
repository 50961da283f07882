// The mouse is taken through an active tap standing at the head of the event path only while a
// tool is in hand, so with no tool nothing of ours stands between the user and the desktop.
#include "capabilities/recording/ink_overlay.h"

#include <cmath>

#include "capabilities/recording/cursor_scale.h"
#include "capabilities/recording/ink_pointer.h"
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
  fadeFrames_.cancel();
  fadeClear_.cancel();
}

bool InkOverlay::press(InkKey key) {
  const auto before = ink_.tool();
  if (!ink_.press(key)) return false;
  if (key == InkKey::done || (before && !ink_.tool())) {
    fadeAway();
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
  setPointer();
  if (tool) {
    keeper_ = platform_.scheduler.scheduleTimer(
        platform_.scheduler.mainQueue(), keeperIntervalSeconds, true, [this] {
          // Another application may have set the pointer meanwhile; the tool's comes back.
          setPointer();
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

void InkOverlay::setPointer() {
  const auto tool = ink_.tool();
  if (!tool) {
    platform_.panels.setPointerImage(std::nullopt);
    return;
  }
  auto found = pointers_.find(*tool);
  if (found == pointers_.end()) {
    CursorScale scale(platform_.privateFrameworks, platform_.defaults);
    found = pointers_.emplace(*tool, InkStyle::pointer(*tool, scale.enlargement())).first;
  }
  platform_.panels.setPointerImage(found->second);
}

TapVerdict InkOverlay::mouse(const InputEvent& event) {
  if (!ink_.tool() || !panel_->isVisible()) return TapVerdict::pass;
  setPointer();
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
  // Whatever is drawn from now on shows at once and in full, also in the middle of a fade.
  fadeFrames_.cancel();
  opacity_ = AnimatedValue(1);
  const double scale = panel_->backingScaleFactor();
  const int width = static_cast<int>(std::lround(display_.width * scale));
  const int height = static_cast<int>(std::lround(display_.height * scale));
  auto drawn = rasterizeInkArea(ink_, width, height, scale);
  shown_ = std::move(drawn.image);
  shownFrame_ = {drawn.x / scale, drawn.y / scale, shown_.width() / scale, shown_.height() / scale};
  show();
}

void InkOverlay::fadeAway() {
  const double now = platform_.clock.monotonicSeconds();
  opacity_ = AnimatedValue(opacity_.valueAt(now), 0, now, Animation::easeOut(fadeSeconds));
  show();
  fadeFrames_ = platform_.scheduler.scheduleTimer(
      platform_.scheduler.mainQueue(), fadeFrameSeconds, true, [this] {
        show();
        if (!opacity_.isAnimating(platform_.clock.monotonicSeconds())) fadeFrames_.cancel();
      });
  fadeClear_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), fadeClearSeconds,
                                                 false, [this] {
                                                   if (ink_.strokes().empty() && !ink_.current()) {
                                                     redraw();
                                                   }
                                                 });
}

void InkOverlay::show() {
  const double opacity = opacity_.valueAt(platform_.clock.monotonicSeconds());
  if (shown_.isNull() || !(opacity > 0)) {
    panel_->setContent(spacer());
    return;
  }
  std::vector<ViewPtr> layers;
  layers.push_back(picture(shown_, shownFrame_.size(), true)
                       ->frame(shownFrame_.width, shownFrame_.height)
                       ->offset(shownFrame_.x, shownFrame_.y));
  auto content = zstack(Alignment::topLeading(), std::move(layers))
                     ->frame(display_.width, display_.height, Alignment::topLeading());
  panel_->setContent(opacity < 1 ? content->opacity(opacity) : content);
}

}  // namespace moxel
