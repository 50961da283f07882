// The simulated accessibility interface: one element tree per application, whose window
// elements stand for windows of the window server rather than copies of them. Applications
// answer with a cost in virtual time: a slow one keeps the asking queue busy for its delay, a
// hung one for the whole messaging time-out before the query gives up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/accessibility.h"
#include "platform/permission_authority.h"
#include "platform/scheduler.h"
#include "platform/window_list.h"

namespace moxel::sim {

class SimRunningApplications;
class SimWindowServer;

using SimNodeId = std::uint64_t;

class SimAccessibility final : public Accessibility {
 public:
  // The platform's own default when nobody set one.
  static constexpr double kDefaultMessagingTimeoutSeconds = 6;

  SimAccessibility(Scheduler& scheduler, const PermissionAuthority& permissions,
                   const SimRunningApplications& applications, SimWindowServer& windows);

  AccessibilityElement systemWideElement() override;
  AccessibilityElement applicationElement(ProcessId pid) override;
  AccessibilityResult<AccessibilityElement> elementAtPosition(const AccessibilityElement& root,
                                                              float x, float y) override;
  AccessibilityResult<std::vector<std::string>> attributeNames(
      const AccessibilityElement& element) override;
  AccessibilityResult<AccessibilityValue> attributeValue(const AccessibilityElement& element,
                                                         std::string_view attribute) override;
  AccessibilityResult<bool> isAttributeSettable(const AccessibilityElement& element,
                                                std::string_view attribute) override;
  AccessibilityStatus setAttributeValue(const AccessibilityElement& element,
                                        std::string_view attribute,
                                        const AccessibilityValue& value) override;
  AccessibilityResult<std::vector<std::string>> actionNames(
      const AccessibilityElement& element) override;
  AccessibilityStatus performAction(const AccessibilityElement& element,
                                    std::string_view action) override;
  AccessibilityResult<ProcessId> processId(const AccessibilityElement& element) override;
  AccessibilityStatus setMessagingTimeout(const AccessibilityElement& element,
                                          double seconds) override;

  // Building trees. Every element but an application's own has a parent; the application
  // element (role "AXApplication") exists for every running application.

  SimNodeId applicationNode(ProcessId pid);
  // A window element (role "AXWindow", subrole "AXStandardWindow") under the application
  // element, standing for that window of the window server: its position, size and title are
  // the server's, and it is gone when the server's window is.
  SimNodeId addWindow(ProcessId pid, WindowId window);
  // An element with that role under `parent`; a frame gives it "AXPosition" and "AXSize"
  // (global display space) and makes it findable by hit-testing.
  SimNodeId addElement(SimNodeId parent, std::string role, std::optional<Rect> frame = {});
  void setAttribute(SimNodeId node, std::string attribute, AccessibilityValue value);
  // Supported, but holding no value at the moment.
  void setAttributeWithoutValue(SimNodeId node, std::string attribute);
  // Takes the attribute away, also one the simulation would otherwise supply ("AXParent",
  // "AXWindow", "AXChildren", ...).
  void removeAttribute(SimNodeId node, std::string_view attribute);
  // A settable attribute may be written even when the element does not list it yet.
  void setSettable(SimNodeId node, std::string attribute, bool settable = true);
  void addAction(SimNodeId node, std::string action, std::function<void()> handler = {});
  void setFocusedElement(ProcessId pid, SimNodeId node);
  // Takes the element and everything below it down; handles on them become invalid.
  void removeElement(SimNodeId node);
  void removeApplication(ProcessId pid);
  std::vector<SimNodeId> children(SimNodeId node) const;
  std::optional<SimNodeId> parent(SimNodeId node) const;
  // The window element standing for that window, if its application made one.
  std::optional<SimNodeId> windowNode(WindowId window) const;

  // Behaviour of an application: every query costs `seconds` of the asking queue's time; a
  // delay at or past the query's time-out makes it cost the time-out and fail.
  void setResponseDelay(ProcessId pid, double seconds);
  // Every query waits the whole time-out and fails.
  void setHung(ProcessId pid, bool hung);
  // Reading this one attribute of the element waits the whole time-out and fails, while the
  // element answers every other question: an application stuck computing one value.
  void setAttributeHung(SimNodeId node, std::string attribute);

  // Looking in from a test.
  AccessibilityElement element(SimNodeId node) const;
  std::optional<SimNodeId> nodeOf(const AccessibilityElement& element) const;
  std::optional<AccessibilityValue> storedValue(SimNodeId node, std::string_view attribute) const;
  struct Write {
    SimNodeId node = 0;
    std::string attribute;
    AccessibilityValue value;
  };
  const std::vector<Write>& writes() const { return writes_; }
  // How many messages reached the application (queries that were answered or timed out).
  std::size_t queryCount(ProcessId pid) const;

 private:
  struct Node {
    ProcessId pid = 0;
    SimNodeId parent = 0;
    std::vector<SimNodeId> children;
    std::map<std::string, std::optional<AccessibilityValue>, std::less<>> attributes;
    std::set<std::string, std::less<>> hidden;
    std::set<std::string, std::less<>> settable;
    std::vector<std::pair<std::string, std::function<void()>>> actions;
    std::optional<WindowId> window;
    std::set<std::string, std::less<>> hungAttributes;
  };
  struct AppState {
    SimNodeId focused = 0;
    double delaySeconds = 0;
    bool hung = false;
    std::size_t queries = 0;
  };
  struct Target;

  // Resolves a handle for a query: trust, the application's life and the element's.
  std::optional<Target> resolve(const AccessibilityElement& element, AccessibilityStatus& failure);
  // Plays the application's answer time; false when the query timed out.
  bool answer(ProcessId pid, const Target& target, std::string_view attribute = {});
  AccessibilityResult<AccessibilityValue> lookup(const Target& target,
                                                 std::string_view attribute) const;
  AccessibilityResult<AccessibilityValue> computed(SimNodeId id, const Node& node,
                                                   std::string_view attribute) const;
  AccessibilityResult<AccessibilityValue> systemWideValue(std::string_view attribute) const;
  std::optional<Rect> frameOf(SimNodeId id) const;
  std::optional<SimNodeId> deepestAt(SimNodeId id, Point point) const;
  std::optional<SimNodeId> windowAncestor(SimNodeId id) const;
  bool windowGone(const Node& node) const;
  Node* node(SimNodeId id);
  const Node* node(SimNodeId id) const;
  AccessibilityElement handle(ProcessId pid, SimNodeId id) const;

  Scheduler& scheduler_;
  const PermissionAuthority& permissions_;
  const SimRunningApplications& applications_;
  SimWindowServer& windows_;
  std::unordered_map<SimNodeId, Node> nodes_;
  std::unordered_map<ProcessId, AppState> apps_;
  SimNodeId nextNode_ = 1000;
  double defaultTimeout_ = kDefaultMessagingTimeoutSeconds;
  std::vector<Write> writes_;
};

}  // namespace moxel::sim
