// A part is drawn again by clipping to whole pixels and drawing everything that reaches them,
// back to front, from the desktop picture up: cairo works out each pixel from the shapes alone,
// so the clip changes which pixels are written and never what they hold.
#include "platform/sim/render/sim_screen_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

#include "core/text/utf8.h"
#include "platform/sim/render/sim_cairo_drawing.h"
#include "platform/sim/render/sim_menu_painter.h"
#include "platform/sim/render/sim_raster_filters.h"
#include "platform/sim/render/sim_view_painting.h"

namespace moxel::sim {
namespace {

constexpr double kTextSize = 13;
constexpr double kLineHeight = 18;
constexpr double kTextInset = 10;
constexpr std::uint32_t kTitleBarColour = 0xE6E6E6;
constexpr std::uint32_t kTitleBarEdge = 0xC4C4C4;
constexpr std::uint32_t kTitleTextColour = 0x4D4D4D;
constexpr std::uint32_t kWindowButtons[] = {0xFF5F57, 0xFEBC2E, 0x28C840};
// Every window but the key window shows its buttons without colour.
constexpr std::uint32_t kInactiveWindowButton = 0xD1D1D1;
constexpr std::uint32_t kInactiveWindowButtonEdge = 0xBDBDBD;
constexpr double kWindowButtonRadius = 6;
// The desktop picture, top to bottom; it changes only down the screen, so every pixel of one
// row shares its colour.
constexpr std::uint32_t kDesktopTop = 0x2C4A7A;
constexpr std::uint32_t kDesktopBottom = 0x9A6A8E;
// Distinct, fully saturated enough to tell apart in a capture.
constexpr std::uint32_t kPalette[] = {0xD95F5F, 0x5FA8D9, 0x6CC46C, 0xE3B34C,
                                      0xA070D0, 0x4CC3B9, 0xE07FB0, 0x8C8C8C};

// The arrow pointer's outline at its usual size, in points from its tip.
constexpr double kPointerOutline[][2] = {{0, 0},  {0, 17}, {4, 13}, {7, 20},
                                         {9, 19}, {6, 12}, {12, 12}};
constexpr Size kPointerSize{12, 20};

// How far an antialiased edge or a stroke may reach past the rectangle it belongs to.
constexpr int kEdgePixels = 2;

double luminance(std::uint32_t rgb) {
  return 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
}

// The longest start of `word` (at least one character) that fits `width`.
std::size_t fittingPrefix(cairo_t* cr, const std::string& word, double width) {
  std::size_t fits = 0;
  for (std::size_t at = 0; at < word.size();) {
    std::size_t next = at;
    decodeUtf8(word, next);
    if (fits > 0 && textWidth(cr, word.substr(0, next)) > width) break;
    fits = next;
    at = next;
  }
  return fits;
}

std::string trimmedEnd(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Broken between words to fit `width` in the context's font; see SimScreenPainter::wrappedText.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width, int maxLines) {
  // Each word keeps the spaces after it, so the text is whole again when the lines are joined.
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    end = end == std::string::npos ? text.size() : text.find_first_not_of(' ', end);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> lines;
  std::string line;
  for (std::string word : words) {
    if (!line.empty() && textWidth(cr, line + trimmedEnd(word)) > width) {
      lines.push_back(trimmedEnd(std::move(line)));
      line.clear();
    }
    // A word wider than a whole line is broken where the line ends.
    while (line.empty() && textWidth(cr, trimmedEnd(word)) > width) {
      const std::size_t fits = fittingPrefix(cr, word, width);
      lines.push_back(word.substr(0, fits));
      word.erase(0, fits);
    }
    line += word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(trimmedEnd(std::move(line)));
  if (maxLines > 0 && int(lines.size()) > maxLines) {
    lines.resize(std::size_t(maxLines));
    std::string& last = lines.back();
    static constexpr std::string_view kEllipsis = "\u2026";
    while (!last.empty() && textWidth(cr, last + std::string(kEllipsis)) > width) {
      std::size_t end = 0;
      for (std::size_t at = 0; at < last.size();) {
        end = at;
        decodeUtf8(last, at);
      }
      last.erase(end);
    }
    last = trimmedEnd(std::move(last)) + std::string(kEllipsis);
  }
  return lines;
}

// The symbols of the screenshot tool's toolbar, in lines one point wide.
void paintSymbol(cairo_t* cr, SimWindowMark::Symbol symbol, const Rect& f) {
  using Symbol = SimWindowMark::Symbol;
  cairo_save(cr);
  cairo_set_line_width(cr, 1.5);
  const Rect inner = f.insetBy(0.75, 0.75);
  const bool dashed = symbol == Symbol::selection || symbol == Symbol::recordSelection;
  switch (symbol) {
    case Symbol::close: {
      const double radius = std::min(f.width, f.height) / 2 - 0.75;
      cairo_new_path(cr);
      cairo_arc(cr, f.midX(), f.midY(), radius, 0, 2 * M_PI);
      cairo_stroke(cr);
      const double arm = radius * 0.45;
      cairo_move_to(cr, f.midX() - arm, f.midY() - arm);
      cairo_line_to(cr, f.midX() + arm, f.midY() + arm);
      cairo_move_to(cr, f.midX() + arm, f.midY() - arm);
      cairo_line_to(cr, f.midX() - arm, f.midY() + arm);
      cairo_stroke(cr);
      break;
    }
    case Symbol::screen:
    case Symbol::recordScreen:
    case Symbol::selection:
    case Symbol::recordSelection: {
      if (dashed) {
        const double dashes[] = {3, 2};
        cairo_set_dash(cr, dashes, 2, 0);
      }
      roundedRect(cr, inner, dashed ? 0 : 2);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
      if (symbol == Symbol::recordScreen || symbol == Symbol::recordSelection) {
        cairo_new_path(cr);
        cairo_arc(cr, f.midX(), f.midY(), std::min(f.width, f.height) * 0.22, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      break;
    }
    case Symbol::window:
      roundedRect(cr, inner, 2);
      cairo_stroke(cr);
      cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height * 0.3);
      cairo_fill(cr);
      break;
  }
  cairo_restore(cr);
}

// A sheet of paper with its corner folded and a picture's blue band across it.
void paintFileIcon(cairo_t* cr, const Rect& f) {
  const double fold = f.width * 0.32;
  const Rect page = f.insetBy(f.width * 0.12, 0.5);
  cairo_new_path(cr);
  cairo_move_to(cr, page.x, page.y);
  cairo_line_to(cr, page.maxX() - fold, page.y);
  cairo_line_to(cr, page.maxX(), page.y + fold);
  cairo_line_to(cr, page.maxX(), page.maxY());
  cairo_line_to(cr, page.x, page.maxY());
  cairo_close_path(cr);
  setColour(cr, 0xFFFFFF);
  cairo_fill_preserve(cr);
  setColour(cr, 0x8E8E93);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, page.maxX() - fold, page.y);
  cairo_line_to(cr, page.maxX() - fold, page.y + fold);
  cairo_line_to(cr, page.maxX(), page.y + fold);
  cairo_stroke(cr);
  cairo_rectangle(cr, page.x + 2, page.y + page.height * 0.5, page.width - 4, page.height * 0.28);
  setColour(cr, 0x3C8DDE);
  cairo_fill(cr);
}

// A blue folder with its tab, as the Finder draws one.
void paintFolderIcon(cairo_t* cr, const Rect& f) {
  const Rect body{f.x + 0.5, f.y + f.height * 0.3, f.width - 1, f.height * 0.6};
  cairo_rectangle(cr, body.x, body.y - f.height * 0.12, f.width * 0.42, f.height * 0.14);
  setColour(cr, 0x5AA9E6);
  cairo_fill(cr);
  roundedRect(cr, body, 1.5);
  setColour(cr, 0x76B9ED);
  cairo_fill_preserve(cr);
  setColour(cr, 0x3C8DDE);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void paintMark(cairo_t* cr, const SimWindowMark& mark, Point origin) {
  const Rect frame{origin.x + mark.frame.x, origin.y + mark.frame.y, mark.frame.width,
                   mark.frame.height};
  switch (mark.kind) {
    case SimWindowMark::Kind::text: {
      useFont(cr, kTextSize);
      cairo_font_extents_t font;
      cairo_font_extents(cr, &font);
      setColour(cr, mark.colour);
      const std::vector<std::string> lines = mark.lines > 1
                                                 ? wrap(cr, mark.text, frame.width, mark.lines)
                                                 : std::vector<std::string>{mark.text};
      // One line sits in the middle of the frame; more are set from its top.
      const double lineHeight = lines.size() > 1 ? frame.height / mark.lines : frame.height;
      double top = frame.y;
      for (const std::string& line : lines) {
        const double x = mark.centred ? frame.midX() - textWidth(cr, line) / 2 : frame.x;
        showText(cr, x, top + (lineHeight + font.ascent - font.descent) / 2, line);
        top += lineHeight;
      }
      break;
    }
    case SimWindowMark::Kind::button:
      roundedRect(cr, frame, std::min(6.0, std::min(frame.width, frame.height) / 2));
      setColour(cr, mark.colour);
      cairo_fill(cr);
      break;
    case SimWindowMark::Kind::symbol:
      setColour(cr, mark.colour);
      paintSymbol(cr, mark.symbol, frame);
      break;
    case SimWindowMark::Kind::hole:
      // The window is drawn in a group of its own, so clearing reaches only its own pixels.
      cairo_save(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
      cairo_fill(cr);
      cairo_restore(cr);
      break;
    case SimWindowMark::Kind::picture:
      paintPicture(cr, mark.picture, frame);
      cairo_rectangle(cr, frame.x + 0.5, frame.y + 0.5, frame.width - 1, frame.height - 1);
      setColour(cr, 0x000000, 0.15);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case SimWindowMark::Kind::fileIcon:
      paintFileIcon(cr, frame);
      break;
    case SimWindowMark::Kind::folderIcon:
      paintFolderIcon(cr, frame);
      break;
    case SimWindowMark::Kind::box:
      roundedRect(cr, frame.insetBy(0.5, 0.5), std::min(6.0, frame.height / 2));
      setColour(cr, 0xFFFFFF);
      cairo_fill_preserve(cr);
      setColour(cr, 0xB5B5B5);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
  }
}

void paintTitleBar(cairo_t* cr, const Rect& b, double height, const std::string& title, bool key) {
  cairo_rectangle(cr, b.x, b.y, b.width, height);
  setColour(cr, kTitleBarColour);
  cairo_fill(cr);
  cairo_rectangle(cr, b.x, b.y + height - 1, b.width, 1);
  setColour(cr, kTitleBarEdge);
  cairo_fill(cr);
  for (std::size_t i = 0; i < std::size(kWindowButtons); ++i) {
    cairo_new_path(cr);
    cairo_arc(cr, b.x + 14 + 20 * double(i), b.y + 14, kWindowButtonRadius, 0, 2 * M_PI);
    if (key) {
      setColour(cr, kWindowButtons[i]);
      cairo_fill(cr);
      continue;
    }
    setColour(cr, kInactiveWindowButton);
    cairo_fill_preserve(cr);
    setColour(cr, kInactiveWindowButtonEdge);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
  useFont(cr, kTextSize, true);
  const double width = textWidth(cr, title);
  setColour(cr, kTitleTextColour);
  showText(cr, std::max(b.x + 74, b.midX() - width / 2), b.y + 18.5, title);
}

Rect pointerFrame(Point tip, double scale, const std::optional<SimPointerImage>& image) {
  if (!(scale > 0)) scale = 1;
  if (image) {
    return {tip.x - image->hotSpot.x * scale - 1, tip.y - image->hotSpot.y * scale - 1,
            image->size.width * scale + 2, image->size.height * scale + 2};
  }
  return {tip.x - scale, tip.y - scale, (kPointerSize.width + 2) * scale,
          (kPointerSize.height + 2) * scale};
}

std::uint32_t desktopColour(int row, int height) {
  const double t = (row + 0.5) / height;
  const auto channel = [t](int shift) {
    const double top = (kDesktopTop >> shift) & 0xFF, bottom = (kDesktopBottom >> shift) & 0xFF;
    return std::uint32_t(std::lround(top + (bottom - top) * t)) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Where a window's glass is on the screen, in the global space.
Rect backdropPlace(const SimBackdrop& glass, const Rect& windowBounds) {
  return {windowBounds.x + glass.frame.x, windowBounds.y + glass.frame.y, glass.frame.width,
          glass.frame.height};
}

// What the blur under a window's glass reads: the glass and as far around it as the blur reaches.
Rect backdropReach(const SimBackdrop& glass, const Rect& windowBounds) {
  return grow(backdropPlace(glass, windowBounds), blurReach(glass.blurRadius));
}

// Blurs what is already drawn behind the glass and lays it inside the glass's shape. It reads
// only the pixels the blur reaches, which a partial drawing has drawn again before (see
// damage), so the glass comes out the same in a part as in a whole drawing.
void paintBackdrop(cairo_t* cr, const SimBackdrop& glass, const Rect& windowBounds, double alpha) {
  const Rect place = backdropPlace(glass, windowBounds);
  if (place.isEmpty() || !(glass.blurRadius > 0) || !(alpha > 0)) return;
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const Rect screen{0, 0, double(cairo_image_surface_get_width(target)),
                    double(cairo_image_surface_get_height(target))};
  const Rect device = bound(ctm, backdropReach(glass, windowBounds)).intersection(screen);
  if (device.isEmpty()) return;
  const int x = int(std::floor(device.x)), y = int(std::floor(device.y));
  const int width = int(std::ceil(device.maxX())) - x, height = int(std::ceil(device.maxY())) - y;
  cairo_surface_flush(target);
  cairo_surface_t* behind = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* copy = cairo_create(behind);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, target, -x, -y);
  cairo_paint(copy);
  cairo_destroy(copy);
  cairo_surface_flush(behind);
  const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  // As for shadows, the radius is taken as two deviations of the blur.
  const Blurred blurred = blurDown(behind, std::nullopt, glass.blurRadius * scale / 2);
  cairo_surface_destroy(behind);

  cairo_save(cr);
  cairo_new_path(cr);
  roundedRect(cr, place,
              std::clamp(glass.cornerRadius, 0.0, std::min(place.width, place.height) / 2));
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  cairo_pattern_t* pattern = blurredPattern(blurred, x, y);
  cairo_set_source(cr, pattern);
  cairo_paint_with_alpha(cr, std::min(1.0, alpha));
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

}  // namespace

std::uint32_t SimScreenPainter::defaultFill(WindowId window) {
  return kPalette[window % std::size(kPalette)];
}

void SimScreenPainter::paintWindow(cairo_t* cr, const SimWindow& w, bool key) {
  const Rect& b = w.bounds;
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  const bool holed =
      std::any_of(w.appearance.marks.begin(), w.appearance.marks.end(),
                  [](const SimWindowMark& mark) { return mark.kind == SimWindowMark::Kind::hole; });
  const bool translucent = w.alpha < 1 || holed;
  const SimWindowAppearance& look = w.appearance;
  if (!look.content.isNull()) {
    for (const auto& glass : look.backdrops) paintBackdrop(cr, glass, b, w.alpha);
  }
  if (translucent) cairo_push_group(cr);

  if (!look.content.isNull()) {
    paintPicture(cr, look.content, b);
  } else if (look.transparent) {
    for (const auto& mark : look.marks) paintMark(cr, mark, b.origin());
  } else {
    const std::uint32_t fill = look.fill.value_or(defaultFill(w.id)) & 0xFFFFFF;
    setColour(cr, fill);
    cairo_paint(cr);
    double top = b.y;
    if (w.title) {
      const double chrome = look.chromeHeight.value_or(kTitleBarHeight);
      paintTitleBar(cr, b, chrome, *w.title, key);
      top += chrome;
    }
    useFont(cr, kTextSize);
    setColour(cr, luminance(fill) > 140 ? 0x111111 : 0xF5F5F5);
    // A line longer than the window goes on in the rows below, broken between words.
    double baseline = top + kLineHeight;
    for (const auto& line : look.lines) {
      for (const auto& row : wrap(cr, line, b.width - 2 * kTextInset, 0)) {
        showText(cr, b.x + kTextInset, baseline, row);
        baseline += kLineHeight;
      }
    }
    for (const auto& mark : look.marks) paintMark(cr, mark, b.origin());
  }

  if (translucent) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::max(0.0, w.alpha));
  }
  cairo_restore(cr);
}

void SimScreenPainter::paintPointer(cairo_t* cr, Point tip, double scale,
                                    const std::optional<SimPointerImage>& image) {
  if (!(scale > 0)) scale = 1;
  if (image && !image->image.isNull() && image->size.width > 0 && image->size.height > 0) {
    cairo_save(cr);
    cairo_translate(cr, tip.x - image->hotSpot.x * scale, tip.y - image->hotSpot.y * scale);
    cairo_scale(cr, image->size.width * scale / image->image.width(),
                image->size.height * scale / image->image.height());
    cairo_surface_t* source = sourceSurface(image->image);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_surface_destroy(source);
    cairo_restore(cr);
    return;
  }
  cairo_new_path(cr);
  for (const auto& p : kPointerOutline)
    cairo_line_to(cr, tip.x + p[0] * scale, tip.y + p[1] * scale);
  cairo_close_path(cr);
  setColour(cr, 0x000000);
  cairo_fill_preserve(cr);
  setColour(cr, 0xFFFFFF);
  cairo_set_line_width(cr, scale);
  // Round, so that the outline reaches no further than half its width past the arrow.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

bool SimScreenPainter::paint(std::uint32_t* pixels, int width, int height, const SimScene& scene,
                             PixelRect area) {
  const int x0 = std::clamp(area.x, 0, width), y0 = std::clamp(area.y, 0, height);
  const int x1 = std::clamp(area.x + area.width, 0, width);
  const int y1 = std::clamp(area.y + area.height, 0, height);
  if (x1 <= x0 || y1 <= y0) return true;
  // The desktop picture changes only down the screen, so it is laid row by row rather than
  // through a gradient that would work out every pixel on its own.
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = pixels + std::size_t(y) * width;
    std::fill(row + x0, row + x1, desktopColour(y, height));
  }

  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  const Rect& b = scene.display.bounds;
  const double perPointX = width / b.width, perPointY = height / b.height;
  cairo_scale(cr, perPointX, perPointY);
  cairo_translate(cr, -b.x, -b.y);
  // What reaches the area, in points, with a pixel to spare.
  const Rect reach{b.x + (x0 - 1) / perPointX, b.y + (y0 - 1) / perPointY,
                   (x1 - x0 + 2) / perPointX, (y1 - y0 + 2) / perPointY};

  bool menuBarDrawn = false, menusDrawn = false;
  const auto decorateBelow = [&](int layer) {
    if (!scene.decor) return;
    if (!menuBarDrawn && layer > window_layer::statusBar) {
      paintMenuBar(cr, *scene.decor, scene.display);
      menuBarDrawn = true;
    }
    if (!menusDrawn && layer > window_layer::popUpMenu) {
      paintMenus(cr, *scene.decor, scene.display);
      menusDrawn = true;
    }
  };
  for (const SimWindow& w : scene.windows) {
    decorateBelow(w.layer);
    if (w.bounds.intersects(reach)) paintWindow(cr, w, scene.keyWindow == w.id);
  }
  decorateBelow(std::numeric_limits<int>::max());
  if (scene.decor && scene.decor->pointer) {
    paintPointer(cr, *scene.decor->pointer, scene.decor->pointerScale, scene.decor->pointerImage);
  }

  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return ok;
}

bool SimScreenPainter::sameDrawing(const SimWindow& a, const SimWindow& b) {
  const auto& pa = a.appearance;
  const auto& pb = b.appearance;
  return a.id == b.id && a.layer == b.layer && a.bounds == b.bounds && a.title == b.title &&
         a.alpha == b.alpha && pa.fill == pb.fill && pa.lines == pb.lines && pa.marks == pb.marks &&
         pa.chromeHeight == pb.chromeHeight && pa.transparent == pb.transparent &&
         pa.backdrops == pb.backdrops && pa.content.sharesPixelsWith(pb.content) &&
         pa.content.width() == pb.content.width() && pa.content.height() == pb.content.height();
}

std::vector<Rect> SimScreenPainter::damage(const SimScene& before, const SimScene& after) {
  if (!(before.display == after.display) || before.decor.has_value() != after.decor.has_value()) {
    return {after.display.bounds};
  }
  std::vector<Rect> out;
  const auto add = [&out, &after](const Rect& r) {
    const Rect shown = r.intersection(after.display.bounds);
    if (!shown.isEmpty()) out.push_back(shown);
  };

  std::map<WindowId, std::size_t> beforeAt;
  for (std::size_t i = 0; i < before.windows.size(); ++i) beforeAt[before.windows[i].id] = i;
  std::map<WindowId, std::size_t> afterAt;
  for (std::size_t i = 0; i < after.windows.size(); ++i) afterAt[after.windows[i].id] = i;
  for (const SimWindow& w : before.windows) {
    if (!afterAt.count(w.id)) add(w.bounds);
  }
  std::vector<const SimWindow*> kept;  // in the new order
  for (const SimWindow& w : after.windows) {
    const auto found = beforeAt.find(w.id);
    if (found == beforeAt.end()) {
      add(w.bounds);
      continue;
    }
    const SimWindow& old = before.windows[found->second];
    if (!sameDrawing(old, w)) {
      add(old.bounds);
      if (!(old.bounds == w.bounds)) add(w.bounds);
    }
    kept.push_back(&w);
  }
  // Two windows that changed places in the stack swap what shows where they overlap.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      if (beforeAt[kept[i]->id] > beforeAt[kept[j]->id]) {
        add(kept[i]->bounds.intersection(kept[j]->bounds));
      }
    }
  }

  // The key window's buttons lose their colour, and the next one's gain it.
  if (before.keyWindow != after.keyWindow) {
    for (const SimScene* scene : {&before, &after}) {
      for (const SimWindow& w : scene->windows) {
        if (scene->keyWindow == w.id) add(w.bounds);
      }
    }
  }

  if (before.decor && after.decor) {
    const SimScreenDecor& a = *before.decor;
    const SimScreenDecor& b = *after.decor;
    if (a.activeApplication != b.activeApplication || !(a.menuBar == b.menuBar) ||
        a.dark != b.dark) {
      add(menuBarFrame(after.display));
    }
    if (!(a.menuBar == b.menuBar)) {
      for (const auto& panel : menuPanels(a, before.display)) add(panel.frame);
      for (const auto& panel : menuPanels(b, after.display)) add(panel.frame);
    }
    if (a.pointer != b.pointer || a.pointerScale != b.pointerScale ||
        a.pointerImage != b.pointerImage) {
      if (a.pointer) add(pointerFrame(*a.pointer, a.pointerScale, a.pointerImage));
      if (b.pointer) add(pointerFrame(*b.pointer, b.pointerScale, b.pointerImage));
    }
  }

  // Glass shows a blur of what lies behind it: a change anywhere its blur reads draws the
  // glass again, and with it all that the blur reads, so a part drawn again blurs the same
  // pixels a whole drawing does.
  std::vector<Rect> reaches;
  for (const SimWindow& w : after.windows) {
    if (w.appearance.content.isNull()) continue;
    for (const auto& glass : w.appearance.backdrops) {
      if (glass.blurRadius > 0) reaches.push_back(backdropReach(glass, w.bounds));
    }
  }
  for (bool grew = !out.empty(); grew;) {
    grew = false;
    for (auto reach = reaches.begin(); reach != reaches.end();) {
      const bool touched =
          std::any_of(out.begin(), out.end(), [&](const Rect& r) { return r.intersects(*reach); });
      if (!touched) {
        ++reach;
        continue;
      }
      const std::size_t count = out.size();
      add(*reach);
      grew = grew || out.size() > count;
      reach = reaches.erase(reach);
    }
  }
  return out;
}

std::vector<std::string> SimScreenPainter::wrappedText(const std::string& text, double width,
                                                       int maxLines) {
  const TextMeasure measure;
  useFont(measure.cr(), kTextSize);
  return wrap(measure.cr(), text, width, maxLines);
}

PixelRect SimScreenPainter::pixelsOf(const Rect& points, const DisplayInfo& display, int width,
                                     int height) {
  const Rect& b = display.bounds;
  const double perPointX = width / b.width, perPointY = height / b.height;
  const int x0 = std::max(0, int(std::floor((points.x - b.x) * perPointX)) - kEdgePixels);
  const int y0 = std::max(0, int(std::floor((points.y - b.y) * perPointY)) - kEdgePixels);
  const int x1 = std::min(width, int(std::ceil((points.maxX() - b.x) * perPointX)) + kEdgePixels);
  const int y1 = std::min(height, int(std::ceil((points.maxY() - b.y) * perPointY)) + kEdgePixels);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace moxel::sim
