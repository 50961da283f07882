// Key codes name key positions, so the shortcuts sit on the same keys on every layout.
#include "capabilities/recording/recording_input.h"

#include <optional>

#include "core/key_codes.h"

namespace moxel {
namespace {

constexpr EventMask tapMask = eventMaskBit(EventType::keyDown) |
                              eventMaskBit(EventType::flagsChanged) |
                              eventMaskBit(EventType::scrollWheel);

std::optional<InkKey> inkKeyFor(std::int64_t keyCode, bool command, bool shift) {
  if (command && shift) {
    if (keyCode == key_code::digit7) return InkKey::pen;
    if (keyCode == key_code::digit8) return InkKey::highlighter;
  } else if (command) {
    if (keyCode == key_code::z) return InkKey::undo;
  } else if (!shift) {
    if (keyCode == key_code::deleteKey || keyCode == key_code::forwardDelete) return InkKey::clear;
    if (keyCode == key_code::escape) return InkKey::done;
  }
  return std::nullopt;
}

}  // namespace

RecordingInput::RecordingInput(EventTaps& eventTaps, Scheduler& scheduler, const Clock& clock)
    : eventTaps_(eventTaps), scheduler_(scheduler), clock_(clock) {}

RecordingInput::~RecordingInput() {
  stop();
}

bool RecordingInput::start() {
  if (tap_) return true;
  tap_ = eventTaps_.createTap(
      {.kind = TapKind::active, .placement = TapPlacement::head, .mask = tapMask},
      scheduler_.mainQueue(), [this](const InputEvent& event) { return handle(event); });
  return tap_ != nullptr;
}

void RecordingInput::stop() {
  tap_.reset();
  pendingFollow_.cancel();
}

TapVerdict RecordingInput::handle(const InputEvent& event) {
  switch (event.type) {
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
      if (tap_) tap_->setEnabled(true);
      return TapVerdict::pass;
    case EventType::keyDown:
      return keyDown(event);
    case EventType::flagsChanged: {
      const bool option = (event.flags & modifier::option) != 0;
      if (option != optionDown_) optionChanged(option, event.flags);
      return TapVerdict::pass;
    }
    case EventType::scrollWheel:
      if (isRecording() && (event.flags & modifier::option)) {
        reportFollowing();
        onZoom(zoomAmount(event));
        return TapVerdict::swallow;
      }
      return TapVerdict::pass;
    default:
      return TapVerdict::pass;
  }
}

TapVerdict RecordingInput::keyDown(const InputEvent& event) {
  // Any key between two ⌥ taps spoils the double tap.
  lastOptionTap_ = 0;
  const bool command = event.flags & modifier::command;
  const bool shift = event.flags & modifier::shift;
  const bool option = event.flags & modifier::option;
  const bool control = event.flags & modifier::control;
  if (!control && command && shift && !option && event.keyCode == key_code::digit6) {
    if (!event.isAutorepeat) onToggle();
    return TapVerdict::swallow;
  }
  if (control || option || !isRecording()) return TapVerdict::pass;
  const auto key = inkKeyFor(event.keyCode, command, shift);
  if (!key) return TapVerdict::pass;
  if (event.isAutorepeat && (*key == InkKey::pen || *key == InkKey::highlighter)) {
    return TapVerdict::swallow;
  }
  return onInkKey(*key) ? TapVerdict::swallow : TapVerdict::pass;
}

void RecordingInput::optionChanged(bool down, ModifierFlags flags) {
  optionDown_ = down;
  if (!down) {
    pendingFollow_.cancel();
    if (followReported_) {
      followReported_ = false;
      onOptionChanged(false);
    }
    return;
  }
  const double now = clock_.monotonicSeconds();
  if (flags & (modifier::shift | modifier::control | modifier::command)) {
    lastOptionTap_ = 0;  // a chord is no tap
  } else if (isRecording() && lastOptionTap_ > 0 && now - lastOptionTap_ < doubleTapSeconds) {
    lastOptionTap_ = 0;
    onResetZoom();
  } else {
    lastOptionTap_ = now;
  }
  pendingFollow_ = scheduler_.scheduleTimer(scheduler_.mainQueue(), followDelaySeconds, false,
                                            [this] { reportFollowing(); });
}

void RecordingInput::reportFollowing() {
  pendingFollow_.cancel();
  if (optionDown_ && !followReported_) {
    followReported_ = true;
    onOptionChanged(true);
  }
}

double RecordingInput::zoomAmount(const InputEvent& scroll) {
  const bool continuous = scroll.scrollIsContinuous;
  const double factor = continuous ? continuousZoomPerPoint : lineZoomPerLine;
  double amount = (continuous ? scroll.scrollPointDeltaY : scroll.scrollLineDeltaY) * factor;
  if (amount == 0)
    amount = (continuous ? scroll.scrollPointDeltaX : scroll.scrollLineDeltaX) * factor;
  return scroll.scrollDirectionInverted ? -amount : amount;
}

}  // namespace moxel
