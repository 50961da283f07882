// The state of the user's input devices right now, as the window server keeps it for the whole
// session: which mouse buttons are held and how long ago an event of a kind last happened. A
// paste waits on it for a double-click's button to come up and for the click to settle, which
// no event stream tells once the event has passed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/event_tap.h"

namespace moxel {

class InputState {
 public:
  virtual ~InputState() = default;

  // Bit n set while mouse button n is held down (see mouse_button).
  virtual std::uint32_t pressedMouseButtons() const = 0;
  // Seconds since the last event of `type` from any source of the session; absent when there
  // was none since the session began.
  virtual std::optional<double> secondsSinceLastEvent(EventType type) const = 0;
};

}  // namespace moxel
