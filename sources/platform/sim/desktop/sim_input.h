// Scripted pointer and keyboard input: what the user's hands do, turned into the events the
// hardware and the window server make of it. Each call posts its events on the way to the taps;
// they arrive when the scheduler runs. Click counts are counted here as the platform counts
// them, so a test scripts "two clicks" and the taps see a double-click.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/geometry.h"
#include "platform/clock.h"
#include "platform/event_tap.h"
#include "platform/input_state.h"

namespace moxel::sim {

class SimEventTaps;

class SimInput final : public InputState {
 public:
  static constexpr double kDefaultDoubleClickIntervalSeconds = 0.5;
  // How far (points) a press may lie from the previous one and still continue its click count.
  static constexpr double kDefaultDoubleClickDistance = 4;

  SimInput(const Clock& clock, SimEventTaps& taps) : clock_(clock), taps_(taps) {}

  // A move, or a drag of the pressed button (left before right before the others).
  void moveTo(Point globalPoint);
  void mouseDown(std::int64_t button = mouse_button::left);
  void mouseUp(std::int64_t button = mouse_button::left);
  // Moves there when the pointer is elsewhere, then `count` presses and releases at once, so
  // their click counts run 1, 2, ...
  void click(Point globalPoint, int count = 1, std::int64_t button = mouse_button::left);
  void doubleClick(Point globalPoint, std::int64_t button = mouse_button::left) {
    click(globalPoint, 2, button);
  }
  // Press at `from`, `steps` drag events evenly along the way to `to`, release there.
  void drag(Point from, Point to, int steps = 10, std::int64_t button = mouse_button::left);
  // A trackpad scroll of that many points (continuous); `flags` adds to the held modifiers.
  void scroll(double deltaX, double deltaY, ModifierFlags flags = 0);
  // A wheel scroll of that many lines (notches), about 10 points each.
  void scrollLines(double linesX, double linesY, ModifierFlags flags = 0);
  // `flags` adds to the held modifiers for this key only.
  void keyDown(std::int64_t keyCode, ModifierFlags flags = 0, bool isAutorepeat = false);
  void keyUp(std::int64_t keyCode, ModifierFlags flags = 0);
  // Types `text` on the keyboard: a press and a release for each character, each carrying the
  // character it types, as the keyboard layout makes it.
  void type(std::string_view text);
  // The input method's composition changes to `marked` with `selection` in it, on a key press
  // that types nothing yet. An empty `marked` ends the composition with nothing typed.
  void compose(std::string marked, Utf16Range selection);
  // The input method commits `text` in place of its composition, on one key press.
  void commitComposition(std::string text);
  // The held modifiers become `flags`.
  void flagsChanged(ModifierFlags flags);

  Point location() const { return location_; }
  ModifierFlags heldFlags() const { return flags_; }
  // Bit n set while button n is down.
  std::uint32_t pressedButtons() const { return pressed_; }

  // InputState: the hardware's side, as the scripted hands left it.
  std::uint32_t pressedMouseButtons() const override { return pressed_; }
  std::optional<double> secondsSinceLastEvent(EventType type) const override;

  void setDoubleClickInterval(double seconds) { doubleClickInterval_ = seconds; }
  void setDoubleClickDistance(double points) { doubleClickDistance_ = points; }
  // The user's "natural" scrolling setting, reported on every scroll event.
  void setNaturalScrolling(bool natural) { naturalScrolling_ = natural; }

 private:
  struct Press {
    std::int64_t button = 0;
    double time = 0;
    Point location;
    std::int64_t count = 0;
  };

  InputEvent make(EventType type) const;
  void post(const InputEvent& event);
  void postScroll(double pointsX, double pointsY, double linesX, double linesY, bool continuous,
                  ModifierFlags flags);
  std::int64_t clickCountOf(std::int64_t button) const;

  const Clock& clock_;
  SimEventTaps& taps_;
  Point location_;
  ModifierFlags flags_ = 0;
  std::uint32_t pressed_ = 0;
  std::optional<Press> lastPress_;
  // Monotonic seconds of the latest event of each type.
  std::map<EventType, double> lastEventAt_;
  double doubleClickInterval_ = kDefaultDoubleClickIntervalSeconds;
  double doubleClickDistance_ = kDefaultDoubleClickDistance;
  bool naturalScrolling_ = true;
};

}  // namespace moxel::sim
