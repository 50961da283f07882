// The window takes the pointer only while a tool is in hand, so with no tool nothing of ours
// stands between the user and the desktop. A drag draws only the stroke in progress again; the
// finished strokes keep their pictures until a press, a release or a key changes them.
#include "capabilities/recording/ink_overlay.h"

#include <cmath>
#include <string>

#include "capabilities/recording/cursor_scale.h"
#include "capabilities/recording/ink_pointer.h"

namespace moxel {

InkOverlay::InkOverlay(const Platform& platform, DisplayId displayId)
    : platform_(platform), log_(platform.environment, platform.systemLog) {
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
  window_ = platform.windows.makeWindow(
      {.frame = {display_.x, primaryHeight - display_.maxY(), display_.width, display_.height},
       .level = level,
       .canBecomeKey = false,
       .nonActivating = true,
       .sharingType = WindowSharingType::readWrite,
       .ignoresMouseEvents = true},
      pointer_);
  // A window shows nothing until it is given content; the overlay starts clear.
  window_->setContent(spacer());
  windowServer_ = platform.privateFrameworks.windowServerFunctions(skyLightPath);
  if (!windowServer_.mainConnectionID || !windowServer_.setConnectionProperty) windowServer_ = {};
}

InkOverlay::~InkOverlay() {
  keeper_.cancel();
  fadeFrames_.cancel();
  fadeClear_.cancel();
  window_.reset();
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
  window_->orderOut();
}

void InkOverlay::toolChanged(std::optional<InkTool> tool) {
  window_->setIgnoresMouseEvents(!tool);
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
            log_.write("ink: lost the mouse-up, finishing the stroke");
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

void InkOverlay::Pointer::pointerDown(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  auto& o = overlay_;
  const auto tool = o.ink_.tool();
  o.log_.write("ink: down (" + (tool ? std::string(rawValue(*tool)) : std::string("no tool")) +
               ")");
  o.setPointer();
  o.ink_.beginStroke(event.location);
  o.redraw();
}

void InkOverlay::Pointer::pointerDragged(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  auto& o = overlay_;
  o.setPointer();
  if (!o.ink_.current()) o.ink_.beginStroke(event.location);
  o.ink_.extendStroke(event.location);
  o.redrawCurrent();
}

void InkOverlay::Pointer::pointerUp(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  auto& o = overlay_;
  o.setPointer();
  const auto points = o.ink_.current() ? o.ink_.current()->points.size() : 0;
  o.log_.write("ink: up after " + std::to_string(points) + " points");
  o.ink_.endStroke();
  o.redraw();
}

void InkOverlay::Pointer::pointerEntered(const PointerEvent&) {
  if (overlay_.ink_.tool()) overlay_.setPointer();
}

void InkOverlay::Pointer::pointerMoved(const PointerEvent&) {
  if (overlay_.ink_.tool()) overlay_.setPointer();
}

void InkOverlay::redraw() {
  // Whatever is drawn from now on shows at once and in full, also in the middle of a fade.
  fadeFrames_.cancel();
  opacity_ = AnimatedValue(1);
  const double scale = window_->backingScaleFactor();
  const int width = static_cast<int>(std::lround(display_.width * scale));
  const int height = static_cast<int>(std::lround(display_.height * scale));
  if (canvas_.width() != width || canvas_.height() != height || canvas_.scale() != scale) {
    canvas_ = InkCanvas(width, height, scale);
  }
  canvas_.redraw(ink_);
  show();
}

void InkOverlay::redrawCurrent() {
  if (!ink_.current()) return;
  canvas_.redrawCurrent(ink_);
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
  if (canvas_.isEmpty() || !(opacity > 0)) {
    window_->setContent(spacer());
    return;
  }
  const double scale = canvas_.scale();
  std::vector<ViewPtr> layers;
  for (const InkPicture& layer : canvas_.layers()) {
    if (layer.image.isNull()) continue;
    const Size size{layer.image.width() / scale, layer.image.height() / scale};
    layers.push_back(picture(layer.image, size, true)
                         ->frame(size.width, size.height)
                         ->offset(layer.x / scale, layer.y / scale));
  }
  auto content = zstack(Alignment::topLeading(), std::move(layers))
                     ->frame(display_.width, display_.height, Alignment::topLeading());
  window_->setContent(opacity < 1 ? content->opacity(opacity) : content);
}

}  // namespace moxel
