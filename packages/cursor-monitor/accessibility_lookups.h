// What lies under a point, asked of the accessibility interface and the window list: the
// element at a screen point with its texts and editability, one text attribute of an element,
// the window element an element belongs to, and the front-most ordinary window at a point.
// The cursor monitor enriches its events with them and the host and the notes reuse them.
//
// Every query is bounded (a 0.25 s messaging time-out, capped texts, limited walks through the
// tree) and nothing here reports an error: whatever fails reads as nothing found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/geometry.h"
#include "cursor-monitor/cursor_context.h"
#include "platform/accessibility.h"
#include "platform/running_applications.h"
#include "platform/window_list.h"

namespace moxel {

// How long any accessibility query of these lookups may wait for an application.
inline constexpr double kAXMessagingTimeoutSeconds = 0.25;
// The cap callers pass for texts, and the tighter one for the value under the pointer.
inline constexpr std::size_t kAXTextMaxLength = 500;
inline constexpr std::size_t kAXValueMaxLength = 200;

// The element's "AXParent" when it is an element.
std::optional<AccessibilityElement> axParent(Accessibility& ax,
                                             const AccessibilityElement& element);

// One text attribute, at most `maxLength` user-perceived characters (at least 1). Absent when it
// cannot be read, is not text or is empty.
std::optional<std::string> axStringAttribute(Accessibility& ax, const AccessibilityElement& element,
                                             std::string_view attribute, std::size_t maxLength);

// The element at a point of the global display space with its role, texts and editability; the
// empty record when nothing is found.
AXElementInfo axElementAtPoint(Accessibility& ax, Point point);

// The window element that contains the element.
std::optional<AccessibilityElement> axWindow(Accessibility& ax,
                                             const AccessibilityElement& element);

// The application's focused element described like `axElementAtPoint` does, except that its value
// is never read and its editability is tested without a point.
AXElementInfo axFocusedElementInfo(Accessibility& ax, ProcessId pid);

// Whether the element is, or sits in, or lies under the point next to, an editable text field.
// `role` is accepted for callers that already read it and is not consulted.
bool axIsEditableText(Accessibility& ax, const AccessibilityElement& element,
                      const std::optional<std::string>& role, std::optional<Point> point);

// The front-most ordinary (layer 0) on-screen window containing the point whose owner is not in
// `excludingPIDs`; absent when none qualifies or the window list cannot be read.
std::optional<WindowInfo> windowAtPoint(const WindowList& windowList,
                                        const RunningApplications& applications, Point point,
                                        const std::unordered_set<ProcessId>& excludingPIDs = {});

}  // namespace moxel
