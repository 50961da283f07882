// Classification of a point: the order of the questions decides ties, so that a Finder answer
// excludes all others, a terminal in a web page wins over the text input it is built on, and a
// text input wins over the drawing surface around it.
#include "app/delivery/drop_spot_info.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/delivery/finder_target.h"
#include "app/delivery/terminal_applications.h"
#include "core/canvas_policy.h"
#include "core/editable_resolver.h"
#include "core/finder_drop_policy.h"
#include "cursor-monitor/accessibility_lookups.h"

namespace moxel {

namespace {

constexpr std::string_view kWebArea = "AXWebArea";
// xterm.js, which draws most terminals in web pages, marks its elements with these classes.
constexpr std::string_view kTerminalClassPrefix = "xterm";

bool isWebArea(const std::shared_ptr<AXNode>& node) {
  return node->role() == kWebArea;
}

}  // namespace

DropSpotInfo DropSpotInfo::resolve(Accessibility& accessibility,
                                   const RunningApplications& applications, Point point,
                                   bool searchNearby) {
  const AXElementInfo hit = axElementAtPoint(accessibility, point);
  if (hit.element.isNull()) return {};
  const auto node = AXNode::make(accessibility, hit.element);

  DropSpotInfo spot;
  const auto pid = accessibility.processId(hit.element);
  if (pid.ok() && *pid.value > 0) {
    spot.pid = *pid.value;
    if (const auto application = applications.application(*pid.value)) {
      spot.bundleID = application->bundleIdentifier;
    }
  }

  // In the Finder only a folder's content area counts; a name being edited there is no place to
  // paste. The role alone rules most spots out, so the ancestors are asked only when it passes.
  if (spot.bundleID == FinderTarget::finderBundleID) {
    const std::optional<std::string_view> role = hit.role;
    spot.finderDropSpot =
        FinderDropPolicy::isDropSpot(role, {}) &&
        FinderDropPolicy::isDropSpot(role, node->ancestorRoles(kFinderAncestorLimit));
    return spot;
  }

  const auto chain = node->chain(kChainLimit);
  if (std::any_of(chain.begin(), chain.end(), isWebArea) && isWebTerminal(chain)) {
    spot.editable = hit.element;
    spot.webTerminal = true;
    return spot;
  }

  if (hit.isEditableText && hit.subrole != EditableResolver::secureTextFieldSubrole) {
    spot.editable = hit.element;
    return spot;
  }

  if (searchNearby) {
    const auto found = EditableResolver::editableTarget(point, node, kNearbyAncestorLevels,
                                                        kNearbySearchDepth, kNearbyNodeBudget);
    if (const auto nearby = std::dynamic_pointer_cast<AXNode>(found)) {
      spot.editable = nearby->element();
      return spot;
    }
  }

  const CanvasFacts facts = canvasFacts(chain, spot.bundleID);
  spot.canvas = facts.canvas;
  spot.knownCanvasApp = facts.known;
  spot.document = facts.document;
  return spot;
}

PasteTarget::Surface DropSpotInfo::surface(const RunningApplications& applications) const {
  if (webTerminal) return PasteTarget::Surface::terminal;
  if (PasteTarget::isTerminalApplication(applications, pid)) return PasteTarget::Surface::terminal;
  if (!editable && canvas) {
    return document ? PasteTarget::Surface::document : PasteTarget::Surface::canvas;
  }
  return PasteTarget::Surface::field;
}

bool DropSpotInfo::isWebTerminal(std::span<const std::shared_ptr<AXNode>> chain) {
  const auto reach = std::min<std::size_t>(chain.size(), kWebTerminalReach);
  for (const auto& node : chain.first(reach)) {
    // The terminal must lie inside the page; the page's own surroundings do not count.
    if (isWebArea(node)) return false;
    const auto& classes = node->domClasses();
    if (std::any_of(classes.begin(), classes.end(), [](const std::string& name) {
          return name.starts_with(kTerminalClassPrefix);
        })) {
      return true;
    }
  }
  return false;
}

DropSpotInfo::CanvasFacts DropSpotInfo::canvasFacts(std::span<const std::shared_ptr<AXNode>> chain,
                                                    const std::optional<std::string>& bundleID) {
  if (chain.empty()) return {};
  const auto& hit = chain.front();
  const auto webArea = std::find_if(chain.begin(), chain.end(), isWebArea);
  const bool inPage = webArea != chain.end();

  CanvasPolicy::Spot spot;
  spot.role = hit->role();
  spot.ancestorRoles.reserve(chain.size() - 1);
  for (const auto& ancestor : chain.subspan(1)) {
    spot.ancestorRoles.push_back(ancestor->role().value_or(""));
  }
  spot.frame = hit->frame();
  if (inPage) {
    spot.webAreaFrame = (*webArea)->frame();
    spot.url = (*webArea)->url();
  }
  spot.bundleID = bundleID;

  CanvasFacts facts;
  facts.canvas = CanvasPolicy::isCanvas(spot);
  facts.known = CanvasPolicy::isKnownCanvasApp(bundleID, spot.url);
  facts.document = CanvasPolicy::isPageDrawnDocument(spot.url);
  return facts;
}

}  // namespace moxel
