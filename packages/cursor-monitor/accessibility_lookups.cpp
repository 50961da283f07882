// The lookups walk other applications' accessibility trees, which may be deep, slow or hung.
// Each lookup keeps the nodes it has already asked about, so a walk never asks the same
// question twice. One attribute that times out reads as absent and the lookup goes on, since
// an application may be slow to compute one value (a long document's text) while it answers
// the rest at once; but an application whose first answer times out is hung and is asked
// nothing more, and a lookup spends at most kMaxTimeoutsPerLookup time-outs in all, so a hung
// application cannot hold the caller (the cursor monitor runs on the main queue) for long.
#include "cursor-monitor/accessibility_lookups.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/text/text_boundaries.h"

namespace moxel {
namespace {

constexpr std::string_view kSecureTextField = "AXSecureTextField";
constexpr std::array<std::string_view, 4> kEditableRoles = {"AXTextField", "AXTextArea",
                                                            "AXComboBox", "AXSearchField"};
// How far the editable-text test walks up, and how many siblings it looks at per level.
constexpr int kMaxAncestorSteps = 12;
constexpr std::size_t kMaxSiblings = 64;
constexpr int kSiblingLevels = 2;
constexpr int kMaxWindowSearchSteps = 30;
// Time-outs one lookup may wait through before it stops asking.
constexpr int kMaxTimeoutsPerLookup = 2;

bool isEditableRole(const std::optional<std::string>& role) {
  return role &&
         std::find(kEditableRoles.begin(), kEditableRoles.end(), *role) != kEditableRoles.end();
}

bool roleIs(const std::optional<std::string>& role, std::initializer_list<std::string_view> any) {
  return role && std::find(any.begin(), any.end(), *role) != any.end();
}

// Sets the process-wide default time-out before a lookup's first query. The platform keeps it on
// the system-wide element, so setting it again is harmless and keeps this code free of state.
AccessibilityElement boundedSystemWideElement(Accessibility& ax) {
  AccessibilityElement systemWide = ax.systemWideElement();
  ax.setMessagingTimeout(systemWide, kAXMessagingTimeoutSeconds);
  return systemWide;
}

std::optional<std::string> cappedText(const AccessibilityResult<std::string>& result,
                                      std::size_t maxLength) {
  if (!result.ok() || result.value->empty()) return std::nullopt;
  return graphemePrefix(*result.value, std::max<std::size_t>(1, maxLength));
}

// The queries of one lookup. A query that times out answers as failed; once the lookup has
// spent its time-outs, every further query answers as failed without asking.
class AXSession {
 public:
  explicit AXSession(Accessibility& ax) : ax_(ax) {}

  Accessibility& ax() { return ax_; }
  bool gaveUp() const { return gaveUp_; }

  template <class T>
  AccessibilityResult<T> checked(AccessibilityResult<T> result) {
    if (result.status != AccessibilityStatus::cannotComplete) {
      answered_ = true;
    } else if (++timeouts_ >= kMaxTimeoutsPerLookup || !answered_) {
      // An application that has answered nothing yet is hung, not slow on one value.
      gaveUp_ = true;
    }
    return result;
  }

  std::optional<std::string> text(const AccessibilityElement& element, std::string_view attribute,
                                  std::size_t maxLength) {
    if (gaveUp_) return std::nullopt;
    return cappedText(checked(ax_.stringAttribute(element, attribute)), maxLength);
  }
  std::optional<AccessibilityElement> element(const AccessibilityElement& element,
                                              std::string_view attribute) {
    if (gaveUp_) return std::nullopt;
    auto result = checked(ax_.elementAttribute(element, attribute));
    if (!result.ok() || result.value->isNull()) return std::nullopt;
    return std::move(*result.value);
  }
  std::vector<std::string> attributeNames(const AccessibilityElement& element) {
    if (gaveUp_) return {};
    auto result = checked(ax_.attributeNames(element));
    return result.ok() ? std::move(*result.value) : std::vector<std::string>{};
  }
  std::vector<AccessibilityElement> children(const AccessibilityElement& element) {
    if (gaveUp_) return {};
    auto result = checked(ax_.elementListAttribute(element, "AXChildren"));
    return result.ok() ? std::move(*result.value) : std::vector<AccessibilityElement>{};
  }
  std::optional<Rect> frame(const AccessibilityElement& element) {
    if (gaveUp_) return std::nullopt;
    auto position = checked(ax_.pointAttribute(element, "AXPosition"));
    if (!position.ok() || gaveUp_) return std::nullopt;
    auto size = checked(ax_.sizeAttribute(element, "AXSize"));
    if (!size.ok()) return std::nullopt;
    return Rect{position.value->x, position.value->y, size.value->width, size.value->height};
  }

 private:
  Accessibility& ax_;
  int timeouts_ = 0;
  bool answered_ = false;
  bool gaveUp_ = false;
};

// An element and its ancestors as far as a lookup has needed them, each asked at most once for
// its role, subrole, attribute names and parent.
class AncestorChain {
 public:
  AncestorChain(AXSession& session, AccessibilityElement element) : session_(session) {
    nodes_.emplace_back(std::move(element));
  }

  const AccessibilityElement& element(std::size_t level) const { return nodes_[level].element; }

  // Whether the chain reaches `level` (0 is the element itself).
  bool has(std::size_t level) {
    while (nodes_.size() <= level) {
      Node& last = nodes_.back();
      if (last.parentRead) return false;
      last.parentRead = true;
      auto parent = session_.element(last.element, "AXParent");
      if (!parent) return false;
      nodes_.emplace_back(std::move(*parent));
    }
    return true;
  }

  const std::optional<std::string>& role(std::size_t level) {
    Node& node = nodes_[level];
    if (!node.roleRead) {
      node.roleRead = true;
      node.role = session_.text(node.element, "AXRole", kAXTextMaxLength);
    }
    return node.role;
  }
  const std::optional<std::string>& subrole(std::size_t level) {
    Node& node = nodes_[level];
    if (!node.subroleRead) {
      node.subroleRead = true;
      node.subrole = session_.text(node.element, "AXSubrole", kAXTextMaxLength);
    }
    return node.subrole;
  }
  bool isSecure(std::size_t level) {
    return role(level) == kSecureTextField || subrole(level) == kSecureTextField;
  }
  bool listsEditableAncestor(std::size_t level) {
    const auto names = session_.attributeNames(nodes_[level].element);
    return std::find(names.begin(), names.end(), "AXEditableAncestor") != names.end();
  }

 private:
  struct Node {
    explicit Node(AccessibilityElement nodeElement) : element(std::move(nodeElement)) {}
    AccessibilityElement element;
    bool parentRead = false;
    bool roleRead = false;
    bool subroleRead = false;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
  };

  AXSession& session_;
  std::vector<Node> nodes_;
};

// Whether one of the element's ancestors, below its window or web area, is a secure text field.
// What such an element shows is the password itself (or its placeholder dots), so its texts are
// treated like the field's value.
bool sitsInSecureField(AncestorChain& chain) {
  for (std::size_t level = 1; level <= kMaxAncestorSteps && chain.has(level); ++level) {
    if (chain.isSecure(level)) return true;
    if (roleIs(chain.role(level), {"AXWindow", "AXApplication", "AXWebArea"})) return false;
  }
  return false;
}

bool isEditableNode(AXSession& session, AncestorChain& chain, std::optional<Point> point) {
  if (chain.isSecure(0)) return false;
  if (isEditableRole(chain.role(0))) return true;

  // Up: the element may be a run of text inside a field, or a web page's editable region.
  for (std::size_t level = 0; level < kMaxAncestorSteps; ++level) {
    if (chain.listsEditableAncestor(level)) return true;
    if (!chain.has(level + 1)) break;
    const std::size_t parent = level + 1;
    if (chain.isSecure(parent)) return false;
    if (isEditableRole(chain.role(parent))) return true;
    if (roleIs(chain.role(parent), {"AXWindow", "AXApplication", "AXWebArea"})) break;
  }
  if (!point) return false;

  // Across: the element may be a decoration lying on top of a field next to it.
  for (std::size_t level = 0; level < kSiblingLevels; ++level) {
    if (!chain.has(level + 1)) return false;
    const std::size_t parent = level + 1;
    if (roleIs(chain.role(parent), {"AXWindow", "AXApplication"})) return false;
    const auto children = session.children(chain.element(parent));
    const std::size_t count = std::min(children.size(), kMaxSiblings);
    for (std::size_t i = 0; i < count; ++i) {
      AncestorChain sibling(session, children[i]);
      if (!isEditableRole(sibling.role(0)) || sibling.isSecure(0)) continue;
      const auto frame = session.frame(children[i]);
      if (frame && frame->contains(*point)) return true;
    }
  }
  return false;
}

// Fills the record for an element already found. The value is read only when asked for, and
// editability is tested next to `point` only when there is one.
AXElementInfo describe(AXSession& session, AccessibilityElement element, bool readValue,
                       std::optional<Point> point) {
  AXElementInfo info;
  info.element = element;
  AncestorChain chain(session, std::move(element));
  info.role = chain.role(0);
  info.subrole = chain.subrole(0);
  const bool secureField = chain.isSecure(0);
  const bool insideSecureField = !secureField && sitsInSecureField(chain);
  // Editability decides where a card may go; the texts are only shown. So editability is
  // asked first, and a text that is slow to come costs that text alone.
  info.isEditableText = isEditableNode(session, chain, point);
  if (!insideSecureField) {
    info.label = session.text(info.element, "AXTitle", kAXTextMaxLength);
    info.description = session.text(info.element, "AXDescription", kAXTextMaxLength);
  }
  if (readValue && !secureField && !insideSecureField) {
    info.value = session.text(info.element, "AXValue", kAXValueMaxLength);
  }
  return info;
}

}  // namespace

std::optional<AccessibilityElement> axParent(Accessibility& ax,
                                             const AccessibilityElement& element) {
  auto result = ax.elementAttribute(element, "AXParent");
  if (!result.ok() || result.value->isNull()) return std::nullopt;
  return std::move(*result.value);
}

std::optional<std::string> axStringAttribute(Accessibility& ax, const AccessibilityElement& element,
                                             std::string_view attribute, std::size_t maxLength) {
  return cappedText(ax.stringAttribute(element, attribute), maxLength);
}

AXElementInfo axElementAtPoint(Accessibility& ax, Point point) {
  const AccessibilityElement systemWide = boundedSystemWideElement(ax);
  auto found =
      ax.elementAtPosition(systemWide, static_cast<float>(point.x), static_cast<float>(point.y));
  if (!found.ok() || found.value->isNull()) return {};
  AccessibilityElement element = std::move(*found.value);
  ax.setMessagingTimeout(element, kAXMessagingTimeoutSeconds);
  AXSession session(ax);
  return describe(session, std::move(element), /*readValue=*/true, point);
}

std::optional<AccessibilityElement> axWindow(Accessibility& ax,
                                             const AccessibilityElement& element) {
  boundedSystemWideElement(ax);
  AXSession session(ax);
  if (auto window = session.element(element, "AXWindow")) return window;
  AccessibilityElement current = element;
  for (int step = 0; step < kMaxWindowSearchSteps; ++step) {
    auto parent = session.element(current, "AXParent");
    if (!parent) return std::nullopt;
    if (session.text(*parent, "AXRole", kAXTextMaxLength) == "AXWindow") return parent;
    current = std::move(*parent);
  }
  return std::nullopt;
}

AXElementInfo axFocusedElementInfo(Accessibility& ax, ProcessId pid) {
  boundedSystemWideElement(ax);
  const AccessibilityElement application = ax.applicationElement(pid);
  ax.setMessagingTimeout(application, kAXMessagingTimeoutSeconds);
  AXSession session(ax);
  auto focused = session.element(application, "AXFocusedUIElement");
  if (!focused) return {};
  return describe(session, std::move(*focused), /*readValue=*/false, std::nullopt);
}

bool axIsEditableText(Accessibility& ax, const AccessibilityElement& element,
                      const std::optional<std::string>& /*role*/, std::optional<Point> point) {
  boundedSystemWideElement(ax);
  AXSession session(ax);
  AncestorChain chain(session, element);
  return isEditableNode(session, chain, point);
}

std::optional<WindowInfo> windowAtPoint(const WindowList& windowList,
                                        const RunningApplications& applications, Point point,
                                        const std::unordered_set<ProcessId>& excludingPIDs) {
  const auto windows = windowList.windows({.onScreenOnly = true, .excludeDesktopElements = true});
  if (!windows) return std::nullopt;
  for (const WindowDescription& window : *windows) {
    if (window.layer != window_layer::normal || !window.bounds.contains(point) ||
        excludingPIDs.contains(window.ownerPid)) {
      continue;
    }
    WindowInfo info;
    info.windowId = window.windowId;
    info.title = window.title.value_or("");
    info.ownerName = window.ownerName.value_or("");
    if (const auto app = applications.application(window.ownerPid)) {
      info.bundleId = app->bundleIdentifier.value_or("");
    }
    info.pid = window.ownerPid;
    info.bounds = window.bounds;
    return info;
  }
  return std::nullopt;
}

}  // namespace moxel
