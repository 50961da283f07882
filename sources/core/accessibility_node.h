// One node of another application's accessibility tree, as the editable-field search sees it.
// The host wraps the platform's accessibility elements in it; the search never learns where the
// answers come from, so it is exercised on small in-memory trees.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace moxel {

class AccessibilityNode {
 public:
  virtual ~AccessibilityNode() = default;

  // Each read may be a query into another process, so an implementation may compute lazily and
  // cache; the search reads only what its steps need.
  virtual std::optional<std::string> role() const = 0;
  virtual std::optional<std::string> subrole() const = 0;
  virtual std::optional<Rect> frame() const = 0;  // global display space
  virtual std::shared_ptr<AccessibilityNode> parent() const = 0;
  virtual std::vector<std::shared_ptr<AccessibilityNode>> children() const = 0;
  // The node offers "AXEditableAncestor": web content inside an editable region.
  virtual bool hasEditableAncestorAttribute() const = 0;
  // The node has a selectable text range and its value can be set.
  virtual bool isSettableTextValue() const = 0;
};

}  // namespace moxel
