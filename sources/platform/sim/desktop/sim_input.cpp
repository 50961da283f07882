// Turning scripted gestures into events. A press continues the previous press's click count when
// it is the same button, comes no later than the double-click interval after it and lies within
// a few points of it; anything else starts over at 1. Releases and drags carry their press's
// count, as the platform's do.
#include "platform/sim/desktop/sim_input.h"

#include <algorithm>
#include <cmath>

#include "core/text/utf8.h"
#include "platform/sim/desktop/sim_event_taps.h"

namespace moxel::sim {

namespace {

constexpr double kPointsPerLine = 10;

EventType downType(std::int64_t button) {
  if (button == mouse_button::left) return EventType::leftMouseDown;
  if (button == mouse_button::right) return EventType::rightMouseDown;
  return EventType::otherMouseDown;
}

EventType upType(std::int64_t button) {
  if (button == mouse_button::left) return EventType::leftMouseUp;
  if (button == mouse_button::right) return EventType::rightMouseUp;
  return EventType::otherMouseUp;
}

EventType dragType(std::int64_t button) {
  if (button == mouse_button::left) return EventType::leftMouseDragged;
  if (button == mouse_button::right) return EventType::rightMouseDragged;
  return EventType::otherMouseDragged;
}

std::uint32_t bit(std::int64_t button) {
  return button >= 0 && button < 32 ? std::uint32_t{1} << button : 0;
}

}  // namespace

void SimInput::moveTo(Point globalPoint) {
  location_ = globalPoint;
  if (pressed_ == 0) {
    post(make(EventType::mouseMoved));
    return;
  }
  std::int64_t button = 0;
  if (pressed_ & bit(mouse_button::left)) {
    button = mouse_button::left;
  } else if (pressed_ & bit(mouse_button::right)) {
    button = mouse_button::right;
  } else {
    while (!(pressed_ & bit(button))) ++button;
  }
  InputEvent event = make(dragType(button));
  event.buttonNumber = button;
  event.clickCount = clickCountOf(button);
  post(event);
}

void SimInput::mouseDown(std::int64_t button) {
  const double now = clock_.monotonicSeconds();
  std::int64_t count = 1;
  if (lastPress_ && lastPress_->button == button &&
      now - lastPress_->time <= doubleClickInterval_ &&
      std::hypot(location_.x - lastPress_->location.x, location_.y - lastPress_->location.y) <=
          doubleClickDistance_) {
    count = lastPress_->count + 1;
  }
  lastPress_ = Press{button, now, location_, count};
  pressed_ |= bit(button);
  InputEvent event = make(downType(button));
  event.buttonNumber = button;
  event.clickCount = count;
  post(event);
}

void SimInput::mouseUp(std::int64_t button) {
  InputEvent event = make(upType(button));
  event.buttonNumber = button;
  event.clickCount = clickCountOf(button);
  pressed_ &= ~bit(button);
  post(event);
}

void SimInput::click(Point globalPoint, int count, std::int64_t button) {
  if (!(globalPoint == location_)) moveTo(globalPoint);
  for (int i = 0; i < count; ++i) {
    mouseDown(button);
    mouseUp(button);
  }
}

void SimInput::drag(Point from, Point to, int steps, std::int64_t button) {
  if (!(from == location_)) moveTo(from);
  mouseDown(button);
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    const double f = double(i) / steps;
    moveTo({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  mouseUp(button);
}

void SimInput::scroll(double deltaX, double deltaY, ModifierFlags flags) {
  postScroll(deltaX, deltaY, deltaX / kPointsPerLine, deltaY / kPointsPerLine, true, flags);
}

void SimInput::scrollLines(double linesX, double linesY, ModifierFlags flags) {
  postScroll(linesX * kPointsPerLine, linesY * kPointsPerLine, linesX, linesY, false, flags);
}

void SimInput::keyDown(std::int64_t keyCode, ModifierFlags flags, bool isAutorepeat) {
  InputEvent event = make(EventType::keyDown);
  event.flags |= flags;
  event.keyCode = keyCode;
  event.isAutorepeat = isAutorepeat;
  post(event);
}

void SimInput::keyUp(std::int64_t keyCode, ModifierFlags flags) {
  InputEvent event = make(EventType::keyUp);
  event.flags |= flags;
  event.keyCode = keyCode;
  post(event);
}

void SimInput::type(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    decodeUtf8(text, i);
    InputEvent down = make(EventType::keyDown);
    down.characters = std::string(text.substr(start, i - start));
    post(down);
    post(make(EventType::keyUp));
  }
}

void SimInput::compose(std::string marked, Utf16Range selection) {
  InputEvent down = make(EventType::keyDown);
  down.markedText = std::move(marked);
  down.markedSelection = selection;
  post(down);
  post(make(EventType::keyUp));
}

void SimInput::commitComposition(std::string text) {
  InputEvent down = make(EventType::keyDown);
  down.characters = std::move(text);
  post(down);
  post(make(EventType::keyUp));
}

void SimInput::flagsChanged(ModifierFlags flags) {
  flags_ = flags;
  post(make(EventType::flagsChanged));
}

InputEvent SimInput::make(EventType type) const {
  InputEvent event;
  event.type = type;
  event.location = location_;
  event.timestampSeconds = clock_.monotonicSeconds();
  event.flags = flags_;
  return event;
}

void SimInput::post(const InputEvent& event) {
  lastEventAt_[event.type] = event.timestampSeconds;
  taps_.post(event);
}

std::optional<double> SimInput::secondsSinceLastEvent(EventType type) const {
  const auto found = lastEventAt_.find(type);
  if (found == lastEventAt_.end()) return std::nullopt;
  return clock_.monotonicSeconds() - found->second;
}

void SimInput::postScroll(double pointsX, double pointsY, double linesX, double linesY,
                          bool continuous, ModifierFlags flags) {
  InputEvent event = make(EventType::scrollWheel);
  event.flags |= flags;
  event.scrollPointDeltaX = pointsX;
  event.scrollPointDeltaY = pointsY;
  event.scrollLineDeltaX = linesX;
  event.scrollLineDeltaY = linesY;
  event.scrollIsContinuous = continuous;
  event.scrollDirectionInverted = naturalScrolling_;
  post(event);
}

std::int64_t SimInput::clickCountOf(std::int64_t button) const {
  return lastPress_ && lastPress_->button == button ? lastPress_->count : 1;
}

}  // namespace moxel::sim
