// One interface element of another application, as the host's spot classification reads it.
// Every attribute read is a message to another process that may block until the time-out, so a
// node asks each question at most once and remembers the answer; it therefore describes the
// element as it was when first asked, and a new classification makes new nodes.
//
// A node and the nodes it made (its parent, its children) belong to the one queue that made them
// and take no locks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/accessibility_node.h"
#include "core/geometry.h"
#include "platform/accessibility.h"
#include "platform/running_applications.h"

namespace moxel {

class AXNode final : public AccessibilityNode, public std::enable_shared_from_this<AXNode> {
  // Nodes hand themselves out in their chains, so they are always shared objects.
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // How long any read of a wrapped element may wait for its application.
  static constexpr double kMessagingTimeoutSeconds = 0.25;
  // Longer roles are cut; an application has no business sending more.
  static constexpr std::size_t kRoleMaxLength = 500;

  // Wraps the element and bounds every read of it by the messaging time-out. `accessibility`
  // must outlive the node.
  static std::shared_ptr<AXNode> make(Accessibility& accessibility, AccessibilityElement element);

  // The focused element of the application with that process id; absent when it has none or
  // does not answer.
  static std::shared_ptr<AXNode> focused(Accessibility& accessibility, ProcessId pid);

  AXNode(Passkey, Accessibility& accessibility, AccessibilityElement element);
  AXNode(const AXNode&) = delete;
  AXNode& operator=(const AXNode&) = delete;

  const AccessibilityElement& element() const { return element_; }

  // AccessibilityNode. A failed read, a missing value or a value of the wrong kind reads as
  // absent, empty or false, and is remembered like any answer.
  std::optional<std::string> role() const override;
  std::optional<std::string> subrole() const override;
  std::optional<Rect> frame() const override;  // global display space
  std::shared_ptr<AccessibilityNode> parent() const override { return parentNode(); }
  std::vector<std::shared_ptr<AccessibilityNode>> children() const override;
  bool hasEditableAncestorAttribute() const override;
  bool isSettableTextValue() const override;

  // The same parent and children, as nodes of this kind.
  std::shared_ptr<AXNode> parentNode() const;
  std::vector<std::shared_ptr<AXNode>> childNodes() const;

  // The web page's class names of the element (web content only).
  std::vector<std::string> domClasses() const;
  // The address the element shows (a web page's), read afresh each time: a page navigates while
  // the element stays.
  std::optional<std::string> url() const;

  // This node and its ancestors, at most `limit` of them, ending at the window or the
  // application when that is within reach.
  std::vector<std::shared_ptr<AXNode>> chain(int limit);
  // The roles of at most `limit` ancestors, nearest first; "" for one that reports none.
  std::vector<std::string> ancestorRoles(int limit) const;

 private:
  const std::vector<std::string>& attributeNames() const;
  const std::vector<std::shared_ptr<AXNode>>& loadedChildren() const;
  bool offers(std::string_view attribute) const;

  Accessibility& accessibility_;
  const AccessibilityElement element_;
  // Each cache is empty until its first read; the answer, even an absent one, is kept.
  mutable std::optional<std::vector<std::string>> attributeNames_;
  mutable std::optional<std::optional<std::string>> role_;
  mutable std::optional<std::optional<std::string>> subrole_;
  mutable std::optional<std::optional<Rect>> frame_;
  mutable std::optional<std::shared_ptr<AXNode>> parent_;
  mutable std::optional<std::vector<std::shared_ptr<AXNode>>> children_;
  mutable std::optional<bool> isSettableTextValue_;
  mutable std::optional<std::vector<std::string>> domClasses_;
};

}  // namespace moxel
