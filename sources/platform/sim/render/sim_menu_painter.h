// The simulated menu bar and its open menus, drawn with cairo: the active application's name,
// this process's status items and the status menu with its submenus. Where the open menus
// stand is worked out the same way for drawing them and for the damage they leave.
#pragma once

#include <cairo.h>

#include <vector>

#include "core/geometry.h"
#include "platform/displays.h"
#include "platform/sim/render/sim_screen_painter.h"

namespace moxel::sim {

struct MenuPanel {
  Rect frame;
  // One per entry.
  std::vector<Rect> rows;
};

// The menu bar's place on the display; empty for a display without one.
Rect menuBarFrame(const DisplayInfo& d);
// The open menu's panels, the status menu first, each submenu beside the row it opened from.
std::vector<MenuPanel> menuPanels(const SimScreenDecor& decor, const DisplayInfo& display);
void paintMenuBar(cairo_t* cr, const SimScreenDecor& decor, const DisplayInfo& display);
void paintMenus(cairo_t* cr, const SimScreenDecor& decor, const DisplayInfo& display);

}  // namespace moxel::sim
