// What lay under the pointer: the window the window list places there and the interface element
// the accessibility interface finds there. The lookups produce these records, the cursor
// monitor attaches them to the interactions it enriches, and the host asks its own questions
// about the spot under the cursor with them.
#pragma once

#include <optional>
#include <string>

#include "core/geometry.h"
#include "platform/accessibility.h"
#include "platform/running_applications.h"
#include "platform/window_list.h"

namespace moxel {

// One on-screen window as the window list describes it.
struct WindowInfo {
  // 0 when the list gives none.
  WindowId windowId = 0;
  // Empty when the list gives none.
  std::string title;
  std::string ownerName;
  // Empty when the owner has no bundle identifier or is gone.
  std::string bundleId;
  // 0 when the list gives none.
  ProcessId pid = 0;
  // In the global display space.
  Rect bounds;
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// The interface element at a point. The default record means nothing was found; its texts are
// never empty (an empty attribute reads as absent) and are capped by user-perceived characters.
struct AXElementInfo {
  // Null when nothing was found; otherwise its messaging time-out is already set.
  AccessibilityElement element;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> label;
  std::optional<std::string> description;
  // Never read from a secure text field or from anything inside one.
  std::optional<std::string> value;
  bool isEditableText = false;
  friend bool operator==(const AXElementInfo&, const AXElementInfo&) = default;
};

// What lay under the pointer for an enriched event. The element handle is shared with the
// listener, which may query it further.
struct CursorContext {
  // Null when no element was found.
  AccessibilityElement element;
  // The front-most ordinary window under the pointer, the application's own left out when the
  // monitor is so configured.
  std::optional<WindowInfo> window;
};

}  // namespace moxel
