// Our own windows that take input: the settings, the guide, note windows and the recorder's
// controls. Unlike a panel, which only shows, a window has a delegate that hears what the user
// does to it: presses, drags and scrolls under the pointer, keys and typed text while it is the
// key window, and the input method's composition. Input reaches it on the main queue through the
// same path as every application's (the event taps first), so a window sees no event a tap
// swallowed.
//
// Frames are in the window system's space (origin bottom-left of the primary display, y up), as
// for panels. Everything the delegate receives is in the window's own points: origin at the
// top-left of its content, y down, the space the view tree is laid out in, so a location can
// be hit-tested against the laid-out content directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/text/utf16_range.h"
#include "platform/appearance.h"
#include "platform/event_tap.h"
#include "platform/window_list.h"
#include "ui/view.h"

namespace moxel {

struct WindowConfig {
  std::string title{};
  // The content's frame, window-system space.
  Rect frame{};
  // One of window_layer's levels; higher lies in front.
  int level = window_layer::normal;
  // Whether the window may take the keyboard (become the key window) at all.
  bool canBecomeKey = true;
  // Showing it or clicking it never activates the application. Such a window still takes the
  // keyboard when it becomes key, the way a floating input panel does while another
  // application stays in front.
  bool nonActivating = false;
  // `none` keeps it out of every capture and recording while the user still sees it.
  WindowSharingType sharingType = WindowSharingType::readWrite;
  // A press on the background (where the delegate does not claim it) drags the window.
  bool movableByBackground = false;
  // The appearance the window keeps whatever the system's; absent: it follows the system's.
  std::optional<Appearance> appearance{};
  // A window that is not opaque lets the pointer through wherever it draws nothing, as the
  // window server does over clear pixels: a click there reaches the window behind. A faint
  // shadow draws nothing the pointer takes.
  bool opaque = true;
  // Clicks, drags, scrolls and moves pass through to whatever lies behind, and the delegate
  // hears none of them.
  bool ignoresMouseEvents = false;
};

// The system's frame-resize cursors, by the edge or corner they resize; their arrows point both
// ways.
enum class ResizeCursor { left, right, bottom, top, bottomLeft, bottomRight, topLeft, topRight };

// Part of a window over which the pointer turns into a resize cursor. Window points.
struct CursorRect {
  Rect rect;
  ResizeCursor cursor = ResizeCursor::left;
  friend bool operator==(const CursorRect&, const CursorRect&) = default;
};

// Part of a window that explains itself when the pointer rests over it. Window points.
struct ToolTip {
  Rect rect;
  std::string text;
  friend bool operator==(const ToolTip&, const ToolTip&) = default;
};

// A press, drag or release of a mouse button.
struct PointerEvent {
  // Window points, origin top-left, y down.
  Point location;
  // 1 for a single click, 2 for a double-click, and so on; drags and releases carry their
  // press's count.
  std::int64_t clickCount = 1;
  std::int64_t buttonNumber = mouse_button::left;
  ModifierFlags modifiers = 0;
};

struct ScrollEvent {
  Point location;
  // Points; positive y scrolls the content down, as the device reports it.
  double deltaX = 0;
  double deltaY = 0;
  // A trackpad or another pixel-precise device.
  bool isContinuous = false;
  ModifierFlags modifiers = 0;
};

struct KeyPress {
  // The virtual key code: a key position, not a character.
  std::int64_t keyCode = 0;
  ModifierFlags modifiers = 0;
  // What the key types with the held modifiers, UTF-8; empty for keys that type nothing.
  std::string characters;
  bool isAutorepeat = false;
};

// What happens to a window. Every call comes on the main queue. A delegate may close or destroy
// its window from inside any of these; nothing more reaches it from that window afterwards.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;

  // The press, the drags and the release of one gesture all reach the window that took the
  // press, even where the pointer leaves it.
  virtual void pointerDown(const PointerEvent&) {}
  virtual void pointerDragged(const PointerEvent&) {}
  virtual void pointerUp(const PointerEvent&) {}
  virtual void scrolled(const ScrollEvent&) {}
  // The pointer moves with no button held. It enters the window under it (the front-most one
  // taking the pointer there), moves over it, and exits when it goes to another window or to
  // none; a window that hides under the pointer hears the exit at the next move.
  virtual void pointerEntered(const PointerEvent&) {}
  virtual void pointerMoved(const PointerEvent&) {}
  virtual void pointerExited() {}

  // A key while the window is key. Answer true when handled (a shortcut, an arrow key);
  // otherwise the text the key types, if any, follows as `insertText`.
  virtual bool keyDown(const KeyPress&) { return false; }
  virtual void keyUp(const KeyPress&) {}

  // Text to put in place of the selection, or of the marked text while there is some: a
  // typed character, or what the input method commits. UTF-8.
  virtual void insertText(std::string_view /*text*/) {}
  // The input method's composition so far, shown marked in place of the selection (or of the
  // previous marked text); `selectedRange` is the caret or selection inside it, in UTF-16 units.
  // An empty text ends the composition with nothing typed.
  virtual void setMarkedText(std::string_view /*text*/, Utf16Range /*selectedRange*/) {}

  // The user asked to close it (the close button, ⌘W through the window). Answer false to keep
  // it open; the window closes itself otherwise, and `closed` follows.
  virtual bool shouldClose() { return true; }
  // The window is closed: off the screen for good, whoever closed it.
  virtual void closed() {}

  virtual void becameKey() {}
  virtual void resignedKey() {}
  // After the frame changed, by the user or by `setFrame`; window-system space.
  virtual void frameChanged(Rect /*frame*/) {}
};

class Window {
 public:
  virtual ~Window() = default;

  // The window's number in the window list.
  virtual WindowId windowId() const = 0;

  virtual std::string title() const = 0;
  virtual void setTitle(std::string title) = 0;

  // Window-system space.
  virtual Rect frame() const = 0;
  // A new size lays the content out again; `frameChanged` follows.
  virtual void setFrame(Rect frame) = 0;

  virtual bool isVisible() const = 0;
  // Puts the window in front of the others at its level. An activating window activates the
  // application; one that can become key also becomes the key window.
  virtual void show() = 0;
  // Puts it in front of the others at its level without taking the keyboard or activating the
  // application, as a window brought back quietly is.
  virtual void orderFront() = 0;
  // Takes it off the screen; it keeps its content and frame, and gives up the keyboard.
  virtual void orderOut() = 0;

  // From the next event on, the pointer passes through the window (true) or is taken by it.
  virtual void setIgnoresMouseEvents(bool ignores) = 0;

  // Takes the keyboard, when it is visible and can become key; false otherwise.
  virtual bool makeKey() = 0;
  virtual bool isKey() const = 0;

  // What the window shows, laid out in its size.
  virtual void setContent(ViewPtr root) = 0;
  // Pixels per point of the display it is on.
  virtual double backingScaleFactor() const = 0;
  // Where the pointer shows a resize cursor over the window, replacing those set before; the
  // last rectangle that holds the pointer wins.
  virtual void setCursorRects(std::vector<CursorRect> rects) = 0;
  // The window's tooltips, replacing those set before: when the pointer rests over one with no
  // button held, the system shows its text beside the pointer until the pointer leaves it.
  virtual void setToolTips(std::vector<ToolTip> tips) = 0;
  // The appearance it is drawn in now: its own when it forces one, else the system's.
  virtual Appearance effectiveAppearance() const = 0;

  // Closes it for good: off the screen, out of the window list, no more input; the delegate
  // hears `closed` once. Closing a closed window does nothing.
  virtual void close() = 0;
  virtual bool isClosed() const = 0;
};

class Windows {
 public:
  virtual ~Windows() = default;

  // A new window, off the screen until shown. `delegate` must outlive the window or be told
  // nothing more: the window calls it only while both are alive, and a destroyed window closes
  // itself without calling it.
  virtual std::unique_ptr<Window> makeWindow(WindowConfig config, WindowDelegate& delegate) = 0;
  // The appearance the user picked for the whole system.
  virtual Appearance systemAppearance() const = 0;
};

}  // namespace moxel
