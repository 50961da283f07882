// The band's edges are tested inclusively (a point exactly 5 inside the edge still grabs it)
// while the rectangles themselves are half-open, as the window system tests them.
#include "core/card_frame.h"

namespace moxel {

namespace {

bool inBand(const Rect& bounds, Point point) {
  return CardFrame::outer(bounds).contains(point) && !CardFrame::inner(bounds).contains(point);
}

ResizeEdges edgesAt(const Rect& card, Point point) {
  const double d = CardFrame::inside;
  return {.left = point.x <= card.minX() + d,
          .right = point.x >= card.maxX() - d,
          .bottom = point.y <= card.minY() + d,
          .top = point.y >= card.maxY() - d};
}

}  // namespace

bool frameTakesPress(const Rect& bounds, Point point) {
  return inBand(bounds, point) && !edgesAt(CardFrame::card(bounds), point).empty();
}

ResizeEdges grabbedEdges(const Rect& bounds, Point point) {
  if (!inBand(bounds, point)) return {};
  return edgesAt(CardFrame::card(bounds), point);
}

Rect resizedFrame(const Rect& startFrame, ResizeEdges edges, double dx, double dy, Size minimum) {
  Rect frame = startFrame;
  if (edges.right) frame.width = std::max(minimum.width, startFrame.width + dx);
  if (edges.left) {
    frame.width = std::max(minimum.width, startFrame.width - dx);
    frame.x = startFrame.maxX() - frame.width;
  }
  if (edges.top) frame.height = std::max(minimum.height, startFrame.height + dy);
  if (edges.bottom) {
    frame.height = std::max(minimum.height, startFrame.height - dy);
    frame.y = startFrame.maxY() - frame.height;
  }
  return frame;
}

std::array<ResizeCursorRect, 8> resizeCursorRects(const Rect& bounds) {
  const Rect c = CardFrame::card(bounds);
  const double o = CardFrame::outside, i = CardFrame::inside, band = o + i;
  const double w = c.width, h = c.height;
  return {{
      {{.left = true}, {c.minX() - o, c.minY() + i, band, h - 2 * i}},
      {{.right = true}, {c.maxX() - i, c.minY() + i, band, h - 2 * i}},
      {{.bottom = true}, {c.minX() + i, c.minY() - o, w - 2 * i, band}},
      {{.top = true}, {c.minX() + i, c.maxY() - i, w - 2 * i, band}},
      {{.left = true, .bottom = true}, {c.minX() - o, c.minY() - o, band, band}},
      {{.right = true, .bottom = true}, {c.maxX() - i, c.minY() - o, band, band}},
      {{.left = true, .top = true}, {c.minX() - o, c.maxY() - i, band, band}},
      {{.right = true, .top = true}, {c.maxX() - i, c.maxY() - i, band, band}},
  }};
}

}  // namespace moxel
