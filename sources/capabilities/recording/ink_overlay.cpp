// The window takes the pointer only while a tool is in hand, so with no tool nothing of ours
// stands between the user and the desktop. A drag draws only the stroke in progress again; the
// finished strokes keep their pictures until a press, a release or a key changes them.
#include "capabilities/recording/ink_overlay.h"

#include <cmath>
#include <string>

#include "capabilities/recording/cursor_scale.h"
#include "capabilities/recording/ink_pointer.h"

namespace moxel {

namespace {

constexpr const char* kCanvasTag = "ink";

// The display the ink covers, in global display space: the one asked for, or the primary one.
Rect displayBounds(const Platform& platform, DisplayId displayId) {
  auto display = platform.displays.display(displayId);
  if (!display) display = platform.displays.primaryDisplay();
  return display ? display->bounds : Rect{};
}

KitWindow::Options overlayOptions(Rect frame) {
  KitWindow::Options options;
  options.config = {.frame = frame,
                    .level = InkOverlay::level,
                    .canBecomeKey = false,
                    .nonActivating = true,
                    .sharingType = WindowSharingType::readWrite,
                    .ignoresMouseEvents = true};
  return options;
}

}  // namespace

InkOverlay::InkOverlay(const Platform& platform, DisplayId displayId)
    : platform_(platform),
      log_(platform.environment, platform.systemLog),
      display_(displayBounds(platform, displayId)),
      kit_(platform_, overlayOptions(platform.displays.windowSystemFromGlobal(display_)),
           [this](ViewContext&, ViewActions& actions) { return build(actions); }) {
  kit_.onPointerMoved = [this](const PointerEvent&) {
    if (ink_.tool()) setPointer();
  };
  // A window shows nothing until it is given content; the overlay starts clear.
  kit_.refresh();
  windowServer_ = platform.privateFrameworks.windowServerFunctions(skyLightPath);
  if (!windowServer_.mainConnectionID || !windowServer_.setConnectionProperty) windowServer_ = {};
}

InkOverlay::~InkOverlay() {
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
  kit_.window().orderOut();
}

void InkOverlay::toolChanged(std::optional<InkTool> tool) {
  kit_.window().setIgnoresMouseEvents(!tool);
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

void InkOverlay::pointerDown(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  const auto tool = ink_.tool();
  log_.write("ink: down (" + (tool ? std::string(rawValue(*tool)) : std::string("no tool")) + ")");
  setPointer();
  ink_.beginStroke(event.location);
  redraw();
}

void InkOverlay::pointerDragged(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  setPointer();
  if (!ink_.current()) ink_.beginStroke(event.location);
  ink_.extendStroke(event.location);
  redrawCurrent();
}

void InkOverlay::pointerUp(const PointerEvent& event) {
  if (event.buttonNumber != mouse_button::left) return;
  setPointer();
  const auto points = ink_.current() ? ink_.current()->points.size() : 0;
  log_.write("ink: up after " + std::to_string(points) + " points");
  ink_.endStroke();
  redraw();
}

void InkOverlay::redraw() {
  // Whatever is drawn from now on shows at once and in full, also in the middle of a fade.
  fadeFrames_.cancel();
  opacity_ = AnimatedValue(1);
  const double scale = kit_.window().backingScaleFactor();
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
  kit_.refresh();
}

ViewPtr InkOverlay::build(ViewActions& actions) {
  ViewAction& canvas = actions[kCanvasTag];
  canvas.press = [this](const PointerEvent& event) { pointerDown(event); };
  canvas.dragged = [this](const PointerEvent& event) { pointerDragged(event); };
  canvas.released = [this](const PointerEvent& event) { pointerUp(event); };
  const double opacity = opacity_.valueAt(platform_.clock.monotonicSeconds());
  if (canvas_.isEmpty() || !(opacity > 0)) {
    return spacer()->frame(display_.width, display_.height)->tagged(kCanvasTag);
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
  return (opacity < 1 ? content->opacity(opacity) : content)->tagged(kCanvasTag);
}

}  // namespace moxel
