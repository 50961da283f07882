// A card window: the borderless window the settings and the welcome guide live in. It shows a
// view tree that its owner rebuilds from state, turns a press and release on a tagged view
// into that view's action, shows the clickable view under the pointer hovered, scrolls its
// scroll views by the wheel, moves the window by its background, closes (orders out) on Escape
// and, when resizable, resizes from a thin band around the card's edge. Closing only orders it
// out; the same window comes back with its size and place when shown again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/card_frame.h"
#include "kit/ui/view_context.h"
#include "platform/platform.h"
#include "ui/view.h"
#include "ui/view_layout.h"

namespace moxel {

// Tag of a view → what a click on it does.
using CardActions = std::map<std::string, std::function<void()>>;

class CardWindow final : public WindowDelegate {
 public:
  struct Options {
    std::string title;
    Size contentSize;
    // The settings card resizes from its edges; the guide does not.
    bool resizable = false;
    Size minimumSize{};
  };
  using Build = std::function<ViewPtr(ViewContext&, CardActions&)>;

  CardWindow(const Platform& platform, Options options, Build build);
  ~CardWindow() override;
  CardWindow(const CardWindow&) = delete;
  CardWindow& operator=(const CardWindow&) = delete;

  Window& window() { return *window_; }
  // Builds the content again from its owner's state.
  void refresh();
  // Centred on the main display's visible area.
  void center();
  // Activates the application, brings the window to the front and makes it key.
  void show();
  void orderOut() {
    frames_.cancel();
    window_->orderOut();
  }
  bool isVisible() const { return window_->isVisible(); }
  const LaidOutView& laidOut() const { return laidOut_; }
  // The tag of the clickable view the pointer is over; empty when none.
  const std::string& hoveredTag() const { return hoveredTag_; }
  // How far the scroll view with that tag is scrolled, in points from its top.
  double scrollOffset(const std::string& tag) const;

  // Keys the card handles itself before Escape closes it; answer true when handled.
  std::function<bool(const KeyPress&)> onKey;
  // Told after the window was ordered out by Escape or its close button.
  std::function<void()> onOrderedOut;

  // WindowDelegate.
  void pointerDown(const PointerEvent& event) override;
  void pointerDragged(const PointerEvent& event) override;
  void pointerUp(const PointerEvent& event) override;
  void scrolled(const ScrollEvent& event) override;
  void pointerEntered(const PointerEvent& event) override { pointerMoved(event); }
  void pointerMoved(const PointerEvent& event) override;
  void pointerExited() override;
  bool keyDown(const KeyPress& press) override;
  bool shouldClose() override;

 private:
  std::optional<std::string> actionTagAt(Point location) const;
  void setHovered(std::string tag);
  Point screenPoint(Point location) const;

  const Platform& platform_;
  Options options_;
  Build build_;
  ViewAnimator animator_;
  CardActions actions_;
  LaidOutView laidOut_;
  std::unique_ptr<Window> window_;
  // Draws frame after frame while a hover fade or another animated value is on its way.
  TimerHandle frames_;
  std::string hoveredTag_;
  std::map<std::string, double, std::less<>> scrollOffsets_;

  enum class Gesture { none, press, move, resize };
  Gesture gesture_ = Gesture::none;
  std::string pressedTag_;
  ResizeEdges edges_;
  Point startScreen_;
  Rect startFrame_;
};

}  // namespace moxel
