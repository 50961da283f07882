// Synthesized key presses sent to other applications: the paste presses command-V in the
// target, Right Arrow to collapse its selection and Escape to close an editor. A press posted
// to the session takes the way a typed key takes (the event taps first, then the frontmost
// application); one posted to a process goes straight to that process, past every tap and
// whichever application is in front. Posting is allowed only to a process trusted for
// accessibility; the system drops the events of any other.
#pragma once

#include <cstdint>

#include "core/key_codes.h"
#include "platform/event_tap.h"
#include "platform/running_applications.h"

namespace moxel {

namespace modifier {
// Which physical key holds a modifier down, in the low bits beside the flag itself: command
// with the left command key is command | deviceLeftCommand (0x100008), as a typed ⌘ reads.
inline constexpr ModifierFlags deviceLeftCommand = 0x8;
}  // namespace modifier

// One synthesized key transition. The flags are exactly the event's: a press with no flags
// carries none, whatever modifiers the user happens to hold.
struct KeyEvent {
  std::int64_t keyCode = 0;
  ModifierFlags flags = 0;
  bool isDown = true;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class KeyPostStatus {
  posted,
  // This process may not post events (no accessibility trust); nothing was sent.
  denied,
};

class KeyEvents {
 public:
  virtual ~KeyEvents() = default;

  // Into the session's event stream at the point where typed keys enter: the session's event
  // taps see it and may swallow it, then the frontmost application receives it. The event
  // travels later; `posted` says only that it left.
  virtual KeyPostStatus postToSession(const KeyEvent& event) = 0;
  // Straight into one process's event queue, seen by no session tap, whether or not the
  // process is frontmost. A process that is gone receives nothing, and nobody says so.
  virtual KeyPostStatus postToProcess(ProcessId pid, const KeyEvent& event) = 0;
};

}  // namespace moxel
