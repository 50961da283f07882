// What lies under a point, for the notes: whether it is empty space where a note may be
// summoned (the desktop, a window's or a page's background, never a text field or a control),
// where a note made there comes from, and a one-line description for the notes log. Main queue,
// synchronous; every query is bounded, the browser scripts by a deadline of their own, so a hung
// application never stalls the main queue or the event taps for long.
#pragma once

#include <optional>
#include <string>

#include "core/geometry.h"
#include "core/notes/note.h"
#include "kit/finder.h"
#include "kit/web_accessibility.h"
#include "platform/accessibility.h"
#include "platform/running_applications.h"
#include "platform/window_list.h"

namespace moxel {

class NoteContext {
 public:
  struct Services {
    Accessibility& accessibility;
    const WindowList& windowList;
    const RunningApplications& applications;
    Finder& finder;
    WebAccessibility& webAccessibility;
  };

  // How long a browser may take to say which page it shows.
  static constexpr double kScriptDeadlineSeconds = 1.0;
  static constexpr int kWebAreaWalkDepth = 60;
  static constexpr std::size_t kTextCap = 500;

  explicit NoteContext(Services services);

  // Points are in the global display space.
  bool isEmptySpot(Point point, bool previous);
  std::string describe(Point point);
  NoteOrigin origin(Point point);

 private:
  NoteOrigin origin(const AccessibilityElement& element,
                    const std::optional<AccessibilityElement>& window,
                    const std::optional<RunningApplication>& application);
  std::optional<std::string> webURL(const AccessibilityElement& element);
  std::optional<std::string> scriptedBrowserURL(const std::string& bundle);
  std::optional<RunningApplication> applicationOf(const AccessibilityElement& element);

  Services services_;
};

}  // namespace moxel
