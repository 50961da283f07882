#include "platform/sim/render/sim_menu_painter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sim/render/sim_cairo_drawing.h"

namespace moxel::sim {
namespace {

// The menu bar and its menus, in points.
constexpr double kMenuFontSize = 13;
constexpr double kMenuRowHeight = 22;
constexpr double kMenuSeparatorHeight = 11;
constexpr double kMenuPadding = 5;
constexpr double kMenuTextLeft = 24;   // room for a check mark
constexpr double kMenuImageSide = 16;  // a row's icon, before its title
constexpr double kMenuImageGap = 5;
constexpr double kMenuTextRight = 32;  // room for a submenu's arrow
constexpr double kMenuMinWidth = 160;
constexpr double kStatusItemsRight = 12;
constexpr double kStatusItemSpacing = 8;
constexpr std::uint32_t kMenuColour = 0xF4F4F4;
constexpr std::uint32_t kMenuEdge = 0xBEBEBE;
constexpr std::uint32_t kMenuText = 0x1D1D1F;
constexpr std::uint32_t kMenuDisabledText = 0xA3A3A3;
constexpr std::uint32_t kMenuHighlight = 0x2F6FE4;
constexpr std::uint32_t kDarkMenuBar = 0x1E1E1E;

void paintCheckMark(cairo_t* cr, const Rect& row, std::uint32_t colour) {
  cairo_new_path(cr);
  cairo_move_to(cr, row.x + 8, row.midY());
  cairo_line_to(cr, row.x + 11.5, row.midY() + 3.5);
  cairo_line_to(cr, row.x + 17, row.midY() - 4);
  cairo_set_line_width(cr, 1.8);
  setColour(cr, colour);
  cairo_stroke(cr);
}

void paintSubmenuArrow(cairo_t* cr, const Rect& row, std::uint32_t colour) {
  cairo_new_path(cr);
  cairo_move_to(cr, row.maxX() - 18, row.midY() - 4.5);
  cairo_line_to(cr, row.maxX() - 12, row.midY());
  cairo_line_to(cr, row.maxX() - 18, row.midY() + 4.5);
  cairo_close_path(cr);
  setColour(cr, colour);
  cairo_fill(cr);
}

// The picture stretched to `frame`, smoothly, as the menu sizes an icon to 16 points.
void paintMenuImage(cairo_t* cr, const Image& image, const Rect& frame) {
  cairo_surface_t* source = sourceSurface(image);
  cairo_save(cr);
  cairo_translate(cr, frame.x, frame.y);
  cairo_scale(cr, frame.width / image.width(), frame.height / image.height());
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(source);
}

}  // namespace

Rect menuBarFrame(const DisplayInfo& d) {
  const double height = d.visibleBounds.y - d.bounds.y;
  if (!(height > 0) || d.visibleBounds.isEmpty()) return {};
  return {d.bounds.x, d.bounds.y, d.bounds.width, height};
}

// Right to left, as the items are listed.
std::vector<Rect> statusSlots(const SimMenuBar& bar, const Rect& frame) {
  std::vector<Rect> slots;
  double right = frame.maxX() - kStatusItemsRight;
  for (const auto& item : bar.statusItems) {
    slots.push_back({right - item.length, frame.y, item.length, frame.height});
    right -= item.length + kStatusItemSpacing;
  }
  return slots;
}

std::vector<MenuPanel> menuPanels(const SimScreenDecor& decor, const DisplayInfo& display) {
  const SimMenuBar& bar = decor.menuBar;
  const Rect barFrame = menuBarFrame(display);
  if (!bar.openMenu || bar.statusItems.empty() || barFrame.isEmpty()) return {};
  const Rect anchor = statusSlots(bar, barFrame).back();
  const TextMeasure measure;
  useFont(measure.cr(), kMenuFontSize);
  const Rect& screen = display.bounds;
  std::vector<MenuPanel> panels;
  const auto& levels = bar.openMenu->levels;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    double width = kMenuMinWidth;
    double height = 2 * kMenuPadding;
    for (const auto& entry : levels[level]) {
      if (!entry.separator) {
        const double image = entry.image.isNull() ? 0 : kMenuImageSide + kMenuImageGap;
        width = std::max(
            width, kMenuTextLeft + image + textWidth(measure.cr(), entry.title) + kMenuTextRight);
      }
      height += entry.separator ? kMenuSeparatorHeight : kMenuRowHeight;
    }
    width = std::ceil(width);
    Point at{anchor.x, barFrame.maxY() + 1};
    if (level == 0) {
      at.x = std::min(at.x, screen.maxX() - width - 4);
    } else {
      const MenuPanel& parent = panels.back();
      const auto& openedAt = bar.openMenu->openedAt;
      if (level - 1 >= openedAt.size() || openedAt[level - 1] >= parent.rows.size()) break;
      at = {parent.frame.maxX() - 2, parent.rows[openedAt[level - 1]].y - kMenuPadding};
      if (at.x + width > screen.maxX()) at.x = parent.frame.x - width + 2;
    }
    MenuPanel panel{{at.x, at.y, width, height}, {}};
    double rowTop = at.y + kMenuPadding;
    for (const auto& entry : levels[level]) {
      const double rowHeight = entry.separator ? kMenuSeparatorHeight : kMenuRowHeight;
      panel.rows.push_back({at.x, rowTop, width, rowHeight});
      rowTop += rowHeight;
    }
    panels.push_back(std::move(panel));
  }
  return panels;
}

void paintMenuBar(cairo_t* cr, const SimScreenDecor& decor, const DisplayInfo& display) {
  const Rect frame = menuBarFrame(display);
  if (frame.isEmpty()) return;
  cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
  setColour(cr, decor.dark ? kDarkMenuBar : 0xF6F6F6, 0.82);
  cairo_fill(cr);
  cairo_rectangle(cr, frame.x, frame.maxY() - 1, frame.width, 1);
  setColour(cr, 0x000000, decor.dark ? 0.5 : 0.12);
  cairo_fill(cr);
  const double baseline = frame.y + frame.height / 2 + 4.5;
  useFont(cr, kMenuFontSize, true);
  setColour(cr, decor.dark ? 0xFFFFFF : kMenuText);
  showText(cr, frame.x + 18, baseline, decor.activeApplication);

  const auto slots = statusSlots(decor.menuBar, frame);
  if (decor.menuBar.openMenu && !slots.empty()) {
    roundedRect(cr, slots.back().insetBy(-3, 2), 4);
    setColour(cr, decor.dark ? 0xFFFFFF : 0x000000, decor.dark ? 0.2 : 0.14);
    cairo_fill(cr);
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const SimStatusItemPicture& item = decor.menuBar.statusItems[i];
    const Rect& slot = slots[i];
    const Rect at{slot.midX() - item.pointSize.width / 2, slot.midY() - item.pointSize.height / 2,
                  item.pointSize.width, item.pointSize.height};
    if (!decor.dark) {
      paintPicture(cr, item.image, at);
      continue;
    }
    // The system tints a status item's template picture to suit the dark bar: only its shape
    // is kept, in white.
    cairo_push_group(cr);
    paintPicture(cr, item.image, at);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    setColour(cr, 0xFFFFFF);
    cairo_mask(cr, shape);
    cairo_pattern_destroy(shape);
  }
}

void paintMenus(cairo_t* cr, const SimScreenDecor& decor, const DisplayInfo& display) {
  const auto panels = menuPanels(decor, display);
  const SimOpenMenu* menu = decor.menuBar.openMenu ? &*decor.menuBar.openMenu : nullptr;
  for (std::size_t level = 0; level < panels.size(); ++level) {
    const MenuPanel& panel = panels[level];
    roundedRect(cr, panel.frame.insetBy(0.5, 0.5), 6);
    setColour(cr, kMenuColour);
    cairo_fill_preserve(cr);
    setColour(cr, kMenuEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const auto& entries = menu->levels[level];
    useFont(cr, kMenuFontSize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const SimMenuEntry& entry = entries[i];
      const Rect& row = panel.rows[i];
      if (entry.separator) {
        cairo_rectangle(cr, row.x + 10, std::floor(row.midY()), row.width - 20, 1);
        setColour(cr, 0xD4D4D4);
        cairo_fill(cr);
        continue;
      }
      const bool opened = level < menu->openedAt.size() && menu->openedAt[level] == i;
      if (opened) {
        roundedRect(cr, row.insetBy(5, 1), 4);
        setColour(cr, kMenuHighlight);
        cairo_fill(cr);
      }
      const std::uint32_t ink = opened ? 0xFFFFFF : entry.enabled ? kMenuText : kMenuDisabledText;
      if (entry.checked) paintCheckMark(cr, row, ink);
      if (entry.hasSubmenu) paintSubmenuArrow(cr, row, ink);
      double textLeft = row.x + kMenuTextLeft;
      if (!entry.image.isNull()) {
        paintMenuImage(cr, entry.image,
                       {textLeft, row.midY() - kMenuImageSide / 2, kMenuImageSide, kMenuImageSide});
        textLeft += kMenuImageSide + kMenuImageGap;
      }
      setColour(cr, ink);
      showText(cr, textLeft, row.y + 15.5, entry.title);
    }
  }
}

}  // namespace moxel::sim
