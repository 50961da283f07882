// The one window of our own that takes input: the settings, the guide, every note and the ink
// live in it. Its controller builds the view tree from state and says what each tagged view
// does; the window lays the tree out, finds the view under the pointer and routes the input
// there. A press and release on a button runs its click, a press on a view that acts at once
// runs at the press (and a canvas is handed the drags and the release after it), a drag on a
// drag area moves the window, a drag on the grip or on the band around a card's edge resizes
// it, the wheel scrolls the scroll view under it, and keys and typed text go to the text view
// with the focus. Controllers hold no gesture code. Any of the controller's handlers (a click, a
// press, a key, typed text, a close, the pointer's move) may end the window, as a "Done" that
// releases its controller does: once one has run, the kit touches nothing of a window that is
// gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/card_frame.h"
#include "kit/ui/view_context.h"
#include "platform/platform.h"
#include "ui/text/text_view.h"
#include "ui/view.h"
#include "ui/view_layout.h"

namespace moxel {

// A view that shows a text view's text. A press there gives it the focus and puts the caret
// under the pointer; keys and typed text reach its text view while it has the focus.
struct TextRegion {
  TextView* view = nullptr;
  // The caret position nearest a point of the window (its own points, origin top-left, y down).
  std::function<std::int32_t(Point)> indexAt;
  // The character whose box holds the point, which a double-click selects the word of; absent:
  // the one after `indexAt`.
  std::function<std::int32_t(Point)> characterAt;
  // A double-click on a character: true when the controller did something of its own there,
  // and the caret then stays where it was.
  std::function<bool(std::int32_t)> doubleClick;
  // After a key or typed text changed the text or moved the caret, before the window is drawn
  // again: the controller brings the caret into sight.
  std::function<void()> typed;
};

// What the window does with a drag that starts on a view.
enum class WindowDrag { none, move, resize };

// What a tagged view does with the input routed to it. A view may take a press in one way
// only; the first of click, press, drag and text that is set decides.
struct ViewAction {
  // A press and its release both on the view: a button.
  std::function<void()> click;
  // The press itself, in the window's points: a view that acts at once.
  std::function<void(const PointerEvent&)> press;
  // With `press`, a view that follows the pointer itself until the button is let go (a canvas
  // drawn on): the drags and the release that follow its press, in the window's points.
  std::function<void(const PointerEvent&)> dragged;
  std::function<void(const PointerEvent&)> released;
  // A drag area moves the window; the grip resizes it with its top-left corner held.
  WindowDrag drag = WindowDrag::none;
  std::optional<TextRegion> text;
  // The wheel over the view, in the window's points. A tagged scroll view with no handler of
  // its own is scrolled by the window.
  std::function<void(const ScrollEvent&)> scroll;
  // What the view says of itself when the pointer rests over it; empty for nothing.
  std::string toolTip{};

  bool takesPress() const { return click || press || drag != WindowDrag::none || text; }
};

// Tag of a view → what it does.
class ViewActions {
 public:
  // The button tagged `tag`: what a click on it runs.
  std::function<void()>& onClick(const std::string& tag) { return actions_[tag].click; }
  ViewAction& operator[](const std::string& tag) { return actions_[tag]; }
  const ViewAction* find(std::string_view tag) const {
    const auto found = actions_.find(tag);
    return found == actions_.end() ? nullptr : &found->second;
  }
  const std::map<std::string, ViewAction, std::less<>>& all() const { return actions_; }

 private:
  std::map<std::string, ViewAction, std::less<>> actions_;
};

class KitWindow final : public WindowDelegate {
 public:
  // One frame of the display: how often a window that animates is drawn anew.
  static constexpr double kDisplayFrameSeconds = 1.0 / 60;

  struct Options {
    // What the window is: title, frame, level, keyboard and activation.
    WindowConfig config;
    // A card's window resizes from the thin band around the card's edge.
    bool resizableByEdges = false;
    // The smallest size resizing leaves, by the edges or by a grip.
    Size minimumSize{};
    // Escape or ⌘. closes the window when nothing took the key.
    bool closesOnEscape = false;
    // The window tracks the clickable view under the pointer and builds again when it changes.
    bool showsHover = false;

    // A paper card's borderless window: white whatever the system's appearance, moved by its
    // background, put away by Escape, its buttons hovered; clicks on its clear margin reach
    // the windows behind it.
    static Options card(std::string title, Size contentSize);
  };
  using Build = std::function<ViewPtr(ViewContext&, ViewActions&)>;

  // The window is made at once, off the screen; its content is built at the first refresh or
  // showing.
  KitWindow(const Platform& platform, Options options, Build build);
  ~KitWindow() override;
  KitWindow(const KitWindow&) = delete;
  KitWindow& operator=(const KitWindow&) = delete;

  Window& window() { return *window_; }
  const Window& window() const { return *window_; }
  // Builds the content again from its controller's state.
  void refresh();
  // Centred on the main display's visible area.
  void center();
  // Brings the window to the front and makes it key; an activating window also activates the
  // application.
  void show();
  // Takes it off the screen; it keeps its content, frame and focus.
  void orderOut();
  bool isVisible() const { return window_->isVisible(); }
  const LaidOutView& laidOut() const { return laidOut_; }
  // The tag of the clickable view the pointer is over; empty when none.
  const std::string& hoveredTag() const { return hoveredTag_; }
  // How far the scroll view with that tag is scrolled, in points from its top.
  double scrollOffset(const std::string& tag) const;
  // The text view that keys and typed text go to: the tag of its region, empty for none.
  const std::string& focusedTag() const { return focusedTag_; }
  void focus(std::string tag);

  // Keys the controller handles before the focused text view and Escape; true when handled.
  std::function<bool(const KeyPress&)> onKey;
  // Told the tag of the view a press lands on (empty for none) before the press is routed,
  // which happens on the content as built afterwards.
  std::function<void(const std::string&)> onPress;
  // The user closed the window (its close button through the window system, or Escape): it is
  // ordered out, then told.
  std::function<void()> onClosed;
  // After every move and resize, window-system space.
  std::function<void(Rect)> onFrameChanged;
  // The pointer entered or moved over the window with no button down, in the window's points.
  std::function<void(const PointerEvent&)> onPointerMoved;

  // WindowDelegate.
  void pointerDown(const PointerEvent& event) override;
  void pointerDragged(const PointerEvent& event) override;
  void pointerUp(const PointerEvent& event) override;
  void scrolled(const ScrollEvent& event) override;
  void pointerEntered(const PointerEvent& event) override { pointerMoved(event); }
  void pointerMoved(const PointerEvent& event) override;
  void pointerExited() override;
  bool keyDown(const KeyPress& press) override;
  void insertText(std::string_view text) override;
  bool shouldClose() override;
  void becameKey() override { focusChanged(); }
  void resignedKey() override { focusChanged(); }
  void frameChanged(Rect frame) override;

 private:
  // The front-most view under the point whose action takes a press, and its action.
  std::optional<std::pair<std::string, ViewAction>> pressTarget(Point location) const;
  std::string hoverTagAt(Point location) const;
  void setHovered(std::string tag);
  void focusChanged();
  // Tells the window where its resize cursors and tooltips are in the content as laid out.
  void placePointerAreas();
  const TextRegion* focusedText() const;
  // A drag that began in text selects from where it began to the pointer.
  void textDragged(const PointerEvent& event);
  bool textKeyDown(const TextRegion& region, const KeyPress& press);
  void closeByUser();
  // Runs `call`, which reaches a handler of the controller's and so may end the window, and
  // tells whether the window is still there afterwards: only then may the caller touch it.
  template <typename Call>
  bool survives(Call&& call) {
    const std::shared_ptr<const bool> alive = alive_;
    std::forward<Call>(call)();
    return *alive;
  }
  // After a key or typed text changed the text view of `region`: the controller hears of it,
  // then the window is built again.
  void typedIn(const TextRegion& region);
  // Hands a drag or the release to the view whose press began the gesture.
  void track(const PointerEvent& event, bool release);
  Point screenPoint(Point location) const;

  const Platform& platform_;
  Options options_;
  Build build_;
  ViewAnimator animator_;
  ViewActions actions_;
  LaidOutView laidOut_;
  Size laidOutSize_{};
  std::unique_ptr<Window> window_;
  // Draws frame after frame while a hover fade or another animated value is on its way.
  TimerHandle frames_;
  std::string hoveredTag_;
  std::string focusedTag_;
  std::map<std::string, double, std::less<>> scrollOffsets_;
  // The size the resize cursors were placed for, and the tooltips last given.
  Size cursorRectsSize_{};
  std::vector<ToolTip> toolTips_;

  enum class Gesture { none, click, move, resize, text, track };
  Gesture gesture_ = Gesture::none;
  // Where a drag in text began: the selection runs from here to the pointer.
  std::int32_t textAnchor_ = 0;
  std::string pressedTag_;
  ResizeEdges edges_;
  Point startScreen_;
  Rect startFrame_;
  // False once the window is destroyed; a handler's caller holds it across the call.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
