// Event taps: system-wide observation of the user's pointer and keyboard input before any
// application sees it. A listen-only tap watches; an active tap stands in the event's path and
// may swallow it, so later taps and the application never see it. The system switches a tap off
// when its callback is too slow or on certain user input, and tells the tap so through its own
// callback; a process without accessibility trust gets no tap at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "core/text/utf16_range.h"
#include "platform/scheduler.h"

namespace moxel {

// The platform's event type numbers, so masks read the same as the platform's.
enum class EventType : std::uint32_t {
  null = 0,
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  rightMouseDragged = 7,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
  otherMouseDragged = 27,
  // Notices to a tap about itself; they reach every tap whatever its mask.
  tapDisabledByTimeout = 0xFFFFFFFE,
  tapDisabledByUserInput = 0xFFFFFFFF,
};

using EventMask = std::uint64_t;

constexpr EventMask eventMaskBit(EventType type) {
  const auto n = static_cast<std::uint32_t>(type);
  return n < 64 ? EventMask{1} << n : 0;
}

// Modifier flag bits as the platform numbers them.
using ModifierFlags = std::uint64_t;
namespace modifier {
inline constexpr ModifierFlags capsLock = 0x10000;
inline constexpr ModifierFlags shift = 0x20000;
inline constexpr ModifierFlags control = 0x40000;
inline constexpr ModifierFlags option = 0x80000;
inline constexpr ModifierFlags command = 0x100000;
inline constexpr ModifierFlags numericPad = 0x200000;
inline constexpr ModifierFlags help = 0x400000;
inline constexpr ModifierFlags function = 0x800000;
}  // namespace modifier

// The platform's mouse button numbers: 0 left, 1 right, 2 the middle, higher the extra ones.
namespace mouse_button {
inline constexpr std::int64_t left = 0;
inline constexpr std::int64_t right = 1;
inline constexpr std::int64_t middle = 2;
}  // namespace mouse_button

// One input event as a tap sees it. Fields that do not apply to the type stay 0.
struct InputEvent {
  EventType type = EventType::null;
  // In the global display space.
  Point location;
  // Monotonic seconds, the clock of the platform's `monotonicSeconds`.
  double timestampSeconds = 0;
  ModifierFlags flags = 0;
  // Mouse downs, ups and drags: the platform's click count of the press (1 single, 2 double).
  std::int64_t clickCount = 0;
  std::int64_t buttonNumber = 0;
  // Key downs and ups: the virtual key code, which names a key position, not a character.
  std::int64_t keyCode = 0;
  bool isAutorepeat = false;
  // Key downs: the text the key types through the keyboard layout and the input method, UTF-8;
  // empty for keys that type nothing.
  std::string characters;
  // Key downs the input method keeps for its composition: the composition as it now stands
  // (empty when the key ended it with nothing typed) and the caret or selection in it. Such a
  // key types nothing yet; what the input method commits comes later as `characters`.
  std::optional<std::string> markedText;
  Utf16Range markedSelection;
  // Scroll wheel: distances in points (pixel-precise) and in lines (wheel notches); y is the
  // vertical axis. `scrollIsContinuous` is true for a trackpad or another pixel-precise device.
  double scrollPointDeltaX = 0;
  double scrollPointDeltaY = 0;
  double scrollLineDeltaX = 0;
  double scrollLineDeltaY = 0;
  bool scrollIsContinuous = false;
  // The user's "natural" scrolling reverses the device's direction.
  bool scrollDirectionInverted = false;
};

enum class TapKind {
  listenOnly,  // sees events; cannot change their way
  active,      // stands in their way: may swallow an event
};

// Where a new tap goes among the existing ones: at the head it sees events before them.
enum class TapPlacement { head, tail };

enum class TapVerdict { pass, swallow };

// Runs on the tap's queue for every event of the tap's mask and for the tap's own notices. A
// listen-only tap's verdict is ignored.
using TapCallback = std::function<TapVerdict(const InputEvent&)>;

struct EventTapOptions {
  TapKind kind = TapKind::listenOnly;
  TapPlacement placement = TapPlacement::head;
  EventMask mask = 0;
};

// A live tap. Destroying the handle removes the tap: its callback is never called again, not
// even for an event already on its way.
class EventTap {
 public:
  virtual ~EventTap() = default;

  // Switching on can fail (the system keeps the tap off while the process is not trusted for
  // accessibility); `isEnabled` tells.
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
};

class EventTaps {
 public:
  virtual ~EventTaps() = default;

  // A tap delivering to `callback` on `queue` (the main queue, or a queue of its own standing for
  // a thread of its own), enabled. Null when the system refuses it (no accessibility trust).
  // `queue` must outlive the tap.
  virtual std::unique_ptr<EventTap> createTap(const EventTapOptions& options, Queue& queue,
                                              TapCallback callback) = 0;
};

}  // namespace moxel
