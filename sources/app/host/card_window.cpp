// Pointer locations arrive in the window's own points (y down); the resize band is judged in
// the card's y-up terms and the window moves in screen terms, so each press converts once.
#include "app/host/card_window.h"

#include <algorithm>
#include <cmath>

#include "platform/key_events.h"

namespace moxel {

namespace {
constexpr double kFrameSeconds = 1.0 / 60;
}  // namespace

CardWindow::CardWindow(const Platform& platform, Options options, Build build)
    : platform_(platform), options_(std::move(options)), build_(std::move(build)) {
  WindowConfig config;
  config.title = options_.title;
  config.frame = {0, 0, options_.contentSize.width, options_.contentSize.height};
  config.canBecomeKey = true;
  config.movableByBackground = true;
  // Paper is white whatever the system's appearance.
  config.appearance = Appearance::light;
  window_ = platform_.windows.makeWindow(config, *this);
  refresh();
}

CardWindow::~CardWindow() {
  if (window_) window_->close();
}

void CardWindow::refresh() {
  ViewContext context{animator_, platform_.clock.monotonicSeconds(), hoveredTag_, &scrollOffsets_};
  CardActions actions;
  ViewPtr root = build_(context, actions);
  actions_ = std::move(actions);
  const Rect frame = window_->frame();
  laidOut_ = layoutView(root, frame.size(), platform_.panels.textMeasurer());
  window_->setContent(std::move(root));
  // A window's pixels are drawn for the moment its content is set, so an animated value only
  // shows its way if the window is drawn again until the value comes to rest.
  if (!window_->isVisible() || !animator_.isAnimating(context.nowSeconds)) {
    frames_.cancel();
  } else if (!frames_.isActive()) {
    frames_ = platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), kFrameSeconds,
                                                true, [this] { refresh(); });
  }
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
  // Whatever the pointer rested on when the card was put away is hovered again only once the
  // pointer moves over it.
  hoveredTag_.clear();
  refresh();
  window_->show();
  window_->makeKey();
}

namespace {

// The front-most view under the point that has an action. Unlike the plain hit test, views
// without one (a spacer in a row laid over the page dots) do not hide those behind them.
const LaidOutView* actionable(const LaidOutView& node, Point point, const CardActions& actions) {
  // What a scroll view has moved out of its box is out of reach.
  if (node.view && node.view->as<View::ScrollView>() && !node.restingFrame.contains(point)) {
    return nullptr;
  }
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

// The innermost tagged scroll view under the point.
const LaidOutView* scrollViewAt(const LaidOutView& node, Point point) {
  if (!node.restingFrame.contains(point) && node.view && node.view->as<View::ScrollView>()) {
    return nullptr;
  }
  for (const LaidOutView& child : node.children) {
    if (const LaidOutView* found = scrollViewAt(child, point)) return found;
  }
  if (node.view && node.view->as<View::ScrollView>() && !node.tag().empty()) return &node;
  return nullptr;
}

}  // namespace

double CardWindow::scrollOffset(const std::string& tag) const {
  const auto found = scrollOffsets_.find(tag);
  return found == scrollOffsets_.end() ? 0 : found->second;
}

void CardWindow::scrolled(const ScrollEvent& event) {
  const LaidOutView* scroll = scrollViewAt(laidOut_, event.location);
  if (!scroll) return;
  const double range = scrollRange(*scroll);
  // A window made smaller since may show less than the stored offset; scrolling starts from
  // what shows.
  const double before = std::min(scrollOffset(scroll->tag()), range);
  // A positive delta moves the content down, towards its top.
  const double after = std::clamp(before - event.deltaY, 0.0, range);
  if (after == before) return;
  scrollOffsets_[scroll->tag()] = after;
  refresh();
  // The content moved under a resting pointer: what it rests over now is hovered.
  setHovered(actionTagAt(event.location).value_or(""));
}

void CardWindow::pointerMoved(const PointerEvent& event) {
  setHovered(actionTagAt(event.location).value_or(""));
}

void CardWindow::pointerExited() {
  setHovered("");
}

void CardWindow::setHovered(std::string tag) {
  if (tag == hoveredTag_) return;
  hoveredTag_ = std::move(tag);
  refresh();
}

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
    orderOut();
    if (onOrderedOut) onOrderedOut();
    return true;
  }
  return false;
}

bool CardWindow::shouldClose() {
  // Closing a card only puts it away, so it comes back as it was.
  orderOut();
  if (onOrderedOut) onOrderedOut();
  return false;
}

}  // namespace moxel
