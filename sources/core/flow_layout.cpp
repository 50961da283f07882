// Rows are measured afresh on every pass: the layout serves a handful of thumbnails.
#include "core/flow_layout.h"

#include <algorithm>
#include <limits>

namespace moxel {

std::vector<FlowRow> arrangeFlowRows(double availableWidth, const std::vector<Size>& children,
                                     double spacing) {
  std::vector<FlowRow> rows(1);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Size child = children[i];
    if (!rows.back().indices.empty() && rows.back().width + spacing + child.width > availableWidth)
      rows.emplace_back();
    FlowRow& row = rows.back();
    row.width += child.width + (row.indices.empty() ? 0 : spacing);
    row.indices.push_back(i);
    row.height = std::max(row.height, child.height);
  }
  std::erase_if(rows, [](const FlowRow& r) { return r.indices.empty(); });
  return rows;
}

Size flowLayoutSize(std::optional<double> proposedWidth, const std::vector<Size>& children,
                    double spacing) {
  const auto rows = arrangeFlowRows(proposedWidth.value_or(std::numeric_limits<double>::infinity()),
                                    children, spacing);
  double widest = 0, height = 0;
  for (const FlowRow& row : rows) {
    widest = std::max(widest, row.width);
    height += row.height;
  }
  if (!rows.empty()) height += spacing * static_cast<double>(rows.size() - 1);
  return {proposedWidth.value_or(widest), height};
}

std::vector<Point> flowLayoutPlacements(Rect bounds, const std::vector<Size>& children,
                                        double spacing) {
  std::vector<Point> places(children.size());
  double y = bounds.minY();
  for (const FlowRow& row : arrangeFlowRows(bounds.width, children, spacing)) {
    double x = bounds.minX();
    for (const std::size_t i : row.indices) {
      places[i] = {x, y};
      x += children[i].width + spacing;
    }
    y += row.height + spacing;
  }
  return places;
}

}  // namespace moxel
