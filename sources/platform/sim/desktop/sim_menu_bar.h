// What the menu bar along the top of the screen shows of this process: its status items and,
// while the user has it open, the status menu with the submenus opened from it. The shell keeps
// it up to date in the window server, and the screen images draw it, so a snapshot shows the
// menu as the user would see it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"

namespace moxel::sim {

// One row of an open menu, as it was when the menu opened.
struct SimMenuEntry {
  std::string title{};
  bool enabled = true;
  bool separator = false;
  bool checked = false;
  bool hasSubmenu = false;
  // Drawn 16 × 16 before the title (an application's icon); null when the row has none.
  Image image{};
  friend bool operator==(const SimMenuEntry& a, const SimMenuEntry& b) {
    return a.title == b.title && a.enabled == b.enabled && a.separator == b.separator &&
           a.checked == b.checked && a.hasSubmenu == b.hasSubmenu &&
           a.image.sharesPixelsWith(b.image);
  }
};

struct SimOpenMenu {
  // The status menu first, then each submenu opened from the level before it.
  std::vector<std::vector<SimMenuEntry>> levels{};
  // For each level but the last, the row whose submenu is open.
  std::vector<std::size_t> openedAt{};
  friend bool operator==(const SimOpenMenu&, const SimOpenMenu&) = default;
};

struct SimStatusItemPicture {
  // Drawn at `scale` pixels per point into `pointSize`, centred in a slot `length` wide.
  Image image{};
  double scale = 1;
  Size pointSize{};
  double length = 0;
  // Pictures count as the same when they share their pixels: a new glyph is a new image.
  friend bool operator==(const SimStatusItemPicture& a, const SimStatusItemPicture& b) {
    return a.image.sharesPixelsWith(b.image) && a.scale == b.scale && a.pointSize == b.pointSize &&
           a.length == b.length;
  }
};

struct SimMenuBar {
  // Right to left, the first added rightmost, as the system places them.
  std::vector<SimStatusItemPicture> statusItems{};
  // Opened from the status item added last.
  std::optional<SimOpenMenu> openMenu{};
  friend bool operator==(const SimMenuBar&, const SimMenuBar&) = default;
};

}  // namespace moxel::sim
