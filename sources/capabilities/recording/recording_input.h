// The recording's keyboard and scroll gestures, heard system-wide: ⌘⇧6 starts and stops, the ink
// keys draw while recording, ⌥ with scrolling zooms, holding ⌥ follows the pointer and tapping
// it twice returns to the whole screen. It stands at the head of the event path as an active
// tap and swallows what it acts on, so the application in front never sees those keys. It
// decides nothing itself: every gesture goes out through a callback.
#pragma once

#include <functional>
#include <memory>

#include "core/ink.h"
#include "platform/clock.h"
#include "platform/event_tap.h"
#include "platform/scheduler.h"
#include "platform/timer_handle.h"

namespace moxel {

class RecordingInput {
 public:
  // Two ⌥ presses closer than this are a double tap.
  static constexpr double doubleTapSeconds = 0.35;
  // ⌥ held this long starts following the pointer.
  static constexpr double followDelaySeconds = 0.15;
  static constexpr double continuousZoomPerPoint = 0.006;
  static constexpr double lineZoomPerLine = 0.12;

  // Every reference must outlive the object.
  RecordingInput(EventTaps& eventTaps, Scheduler& scheduler, const Clock& clock);
  // Removes the tap first, so it never calls into an object that is going away.
  ~RecordingInput();
  RecordingInput(const RecordingInput&) = delete;
  RecordingInput& operator=(const RecordingInput&) = delete;

  std::function<void()> onToggle = [] {};
  // A zoom step in natural-logarithm units; positive zooms in.
  std::function<void(double)> onZoom = [](double) {};
  std::function<bool()> isRecording = [] { return false; };
  // True once ⌥ has been held long enough to follow the pointer, false when that hold ends.
  std::function<void(bool)> onOptionChanged = [](bool) {};
  // Answers whether the key was used; an unused key reaches the application in front.
  std::function<bool(InkKey)> onInkKey = [](InkKey) { return false; };
  std::function<void()> onResetZoom = [] {};

  // False when the system refuses the tap (no accessibility trust); true when one runs.
  bool start();
  // The callbacks stay set; start may be called again.
  void stop();
  bool isStarted() const { return tap_ != nullptr; }

  static double zoomAmount(const InputEvent& scroll);

 private:
  TapVerdict handle(const InputEvent& event);
  TapVerdict keyDown(const InputEvent& event);
  void optionChanged(bool down, ModifierFlags flags);
  void reportFollowing();

  EventTaps& eventTaps_;
  Scheduler& scheduler_;
  const Clock& clock_;
  bool optionDown_ = false;
  // Monotonic seconds of the last ⌥ press that can start a double tap; 0: none.
  double lastOptionTap_ = 0;
  TimerHandle pendingFollow_;
  bool followReported_ = false;
  std::unique_ptr<EventTap> tap_;
};

}  // namespace moxel
