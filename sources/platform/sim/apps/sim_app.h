// What every simulated application has in common: a process on the desktop, windows with
// element trees, keys that reach it, and a main thread that gets round to the pasteboard when it
// gets round to it. The kinds of application (an editor, a terminal, a canvas...) build on this
// and react to keys the way the real ones do; tests watch them only through what a real
// application shows: its accessibility tree, its windows, and the pasteboard's log of reads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/event_tap.h"
#include "platform/image_codec.h"
#include "platform/pasteboard.h"
#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_accessibility.h"

namespace moxel::sim {

class SimAppleScript;
class SimDesktop;
class SimFramebuffer;
class SimPasteboard;
class SimWorkspace;

// When an application reads the pasteboard after command-V: in the same turn that handles the
// key, some seconds later on virtual time (a busy main thread, a web page's script), or never
// (the key went to something that has no paste).
struct SimPasteReading {
  static SimPasteReading immediately() { return {0.0}; }
  static SimPasteReading after(double seconds) { return {seconds}; }
  static SimPasteReading never() { return {std::nullopt}; }

  std::optional<double> delaySeconds = 0.0;
};

// The services of the desktop an application lives on.
struct SimAppServices {
  SimDesktop& desktop;
  // The screens' pixels, which ask the applications to draw before they are composited.
  SimFramebuffer& framebuffer;
  SimPasteboard& pasteboard;
  SimAppleScript& appleScript;
  Scheduler& scheduler;
  const Clock& clock;
  // Reads the pictures pasted in, to show them.
  const ImageCodec& imageCodec;
  // Where each application is installed, with its icon, unless a test installed it elsewhere.
  SimWorkspace* workspace = nullptr;
};

class SimApp {
 public:
  virtual ~SimApp();
  SimApp(const SimApp&) = delete;
  SimApp& operator=(const SimApp&) = delete;

  ProcessId pid() const { return pid_; }
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  // Its first window; the Finder keeps more (see SimFinder).
  WindowId windowId() const { return windowId_; }
  SimNodeId windowNode() const { return windowNode_; }
  bool owns(WindowId window) const;
  bool isRunning() const;
  // Quits: its windows and elements go, keys and reads on their way find nobody.
  void quit();

  // A key down or up that reached the process (the desktop calls this on the main queue).
  void receiveKey(const InputEvent& event);
  // A press in one of its windows, after the click brought it to the front.
  void receiveMouseDown(const InputEvent& event, WindowId window);
  // Pixels are about to be drawn: the application brings what its windows show up to date
  // (a folder window lists its folder anew).
  virtual void prepareToDraw() {}

  // Text the keyboard typed into one of the application's elements. Keys typed one after
  // another into the same element join one piece; Return counts as a line feed where it breaks
  // a line or ends a terminal's line.
  struct Typed {
    SimNodeId element = 0;
    std::string text;
  };
  // Oldest first, as the elements took it.
  const std::vector<Typed>& typed() const { return typed_; }

  // Text as the accessibility interface counts it: in UTF-16 units, as the platform's strings.
  static std::int64_t utf16Length(std::string_view utf8);
  // The byte offset in `utf8` of the UTF-16 position `index` (clamped to the text).
  static std::size_t utf8Offset(std::string_view utf8, std::int64_t index);
  // The file's path from a "file://" URL, percent escapes decoded; absent for other URLs.
  static std::optional<std::string> pathOfFileURL(std::string_view url);

 protected:
  // Launches the application; it is frontmost when `frontmost` says so.
  SimApp(SimAppServices services, std::string bundleIdentifier, std::string name, bool frontmost,
         ActivationPolicy policy = ActivationPolicy::regular);

  virtual void keyDown(const InputEvent&) {}
  virtual void mouseDown(const InputEvent&, WindowId) {}

  // Opens a window with its window element, in front of the others of its layer; the first one
  // becomes `windowId`.
  WindowId openWindow(Rect bounds, std::optional<std::string> title,
                      int layer = window_layer::normal);
  SimNodeId add(SimNodeId parent, std::string role, std::optional<Rect> frame = std::nullopt);
  void set(SimNodeId node, std::string attribute, AccessibilityValue value);
  std::optional<AccessibilityValue> stored(SimNodeId node, std::string_view attribute) const;
  std::string storedString(SimNodeId node, std::string_view attribute) const;
  // The element that takes the keys. The application moves its focus only through here.
  void focus(SimNodeId node);
  bool hasFocus(SimNodeId node) const;

  // Runs `work` as the application's paste handling, on the main queue: now, later, or never.
  // It does nothing once the application has quit.
  void whenReading(const SimPasteReading& reading, std::function<void()> work);
  // The first pasteboard item's types, as any application lists them, without reading data.
  std::vector<std::string> pasteboardTypes() const;
  // Reads the first item's `type` as this process: the pasteboard logs it and a promise of it
  // is asked for on this read.
  PasteboardData read(std::string_view type);
  // The first of `wanted` that is among `types`.
  static std::optional<std::string> firstOffered(const std::vector<std::string>& types,
                                                 const std::vector<std::string_view>& wanted);
  void after(double seconds, std::function<void()> work);

  static bool isCommand(const InputEvent& event, std::int64_t keyCode);
  static bool isPlain(const InputEvent& event, std::int64_t keyCode);
  // What a key press types, as the keyboard layout made it; empty for a press that types
  // nothing or that command or control turn into a shortcut.
  static std::string_view typedCharacters(const InputEvent& event);
  // `element` took `text` from the keyboard.
  void tookTyping(SimNodeId element, std::string_view text);
  // Typing at a prompt: `element` takes the characters onto `line`, and a line feed among them
  // ends the line through `enter` as Return does.
  void typeAtPrompt(SimNodeId element, std::string_view typed, std::string& line,
                    const std::function<void()>& enter);

  SimAppServices services_;
  SimAccessibility& ax_;

 private:
  ProcessId pid_ = 0;
  std::string bundleIdentifier_;
  WindowId windowId_ = 0;
  SimNodeId windowNode_ = 0;
  std::vector<WindowId> windows_;
  SimNodeId focused_ = 0;
  std::vector<Typed> typed_;
  // Work scheduled by the application does nothing once it is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
