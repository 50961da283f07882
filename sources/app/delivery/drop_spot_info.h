// What lies under a screen point, as far as delivering held cards is concerned: a Finder folder,
// a text input, a terminal drawn inside a web page, or a drawing surface. The hover hint asks
// before offering to paste or save, and the double-click router asks again when a double-click
// was unclear. Classifying waits on other applications, so it runs on the host's background
// accessibility queues, never on the main thread; the value it makes is handed to the main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/delivery/ax_node.h"
#include "app/delivery/paste_target.h"
#include "core/geometry.h"
#include "platform/accessibility.h"
#include "platform/running_applications.h"

namespace moxel {

struct DropSpotInfo {
  // How far classification looks: up from the element, up for the Finder's chrome, and up for
  // a terminal inside a web page.
  static constexpr int kChainLimit = 12;
  static constexpr int kFinderAncestorLimit = 8;
  static constexpr int kWebTerminalReach = 8;
  // The nearby text-input search: levels above the hit, depth below each, nodes in all.
  static constexpr int kNearbyAncestorLevels = 3;
  static constexpr int kNearbySearchDepth = 3;
  static constexpr int kNearbyNodeBudget = 80;

  struct CanvasFacts {
    bool canvas = false;    // the element is a drawing surface
    bool known = false;     // the application or web page is a known canvas application
    bool document = false;  // the web page is a page-drawn document editor
    friend bool operator==(const CanvasFacts&, const CanvasFacts&) = default;
  };

  // Absent when the element's process cannot be read.
  std::optional<ProcessId> pid = {};
  std::optional<std::string> bundleID = {};
  // A place in a Finder window or on the desktop where cards may be saved.
  bool finderDropSpot = false;
  // The text input to paste into; never a null handle.
  std::optional<AccessibilityElement> editable = {};
  bool webTerminal = false;
  bool canvas = false;
  bool knownCanvasApp = false;
  bool document = false;

  // Classifies the point (global display space). Nothing that fails is reported: a spot with no
  // facts is the empty value. `searchNearby` also looks for a text input around the point when
  // none was hit.
  static DropSpotInfo resolve(Accessibility& accessibility, const RunningApplications& applications,
                              Point point, bool searchNearby);

  // The kind of paste the spot takes. Whether the process is a terminal is asked of the running
  // applications now, not taken from `bundleID`.
  PasteTarget::Surface surface(const RunningApplications& applications) const;

  // Whether the chain (the hit first) shows a terminal drawn inside a web page, below the page.
  static bool isWebTerminal(std::span<const std::shared_ptr<AXNode>> chain);
  static CanvasFacts canvasFacts(std::span<const std::shared_ptr<AXNode>> chain,
                                 const std::optional<std::string>& bundleID);

  friend bool operator==(const DropSpotInfo&, const DropSpotInfo&) = default;
};

}  // namespace moxel
