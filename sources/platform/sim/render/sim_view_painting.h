// What one node of a laid-out view tree paints with cairo, and where its pixels may reach: the
// pieces the view renderer composes, apart from how it keeps and reuses what it drew.
#pragma once

#include <cairo.h>

#include <optional>

#include "core/geometry.h"
#include "ui/view_layout.h"

namespace moxel::sim {

// How far a blur of `radius` points reaches past the shape it blurs.
double blurReach(double radius);
Rect grow(const Rect& r, double by);
// The smallest upright rectangle holding `r` transformed by `m`.
Rect bound(const cairo_matrix_t& m, const Rect& r);

// The transform a rotation, scale or offset effect applies; none for other views.
std::optional<cairo_matrix_t> effectMatrix(const LaidOutView& node, double t);
// Where a node may put pixels, in its parent's space.
Rect drawnBounds(const LaidOutView& node, double t);
// Where a node's children may put pixels, before the node's own effect.
Rect childrenBounds(const LaidOutView& node, double t);

// Adds the outline of the shape inset by `inset` to the path.
void shapePath(cairo_t* cr, const Shape& shape, const Rect& frame, double inset);
void setColor(cairo_t* cr, const Color& c);
// Fills and strokes the shape as the view asks. Glass is drawn as its tint and rim, over its
// frosted stand-in when it has no backdrop to blur (the compositor blurs the backdrop).
void fillShape(cairo_t* cr, const View::ShapeView& view, const Rect& frame);
// Adds the path, its points taken from the frame's top-left corner, to cairo's path.
void addPath(cairo_t* cr, const Path& path, const Rect& frame);
// Fills and strokes the path as the view asks; glass fills as a plain tint.
void drawPath(cairo_t* cr, const View::PathView& view, const Rect& frame);

}  // namespace moxel::sim
