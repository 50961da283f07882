// The reads behind an AXNode, each asked once and kept.
#include "app/delivery/ax_node.h"

#include <algorithm>
#include <utility>

#include "cursor-monitor/accessibility_lookups.h"

namespace moxel {

namespace {

bool isWindowOrApplication(const std::optional<std::string>& role) {
  return role == "AXWindow" || role == "AXApplication";
}

}  // namespace

std::shared_ptr<AXNode> AXNode::make(Accessibility& accessibility, AccessibilityElement element) {
  return std::make_shared<AXNode>(Passkey(), accessibility, std::move(element));
}

std::shared_ptr<AXNode> AXNode::focused(Accessibility& accessibility, ProcessId pid) {
  const AccessibilityElement application = accessibility.applicationElement(pid);
  accessibility.setMessagingTimeout(application, kMessagingTimeoutSeconds);
  auto focused = accessibility.elementAttribute(application, "AXFocusedUIElement");
  if (!focused.ok() || focused.value->isNull()) return nullptr;
  return make(accessibility, std::move(*focused.value));
}

AXNode::AXNode(Passkey, Accessibility& accessibility, AccessibilityElement element)
    : accessibility_(accessibility), element_(std::move(element)) {
  accessibility_.setMessagingTimeout(element_, kMessagingTimeoutSeconds);
}

const std::vector<std::string>& AXNode::attributeNames() const {
  if (!attributeNames_) {
    auto names = accessibility_.attributeNames(element_);
    attributeNames_ = names.ok() ? std::move(*names.value) : std::vector<std::string>{};
  }
  return *attributeNames_;
}

bool AXNode::offers(std::string_view attribute) const {
  const auto& names = attributeNames();
  return std::find(names.begin(), names.end(), attribute) != names.end();
}

std::optional<std::string> AXNode::role() const {
  if (!role_) role_ = axStringAttribute(accessibility_, element_, "AXRole", kRoleMaxLength);
  return *role_;
}

std::optional<std::string> AXNode::subrole() const {
  if (!subrole_) {
    subrole_ = axStringAttribute(accessibility_, element_, "AXSubrole", kRoleMaxLength);
  }
  return *subrole_;
}

std::optional<Rect> AXNode::frame() const {
  if (!frame_) {
    frame_ = std::optional<Rect>();
    // The size is worth asking only when the position came.
    auto position = accessibility_.pointAttribute(element_, "AXPosition");
    if (position.ok()) {
      auto size = accessibility_.sizeAttribute(element_, "AXSize");
      if (size.ok()) {
        frame_ = Rect{position.value->x, position.value->y, size.value->width, size.value->height};
      }
    }
  }
  return *frame_;
}

std::shared_ptr<AXNode> AXNode::parentNode() const {
  if (!parent_) {
    auto parent = axParent(accessibility_, element_);
    parent_ = parent ? make(accessibility_, std::move(*parent)) : nullptr;
  }
  return *parent_;
}

const std::vector<std::shared_ptr<AXNode>>& AXNode::loadedChildren() const {
  if (!children_) {
    children_.emplace();
    auto elements = accessibility_.elementListAttribute(element_, "AXChildren");
    if (elements.ok()) {
      children_->reserve(elements.value->size());
      for (auto& element : *elements.value) {
        if (!element.isNull()) children_->push_back(make(accessibility_, std::move(element)));
      }
    }
  }
  return *children_;
}

std::vector<std::shared_ptr<AXNode>> AXNode::childNodes() const {
  return loadedChildren();
}

std::vector<std::shared_ptr<AccessibilityNode>> AXNode::children() const {
  const auto& nodes = loadedChildren();
  return {nodes.begin(), nodes.end()};
}

bool AXNode::hasEditableAncestorAttribute() const {
  return offers("AXEditableAncestor");
}

bool AXNode::isSettableTextValue() const {
  if (!isSettableTextValue_) {
    // Without a selectable range the value is not text one could type into.
    bool settable = false;
    if (offers("AXSelectedTextRange")) {
      auto answer = accessibility_.isAttributeSettable(element_, "AXValue");
      settable = answer.ok() && *answer.value;
    }
    isSettableTextValue_ = settable;
  }
  return *isSettableTextValue_;
}

std::vector<std::string> AXNode::domClasses() const {
  if (!domClasses_) {
    domClasses_.emplace();
    if (offers("AXDOMClassList")) {
      auto value = accessibility_.attributeValue(element_, "AXDOMClassList");
      const auto* list = value.ok() ? value.value->get<AccessibilityValue::List>() : nullptr;
      // Only a list made wholly of texts is a class list.
      if (list && std::all_of(list->begin(), list->end(),
                              [](const auto& entry) { return entry.template is<std::string>(); })) {
        domClasses_->reserve(list->size());
        for (const auto& entry : *list) domClasses_->push_back(*entry.template get<std::string>());
      }
    }
  }
  return *domClasses_;
}

std::optional<std::string> AXNode::url() const {
  auto value = accessibility_.attributeValue(element_, "AXURL");
  if (!value.ok()) return std::nullopt;
  if (const auto* url = value.value->get<AccessibilityURL>()) return url->absoluteString;
  if (const auto* text = value.value->get<std::string>()) return *text;
  return std::nullopt;
}

std::vector<std::shared_ptr<AXNode>> AXNode::chain(int limit) {
  std::vector<std::shared_ptr<AXNode>> nodes;
  std::shared_ptr<AXNode> current = shared_from_this();
  while (current && std::ssize(nodes) < limit) {
    nodes.push_back(current);
    // Nothing beyond the last node wanted is asked for.
    if (std::ssize(nodes) == limit || isWindowOrApplication(current->role())) break;
    current = current->parentNode();
  }
  return nodes;
}

std::vector<std::string> AXNode::ancestorRoles(int limit) const {
  std::vector<std::string> roles;
  if (limit <= 0) return roles;
  for (auto node = parentNode(); node; node = node->parentNode()) {
    roles.push_back(node->role().value_or(""));
    if (std::ssize(roles) == limit) break;
  }
  return roles;
}

}  // namespace moxel
