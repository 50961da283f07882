// Element trees of the simulated applications and the cost of asking them. Handles carry their
// own messaging time-out, as the platform's do; each query resolves its handle afresh, so an
// element taken down or an application that quit shows at the next question.
#include "platform/sim/desktop/sim_accessibility.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/sim/desktop/sim_running_applications.h"
#include "platform/sim/desktop/sim_window_server.h"

namespace moxel::sim {

namespace {

// Node ids below this are ordinary elements; an application's element is this plus its pid, so
// the handle of an application element is the same whichever way it was reached.
constexpr SimNodeId kApplicationBase = SimNodeId{1} << 40;
constexpr std::uint64_t kSystemWideIdentity = 1;

bool isApplicationNode(SimNodeId id) {
  return id >= kApplicationBase;
}

struct SimElementReference final : AccessibilityElement::Reference {
  SimElementReference(std::uint64_t elementIdentity, const SimAccessibility* source,
                      ProcessId process, SimNodeId nodeId)
      : Reference(elementIdentity), owner(source), pid(process), node(nodeId) {}
  const SimAccessibility* owner;
  ProcessId pid;
  SimNodeId node;  // 0 for the system-wide element
  double timeoutSeconds = 0;
};

SimElementReference* simReference(const AccessibilityElement& element,
                                  const SimAccessibility* owner) {
  auto* ref = dynamic_cast<SimElementReference*>(element.reference().get());
  return ref && ref->owner == owner ? ref : nullptr;
}

template <typename T>
AccessibilityResult<T> fail(AccessibilityStatus status) {
  return AccessibilityResult<T>::failed(status);
}

// Attributes the simulation supplies from the tree and the window server, offered when they
// apply to the element.
constexpr std::array<std::string_view, 11> kComputedAttributes = {
    "AXParent", "AXChildren", "AXWindow",           "AXTopLevelUIElement", "AXPosition", "AXSize",
    "AXTitle",  "AXWindows",  "AXFocusedUIElement", "AXFocusedWindow",     "AXFrontmost"};

}  // namespace

struct SimAccessibility::Target {
  bool systemWide = false;
  ProcessId pid = 0;
  SimNodeId node = 0;
  SimElementReference* ref = nullptr;
};

SimAccessibility::SimAccessibility(Scheduler& scheduler, const PermissionAuthority& permissions,
                                   const SimRunningApplications& applications,
                                   SimWindowServer& windows)
    : scheduler_(scheduler),
      permissions_(permissions),
      applications_(applications),
      windows_(windows) {}

// ---- The platform's side ----

AccessibilityElement SimAccessibility::systemWideElement() {
  return AccessibilityElement(
      std::make_shared<SimElementReference>(kSystemWideIdentity, this, 0, 0));
}

AccessibilityElement SimAccessibility::applicationElement(ProcessId pid) {
  return handle(pid, kApplicationBase + SimNodeId(std::uint32_t(pid)));
}

AccessibilityResult<AccessibilityElement> SimAccessibility::elementAtPosition(
    const AccessibilityElement& root, float x, float y) {
  AccessibilityStatus failure{};
  auto target = resolve(root, failure);
  if (!target) return fail<AccessibilityElement>(failure);
  const Point point{double(x), double(y)};

  std::optional<WindowId> hit;
  ProcessId pid = target->pid;
  if (target->systemWide) {
    hit = windows_.windowTakingPointerAt(point);
    if (hit) pid = windows_.find(*hit)->ownerPid;
  } else {
    for (const auto& w : windows_.stack()) {
      if (w.ownerPid == pid && w.isOnScreen && !w.ignoresMouseEvents && w.alpha > 0 &&
          w.bounds.contains(point)) {
        hit = w.id;
        break;
      }
    }
  }
  if (!hit || !applications_.application(pid)) {
    return fail<AccessibilityElement>(AccessibilityStatus::noValue);
  }
  if (!answer(pid, *target)) return fail<AccessibilityElement>(AccessibilityStatus::cannotComplete);
  const auto window = windowNode(*hit);
  if (!window)
    return AccessibilityResult<AccessibilityElement>::success(handle(pid, applicationNode(pid)));
  const SimNodeId found = deepestAt(*window, point).value_or(*window);
  return AccessibilityResult<AccessibilityElement>::success(handle(pid, found));
}

AccessibilityResult<std::vector<std::string>> SimAccessibility::attributeNames(
    const AccessibilityElement& element) {
  using Result = AccessibilityResult<std::vector<std::string>>;
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return Result::failed(failure);
  if (target->systemWide) {
    return Result::success({"AXRole", "AXFocusedApplication", "AXFocusedUIElement"});
  }
  if (!answer(target->pid, *target)) return Result::failed(AccessibilityStatus::cannotComplete);
  const Node* n = node(target->node);
  if (!n || windowGone(*n)) return Result::failed(AccessibilityStatus::invalidElement);
  std::vector<std::string> names;
  for (const auto& [name, value] : n->attributes) names.push_back(name);
  for (std::string_view name : kComputedAttributes) {
    if (n->hidden.contains(name) || n->attributes.contains(name)) continue;
    if (computed(target->node, *n, name).status != AccessibilityStatus::attributeUnsupported) {
      names.emplace_back(name);
    }
  }
  return Result::success(std::move(names));
}

AccessibilityResult<AccessibilityValue> SimAccessibility::attributeValue(
    const AccessibilityElement& element, std::string_view attribute) {
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return fail<AccessibilityValue>(failure);
  if (target->systemWide) {
    if (attribute == "AXFocusedUIElement") {
      const auto front = applications_.frontmostApplication();
      if (front && !answer(front->pid, *target)) {
        return fail<AccessibilityValue>(AccessibilityStatus::cannotComplete);
      }
    }
    return systemWideValue(attribute);
  }
  if (!answer(target->pid, *target, attribute)) {
    return fail<AccessibilityValue>(AccessibilityStatus::cannotComplete);
  }
  return lookup(*target, attribute);
}

AccessibilityResult<bool> SimAccessibility::isAttributeSettable(const AccessibilityElement& element,
                                                                std::string_view attribute) {
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return fail<bool>(failure);
  if (target->systemWide) {
    return systemWideValue(attribute).ok() ? AccessibilityResult<bool>::success(false)
                                           : fail<bool>(AccessibilityStatus::attributeUnsupported);
  }
  if (!answer(target->pid, *target)) return fail<bool>(AccessibilityStatus::cannotComplete);
  const Node* n = node(target->node);
  if (!n || windowGone(*n)) return fail<bool>(AccessibilityStatus::invalidElement);
  if (n->settable.contains(attribute)) return AccessibilityResult<bool>::success(true);
  if (lookup(*target, attribute).status == AccessibilityStatus::attributeUnsupported) {
    return fail<bool>(AccessibilityStatus::attributeUnsupported);
  }
  return AccessibilityResult<bool>::success(false);
}

AccessibilityStatus SimAccessibility::setAttributeValue(const AccessibilityElement& element,
                                                        std::string_view attribute,
                                                        const AccessibilityValue& value) {
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return failure;
  if (target->systemWide) return AccessibilityStatus::illegalArgument;
  if (!answer(target->pid, *target)) return AccessibilityStatus::cannotComplete;
  Node* n = node(target->node);
  if (!n || windowGone(*n)) return AccessibilityStatus::invalidElement;
  if (!n->settable.contains(attribute)) {
    return lookup(*target, attribute).status == AccessibilityStatus::attributeUnsupported
               ? AccessibilityStatus::attributeUnsupported
               : AccessibilityStatus::illegalArgument;
  }
  // A window element's frame is the window server's: moving it moves the window.
  const SimWindow* window = n->window ? windows_.find(*n->window) : nullptr;
  if (window && attribute == "AXPosition" && value.is<Point>()) {
    const Point p = *value.get<Point>();
    windows_.setBounds(window->id, {p.x, p.y, window->bounds.width, window->bounds.height});
  } else if (window && attribute == "AXSize" && value.is<Size>()) {
    const Size s = *value.get<Size>();
    windows_.setBounds(window->id, {window->bounds.x, window->bounds.y, s.width, s.height});
  } else {
    n->attributes.insert_or_assign(std::string(attribute), value);
    if (auto hidden = n->hidden.find(attribute); hidden != n->hidden.end()) n->hidden.erase(hidden);
  }
  writes_.push_back({target->node, std::string(attribute), value});
  return AccessibilityStatus::success;
}

AccessibilityResult<std::vector<std::string>> SimAccessibility::actionNames(
    const AccessibilityElement& element) {
  using Result = AccessibilityResult<std::vector<std::string>>;
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return Result::failed(failure);
  if (target->systemWide) return Result::success({});
  if (!answer(target->pid, *target)) return Result::failed(AccessibilityStatus::cannotComplete);
  const Node* n = node(target->node);
  if (!n || windowGone(*n)) return Result::failed(AccessibilityStatus::invalidElement);
  std::vector<std::string> names;
  for (const auto& [name, handler] : n->actions) names.push_back(name);
  return Result::success(std::move(names));
}

AccessibilityStatus SimAccessibility::performAction(const AccessibilityElement& element,
                                                    std::string_view action) {
  AccessibilityStatus failure{};
  auto target = resolve(element, failure);
  if (!target) return failure;
  if (target->systemWide) return AccessibilityStatus::actionUnsupported;
  if (!answer(target->pid, *target)) return AccessibilityStatus::cannotComplete;
  const Node* n = node(target->node);
  if (!n || windowGone(*n)) return AccessibilityStatus::invalidElement;
  for (const auto& [name, handler] : n->actions) {
    if (name != action) continue;
    // The handler may change the tree, this node included.
    if (auto run = handler) run();
    return AccessibilityStatus::success;
  }
  return AccessibilityStatus::actionUnsupported;
}

AccessibilityResult<ProcessId> SimAccessibility::processId(const AccessibilityElement& element) {
  const SimElementReference* ref = simReference(element, this);
  if (!ref || ref->node == 0) return fail<ProcessId>(AccessibilityStatus::illegalArgument);
  return AccessibilityResult<ProcessId>::success(ref->pid);
}

AccessibilityStatus SimAccessibility::setMessagingTimeout(const AccessibilityElement& element,
                                                          double seconds) {
  SimElementReference* ref = simReference(element, this);
  if (!ref || !(seconds >= 0)) return AccessibilityStatus::illegalArgument;
  if (ref->node == 0) {
    defaultTimeout_ = seconds > 0 ? seconds : kDefaultMessagingTimeoutSeconds;
  } else {
    ref->timeoutSeconds = seconds;
  }
  return AccessibilityStatus::success;
}

// ---- Building ----

SimNodeId SimAccessibility::applicationNode(ProcessId pid) {
  const SimNodeId id = kApplicationBase + SimNodeId(std::uint32_t(pid));
  if (!nodes_.contains(id)) {
    Node n;
    n.pid = pid;
    n.attributes.emplace("AXRole", AccessibilityValue("AXApplication"));
    nodes_.emplace(id, std::move(n));
  }
  return id;
}

SimNodeId SimAccessibility::addWindow(ProcessId pid, WindowId window) {
  const SimNodeId id = addElement(applicationNode(pid), "AXWindow");
  Node& n = nodes_.at(id);
  n.window = window;
  n.attributes.emplace("AXSubrole", AccessibilityValue("AXStandardWindow"));
  return id;
}

SimNodeId SimAccessibility::addElement(SimNodeId parent, std::string role,
                                       std::optional<Rect> frame) {
  Node* p = node(parent);
  if (!p) return 0;
  const SimNodeId id = nextNode_++;
  Node n;
  n.pid = p->pid;
  n.parent = parent;
  n.attributes.emplace("AXRole", AccessibilityValue(std::move(role)));
  if (frame) {
    n.attributes.emplace("AXPosition", AccessibilityValue(frame->origin()));
    n.attributes.emplace("AXSize", AccessibilityValue(frame->size()));
  }
  p->children.push_back(id);
  nodes_.emplace(id, std::move(n));
  return id;
}

void SimAccessibility::setAttribute(SimNodeId id, std::string attribute, AccessibilityValue value) {
  if (Node* n = node(id)) {
    n->hidden.erase(attribute);
    n->attributes.insert_or_assign(std::move(attribute), std::move(value));
  }
}

void SimAccessibility::setAttributeWithoutValue(SimNodeId id, std::string attribute) {
  if (Node* n = node(id)) {
    n->hidden.erase(attribute);
    n->attributes.insert_or_assign(std::move(attribute), std::nullopt);
  }
}

void SimAccessibility::removeAttribute(SimNodeId id, std::string_view attribute) {
  if (Node* n = node(id)) {
    if (auto it = n->attributes.find(attribute); it != n->attributes.end()) {
      n->attributes.erase(it);
    }
    n->hidden.emplace(attribute);
  }
}

void SimAccessibility::setSettable(SimNodeId id, std::string attribute, bool settable) {
  if (Node* n = node(id)) {
    if (settable) {
      n->settable.insert(std::move(attribute));
    } else {
      n->settable.erase(attribute);
    }
  }
}

void SimAccessibility::addAction(SimNodeId id, std::string action, std::function<void()> handler) {
  if (Node* n = node(id)) n->actions.emplace_back(std::move(action), std::move(handler));
}

void SimAccessibility::setFocusedElement(ProcessId pid, SimNodeId id) {
  apps_[pid].focused = id;
}

void SimAccessibility::removeElement(SimNodeId id) {
  Node* n = node(id);
  if (!n) return;
  if (Node* p = node(n->parent)) std::erase(p->children, id);
  std::vector<SimNodeId> doomed{id};
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    const auto& kids = nodes_.at(doomed[i]).children;
    doomed.insert(doomed.end(), kids.begin(), kids.end());
  }
  for (SimNodeId d : doomed) nodes_.erase(d);
}

void SimAccessibility::removeApplication(ProcessId pid) {
  removeElement(kApplicationBase + SimNodeId(std::uint32_t(pid)));
  apps_.erase(pid);
}

std::vector<SimNodeId> SimAccessibility::children(SimNodeId id) const {
  const Node* n = node(id);
  return n ? n->children : std::vector<SimNodeId>{};
}

std::optional<SimNodeId> SimAccessibility::parent(SimNodeId id) const {
  const Node* n = node(id);
  if (!n || n->parent == 0) return std::nullopt;
  return n->parent;
}

std::optional<SimNodeId> SimAccessibility::windowNode(WindowId window) const {
  for (const auto& [id, n] : nodes_) {
    if (n.window == window) return id;
  }
  return std::nullopt;
}

void SimAccessibility::setResponseDelay(ProcessId pid, double seconds) {
  apps_[pid].delaySeconds = seconds;
}

void SimAccessibility::setHung(ProcessId pid, bool hung) {
  apps_[pid].hung = hung;
}

void SimAccessibility::setAttributeHung(SimNodeId id, std::string attribute) {
  if (Node* n = node(id)) n->hungAttributes.insert(std::move(attribute));
}

AccessibilityElement SimAccessibility::element(SimNodeId id) const {
  const Node* n = node(id);
  ProcessId pid = 0;
  if (n) {
    pid = n->pid;
  } else if (isApplicationNode(id)) {
    pid = ProcessId(std::uint32_t(id - kApplicationBase));
  }
  return handle(pid, id);
}

std::optional<SimNodeId> SimAccessibility::nodeOf(const AccessibilityElement& element) const {
  const SimElementReference* ref = simReference(element, this);
  if (!ref || ref->node == 0) return std::nullopt;
  return ref->node;
}

std::optional<AccessibilityValue> SimAccessibility::storedValue(SimNodeId id,
                                                                std::string_view attribute) const {
  const Node* n = node(id);
  if (!n) return std::nullopt;
  auto it = n->attributes.find(attribute);
  if (it == n->attributes.end()) return std::nullopt;
  return it->second;
}

std::size_t SimAccessibility::queryCount(ProcessId pid) const {
  auto it = apps_.find(pid);
  return it == apps_.end() ? 0 : it->second.queries;
}

// ---- Answering ----

std::optional<SimAccessibility::Target> SimAccessibility::resolve(
    const AccessibilityElement& element, AccessibilityStatus& failure) {
  SimElementReference* ref = simReference(element, this);
  if (!ref) {
    failure = AccessibilityStatus::illegalArgument;
    return std::nullopt;
  }
  if (!permissions_.isAccessibilityTrusted()) {
    failure = AccessibilityStatus::apiDisabled;
    return std::nullopt;
  }
  if (ref->node == 0) return Target{true, 0, 0, ref};
  // A process that is gone cannot answer at all.
  if (!applications_.application(ref->pid)) {
    failure = AccessibilityStatus::cannotComplete;
    return std::nullopt;
  }
  if (isApplicationNode(ref->node)) applicationNode(ref->pid);
  return Target{false, ref->pid, ref->node, ref};
}

bool SimAccessibility::answer(ProcessId pid, const Target& target, std::string_view attribute) {
  AppState& app = apps_[pid];
  ++app.queries;
  const double timeout =
      target.ref->timeoutSeconds > 0 ? target.ref->timeoutSeconds : defaultTimeout_;
  const Node* asked = attribute.empty() ? nullptr : node(target.node);
  const bool attributeHung = asked && asked->hungAttributes.contains(attribute);
  if (app.hung || attributeHung || app.delaySeconds >= timeout) {
    scheduler_.block(timeout);
    return false;
  }
  if (app.delaySeconds > 0) scheduler_.block(app.delaySeconds);
  return true;
}

AccessibilityResult<AccessibilityValue> SimAccessibility::lookup(const Target& target,
                                                                 std::string_view attribute) const {
  const Node* n = node(target.node);
  if (!n || windowGone(*n)) return fail<AccessibilityValue>(AccessibilityStatus::invalidElement);
  if (n->hidden.contains(attribute)) {
    return fail<AccessibilityValue>(AccessibilityStatus::attributeUnsupported);
  }
  if (auto it = n->attributes.find(attribute); it != n->attributes.end()) {
    if (!it->second) return fail<AccessibilityValue>(AccessibilityStatus::noValue);
    return AccessibilityResult<AccessibilityValue>::success(*it->second);
  }
  return computed(target.node, *n, attribute);
}

AccessibilityResult<AccessibilityValue> SimAccessibility::computed(
    SimNodeId id, const Node& n, std::string_view attribute) const {
  using Result = AccessibilityResult<AccessibilityValue>;
  const auto element = [&](SimNodeId other) { return AccessibilityValue(handle(n.pid, other)); };
  const auto elements = [&](const std::vector<SimNodeId>& ids) {
    AccessibilityValue::List list;
    for (SimNodeId other : ids) list.push_back(handle(n.pid, other));
    return AccessibilityValue(std::move(list));
  };

  if (attribute == "AXParent" && n.parent != 0) return Result::success(element(n.parent));
  if (attribute == "AXChildren") return Result::success(elements(n.children));
  if (attribute == "AXWindow" || attribute == "AXTopLevelUIElement") {
    if (auto window = windowAncestor(id)) return Result::success(element(*window));
  }
  if (n.window) {
    const SimWindow* w = windows_.find(*n.window);
    if (attribute == "AXPosition") return Result::success(AccessibilityValue(w->bounds.origin()));
    if (attribute == "AXSize") return Result::success(AccessibilityValue(w->bounds.size()));
    if (attribute == "AXTitle") {
      if (!w->title) return fail<AccessibilityValue>(AccessibilityStatus::noValue);
      return Result::success(AccessibilityValue(*w->title));
    }
  }
  if (isApplicationNode(id)) {
    const auto app = applications_.application(n.pid);
    const auto state = apps_.find(n.pid);
    const SimNodeId focused = state == apps_.end() ? 0 : state->second.focused;
    const bool focusAlive = focused != 0 && node(focused) != nullptr;
    if (attribute == "AXTitle") {
      if (!app || !app->localizedName)
        return fail<AccessibilityValue>(AccessibilityStatus::noValue);
      return Result::success(AccessibilityValue(*app->localizedName));
    }
    if (attribute == "AXFrontmost")
      return Result::success(AccessibilityValue(app && app->isFrontmost));
    std::vector<SimNodeId> windowNodes;
    for (const auto& w : windows_.stack()) {
      if (w.ownerPid != n.pid || !w.isOnScreen) continue;
      if (auto wn = windowNode(w.id); wn && node(*wn)->pid == n.pid) windowNodes.push_back(*wn);
    }
    if (attribute == "AXWindows") return Result::success(elements(windowNodes));
    if (attribute == "AXFocusedUIElement") {
      if (!focusAlive) return fail<AccessibilityValue>(AccessibilityStatus::noValue);
      return Result::success(element(focused));
    }
    if (attribute == "AXFocusedWindow") {
      if (focusAlive) {
        if (auto w = windowAncestor(focused)) return Result::success(element(*w));
      }
      if (windowNodes.empty()) return fail<AccessibilityValue>(AccessibilityStatus::noValue);
      return Result::success(element(windowNodes.front()));
    }
  }
  return fail<AccessibilityValue>(AccessibilityStatus::attributeUnsupported);
}

AccessibilityResult<AccessibilityValue> SimAccessibility::systemWideValue(
    std::string_view attribute) const {
  using Result = AccessibilityResult<AccessibilityValue>;
  if (attribute == "AXRole") return Result::success(AccessibilityValue("AXSystemWide"));
  if (attribute != "AXFocusedApplication" && attribute != "AXFocusedUIElement") {
    return fail<AccessibilityValue>(AccessibilityStatus::attributeUnsupported);
  }
  const auto front = applications_.frontmostApplication();
  if (!front) return fail<AccessibilityValue>(AccessibilityStatus::noValue);
  const SimNodeId appNode = kApplicationBase + SimNodeId(std::uint32_t(front->pid));
  if (attribute == "AXFocusedApplication") {
    return Result::success(AccessibilityValue(handle(front->pid, appNode)));
  }
  const auto state = apps_.find(front->pid);
  if (state == apps_.end() || state->second.focused == 0 || !node(state->second.focused)) {
    return fail<AccessibilityValue>(AccessibilityStatus::noValue);
  }
  return Result::success(AccessibilityValue(handle(front->pid, state->second.focused)));
}

std::optional<Rect> SimAccessibility::frameOf(SimNodeId id) const {
  const Target target{false, 0, id, nullptr};
  const auto position = lookup(target, "AXPosition");
  const auto size = lookup(target, "AXSize");
  if (!position.ok() || !size.ok()) return std::nullopt;
  const Point* p = position.value->get<Point>();
  const Size* s = size.value->get<Size>();
  if (!p || !s) return std::nullopt;
  return Rect{p->x, p->y, s->width, s->height};
}

std::optional<SimNodeId> SimAccessibility::deepestAt(SimNodeId id, Point point) const {
  const Node* n = node(id);
  if (!n) return std::nullopt;
  // Later children are drawn over earlier ones, so they are asked first.
  for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
    const auto frame = frameOf(*it);
    if (frame && frame->contains(point)) return deepestAt(*it, point).value_or(*it);
    // A container without a frame of its own is looked through.
    if (!frame) {
      if (auto inner = deepestAt(*it, point)) return inner;
    }
  }
  return std::nullopt;
}

std::optional<SimNodeId> SimAccessibility::windowAncestor(SimNodeId id) const {
  const Node* n = node(id);
  for (SimNodeId up = n ? n->parent : 0; up != 0;) {
    const Node* p = node(up);
    if (!p) break;
    const auto role = p->attributes.find("AXRole");
    if (role != p->attributes.end() && role->second && role->second->get<std::string>() &&
        *role->second->get<std::string>() == "AXWindow") {
      return up;
    }
    up = p->parent;
  }
  return std::nullopt;
}

bool SimAccessibility::windowGone(const Node& n) const {
  return n.window && windows_.find(*n.window) == nullptr;
}

SimAccessibility::Node* SimAccessibility::node(SimNodeId id) {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

const SimAccessibility::Node* SimAccessibility::node(SimNodeId id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

AccessibilityElement SimAccessibility::handle(ProcessId pid, SimNodeId id) const {
  return AccessibilityElement(std::make_shared<SimElementReference>(id, this, pid, id));
}

}  // namespace moxel::sim
