// Children laid out left to right in rows that wrap when the next child would not fit, as a
// note's picture thumbnails are. Children keep their ideal sizes: one wider than the rows gets
// a row of its own and overflows rather than shrinking.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace moxel {

struct FlowRow {
  std::vector<std::size_t> indices{};
  double width = 0;   // including the gaps
  double height = 0;  // the tallest child's
  friend bool operator==(const FlowRow&, const FlowRow&) = default;
};

std::vector<FlowRow> arrangeFlowRows(double availableWidth, const std::vector<Size>& children,
                                     double spacing);

// Without a proposed width every child lies in one row and the widest row gives the width.
Size flowLayoutSize(std::optional<double> proposedWidth, const std::vector<Size>& children,
                    double spacing);

// Top-left corners of the children in `bounds` (y down), rows top-aligned and not centred.
std::vector<Point> flowLayoutPlacements(Rect bounds, const std::vector<Size>& children,
                                        double spacing);

}  // namespace moxel
