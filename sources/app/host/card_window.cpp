// Pointer locations arrive in the window's own points (y down); the resize band is judged in
// the card's y-up terms and the window moves in screen terms, so each press converts once.
#include "app/host/card_window.h"

#include <cmath>

#include "platform/key_events.h"

namespace moxel {

CardWindow::CardWindow(const Platform& platform, Options options, Build build)
    : platform_(platform), options_(std::move(options)), build_(std::move(build)) {
  WindowConfig config;
  config.title = options_.title;
  config.frame = {0, 0, options_.contentSize.width, options_.contentSize.height};
  config.canBecomeKey = true;
  config.movableByBackground = true;
  window_ = platform_.windows.makeWindow(config, *this);
  refresh();
}

CardWindow::~CardWindow() {
  if (window_) window_->close();
}

void CardWindow::refresh() {
  ViewContext context{animator_, platform_.clock.monotonicSeconds()};
  CardActions actions;
  ViewPtr root = build_(context, actions);
  actions_ = std::move(actions);
  const Rect frame = window_->frame();
  laidOut_ = layoutView(root, frame.size(), platform_.panels.textMeasurer());
  window_->setContent(std::move(root));
}

void CardWindow::center() {
  const auto primary = platform_.displays.primaryDisplay();
  if (!primary) return;
  const Rect visible = platform_.displays.windowSystemFromGlobal(primary->visibleBounds);
  const Rect frame = window_->frame();
  window_->setFrame({std::round(visible.midX() - frame.width / 2),
                     std::round(visible.midY() - frame.height / 2), frame.width, frame.height});
}

void CardWindow::show() {
  platform_.applicationShell.activate();
  refresh();
  window_->show();
  window_->makeKey();
}

namespace {

// The front-most view under the point that has an action. Unlike the plain hit test, views
// without one (a spacer in a row laid over the page dots) do not hide those behind them.
const LaidOutView* actionable(const LaidOutView& node, Point point, const CardActions& actions) {
  const auto& children = node.children;
  const bool background = node.view && node.view->as<View::Background>();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const LaidOutView& child = background ? children[i] : children[children.size() - 1 - i];
    if (const LaidOutView* found = actionable(child, point, actions)) return found;
  }
  if (!node.tag().empty() && actions.contains(node.tag()) && node.restingFrame.contains(point)) {
    return &node;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> CardWindow::actionTagAt(Point location) const {
  const LaidOutView* node = actionable(laidOut_, location, actions_);
  if (!node) return std::nullopt;
  return node->tag();
}

Point CardWindow::screenPoint(Point location) const {
  const Rect frame = window_->frame();
  return {frame.x + location.x, frame.y + frame.height - location.y};
}

void CardWindow::pointerDown(const PointerEvent& event) {
  const Rect frame = window_->frame();
  const Rect bounds{0, 0, frame.width, frame.height};
  const Point cardPoint{event.location.x, frame.height - event.location.y};
  startScreen_ = screenPoint(event.location);
  startFrame_ = frame;
  if (options_.resizable && frameTakesPress(bounds, cardPoint)) {
    edges_ = grabbedEdges(bounds, cardPoint);
    gesture_ = Gesture::resize;
    return;
  }
  if (const auto tag = actionTagAt(event.location)) {
    pressedTag_ = *tag;
    gesture_ = Gesture::press;
    return;
  }
  gesture_ = Gesture::move;
}

void CardWindow::pointerDragged(const PointerEvent& event) {
  const Point now = screenPoint(event.location);
  const double dx = now.x - startScreen_.x, dy = now.y - startScreen_.y;
  if (gesture_ == Gesture::resize) {
    window_->setFrame(resizedFrame(startFrame_, edges_, dx, dy, options_.minimumSize));
    refresh();
  } else if (gesture_ == Gesture::move) {
    Rect moved = startFrame_;
    moved.x += dx;
    moved.y += dy;
    window_->setFrame(moved);
  }
}

void CardWindow::pointerUp(const PointerEvent& event) {
  const Gesture gesture = gesture_;
  gesture_ = Gesture::none;
  if (gesture != Gesture::press) return;
  // A button acts only when released over itself, as buttons do.
  const auto tag = actionTagAt(event.location);
  if (!tag || *tag != pressedTag_) return;
  const auto action = actions_.find(*tag);
  if (action == actions_.end()) return;
  // The action may rebuild or order out this window; copy it before it runs.
  const std::function<void()> run = action->second;
  run();
  if (window_->isVisible()) refresh();
}

bool CardWindow::keyDown(const KeyPress& press) {
  if (onKey && onKey(press)) {
    if (window_->isVisible()) refresh();
    return true;
  }
  if (press.keyCode == key_code::escape) {
    window_->orderOut();
    if (onOrderedOut) onOrderedOut();
    return true;
  }
  return false;
}

bool CardWindow::shouldClose() {
  // Closing a card only puts it away, so it comes back as it was.
  window_->orderOut();
  if (onOrderedOut) onOrderedOut();
  return false;
}

}  // namespace moxel
