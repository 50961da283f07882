// The selection tracker's rules. Rectangles are rounded to whole points before they are
// compared, so the sub-point jitter of a hand on a mouse does not flood the monitor with
// changes.
#include "screenshot-monitor/rect_heuristic_tracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace moxel {
namespace {

bool within(double value, double target, double slop) {
  return std::abs(value - target) <= slop;
}

double distance(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

void RectHeuristicTracker::handleMouseDown(Point at) {
  dragStart_ = at;
  dragDistance_ = 0;
  if (currentRect_ && currentRect_->width > 0 && currentRect_->height > 0) {
    if (const auto handle = classifyHandle(at, *currentRect_)) {
      dragMode_ = Resizing{*handle, *currentRect_};
    } else if (currentRect_->contains(at)) {
      dragMode_ = Moving{*currentRect_, at};
    } else {
      dragMode_ = Creating{at};
    }
  } else {
    dragMode_ = Creating{at};
  }
}

void RectHeuristicTracker::handleMouseDragged(Point to) {
  if (!dragMode_) return;
  if (dragStart_) dragDistance_ = std::max(dragDistance_, distance(*dragStart_, to));
  const DragMode mode = *dragMode_;
  emitIfChanged(rectFor(mode, to), std::holds_alternative<Creating>(mode));
}

double RectHeuristicTracker::handleMouseUp(Point at) {
  if (dragMode_) {
    const DragMode mode = *dragMode_;
    emitIfChanged(rectFor(mode, at), std::holds_alternative<Creating>(mode));
  }
  double result = dragDistance_;
  if (dragStart_) {
    result = std::max(dragDistance_, distance(*dragStart_, at));
    dragDistance_ = result;
  }
  dragMode_.reset();
  dragStart_.reset();
  return result;
}

void RectHeuristicTracker::reset() {
  currentRect_.reset();
  dragMode_.reset();
  dragStart_.reset();
  dragDistance_ = 0;
}

std::optional<RectHeuristicTracker::ResizeHandle> RectHeuristicTracker::classifyHandle(
    Point p, const Rect& r) {
  const double s = kHandleSlop;
  const bool nearMinX = within(p.x, r.minX(), s), nearMaxX = within(p.x, r.maxX(), s);
  const bool nearMinY = within(p.y, r.minY(), s), nearMaxY = within(p.y, r.maxY(), s);
  const bool alongY = p.y >= r.minY() - s && p.y <= r.maxY() + s;
  const bool alongX = p.x >= r.minX() - s && p.x <= r.maxX() + s;
  // Corners before edges, and the left and top sides first, so that on a rectangle narrower
  // than two slops the left edge and the top-left corner win.
  if (nearMinX && nearMinY) return ResizeHandle::topLeft;
  if (nearMaxX && nearMinY) return ResizeHandle::topRight;
  if (nearMinX && nearMaxY) return ResizeHandle::bottomLeft;
  if (nearMaxX && nearMaxY) return ResizeHandle::bottomRight;
  if (nearMinX && alongY) return ResizeHandle::left;
  if (nearMaxX && alongY) return ResizeHandle::right;
  if (nearMinY && alongX) return ResizeHandle::top;
  if (nearMaxY && alongX) return ResizeHandle::bottom;
  return std::nullopt;
}

Rect RectHeuristicTracker::applyResize(ResizeHandle handle, const Rect& origin, Point p) {
  double minX = origin.minX(), maxX = origin.maxX();
  double minY = origin.minY(), maxY = origin.maxY();
  switch (handle) {
    case ResizeHandle::left:
      minX = p.x;
      break;
    case ResizeHandle::right:
      maxX = p.x;
      break;
    case ResizeHandle::top:
      minY = p.y;
      break;
    case ResizeHandle::bottom:
      maxY = p.y;
      break;
    case ResizeHandle::topLeft:
      minX = p.x;
      minY = p.y;
      break;
    case ResizeHandle::topRight:
      maxX = p.x;
      minY = p.y;
      break;
    case ResizeHandle::bottomLeft:
      minX = p.x;
      maxY = p.y;
      break;
    case ResizeHandle::bottomRight:
      maxX = p.x;
      maxY = p.y;
      break;
  }
  // Dragging an edge across the opposite one flips the rectangle rather than making its size
  // negative.
  return {std::min(minX, maxX), std::min(minY, maxY), std::abs(maxX - minX), std::abs(maxY - minY)};
}

Rect RectHeuristicTracker::rectFor(const DragMode& mode, Point p) {
  if (const auto* creating = std::get_if<Creating>(&mode)) {
    const Point a = creating->anchor;
    return {std::min(a.x, p.x), std::min(a.y, p.y), std::abs(p.x - a.x), std::abs(p.y - a.y)};
  }
  if (const auto* moving = std::get_if<Moving>(&mode)) {
    const Rect& o = moving->originRect;
    return {o.x + (p.x - moving->anchor.x), o.y + (p.y - moving->anchor.y), o.width, o.height};
  }
  const auto& resizing = std::get<Resizing>(mode);
  return applyResize(resizing.handle, resizing.originRect, p);
}

void RectHeuristicTracker::emitIfChanged(const Rect& rect, bool creating) {
  // std::round takes halves away from zero, as the overlay does.
  const Rect rounded{std::round(rect.x), std::round(rect.y), std::round(rect.width),
                     std::round(rect.height)};
  // A click or a straight line does not replace the rectangle drawn before; a move or resize
  // to nothing still does, so the overlay and we keep agreeing.
  if (creating && (rounded.width <= 0 || rounded.height <= 0)) return;
  if (currentRect_ == rounded) return;
  currentRect_ = rounded;
  if (onRectChanged_) onRectChanged_(rounded);
}

}  // namespace moxel
