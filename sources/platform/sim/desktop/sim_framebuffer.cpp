// Compositing the simulated screens with cairo. Drawing happens in the global display space in
// points, scaled to the display's pixels, so a window spanning two displays shows its two
// halves on them, and a test can say where a pixel comes from in the same points it placed the
// windows with.
#include "platform/sim/desktop/sim_framebuffer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace moxel::sim {
namespace {

constexpr double kTitleBarHeight = 22;
constexpr double kTextSize = 13;
constexpr double kLineHeight = 18;
constexpr double kTextInset = 10;
constexpr std::uint32_t kTitleBarColour = 0xE6E6E6;
constexpr std::uint32_t kTitleTextColour = 0x333333;
// The desktop picture, top to bottom; it changes only down the screen, so every pixel of one
// row shares its colour.
constexpr std::uint32_t kDesktopTop = 0x2C4A7A;
constexpr std::uint32_t kDesktopBottom = 0x9A6A8E;
constexpr std::size_t kCachedComposites = 4;
// Past this a size is refused rather than allocated (1 GiB of pixels).
constexpr double kMaxPixels = double(1 << 28);

// Distinct, fully saturated enough to tell apart in a capture.
constexpr std::uint32_t kPalette[] = {0xD95F5F, 0x5FA8D9, 0x6CC46C, 0xE3B34C,
                                      0xA070D0, 0x4CC3B9, 0xE07FB0, 0x8C8C8C};

void setColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// Cairo reads a source surface and never writes it, so an image's shared pixels can be drawn
// from without a copy.
cairo_surface_t* sourceSurface(const Image& image) {
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image.width(),
                                             image.height(), image.strideBytes());
}

// A cairo context drawing into pixels this code owns; the image is made once drawing is done.
class Canvas {
 public:
  // Transparent to begin with.
  Canvas(int width, int height)
      : Canvas(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0)) {}
  // Starting from `pixels`, width * height of them.
  Canvas(int width, int height, std::vector<std::uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cr_ = cairo_create(surface_);
  }
  Canvas(int width, int height, const Image& start)
      : Canvas(width, height,
               std::vector<std::uint32_t>(start.pixels(),
                                          start.pixels() + std::size_t(width) * height)) {}
  ~Canvas() { release(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  bool ok() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

  std::optional<Image> finish() {
    const bool good = ok();
    release();
    if (!good) return std::nullopt;
    return Image(width_, height_, std::move(pixels_));
  }

 private:
  void release() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) {
      cairo_surface_finish(surface_);
      cairo_surface_destroy(surface_);
    }
    cr_ = nullptr;
    surface_ = nullptr;
  }

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

bool tooLarge(int width, int height) {
  return double(width) * double(height) > kMaxPixels;
}

double luminance(std::uint32_t rgb) {
  return 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
}

void showText(cairo_t* cr, double x, double baseline, const std::string& text) {
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

// In the global display space, in points.
void drawWindow(cairo_t* cr, const SimWindow& w) {
  const Rect& b = w.bounds;
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  const bool translucent = w.alpha < 1;
  if (translucent) cairo_push_group(cr);

  const Image& content = w.appearance.content;
  if (!content.isNull()) {
    cairo_surface_t* picture = sourceSurface(content);
    cairo_save(cr);
    cairo_translate(cr, b.x, b.y);
    cairo_scale(cr, b.width / content.width(), b.height / content.height());
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
  } else {
    const std::uint32_t fill = w.appearance.fill.value_or(SimFramebuffer::defaultFill(w.id));
    setColour(cr, fill & 0xFFFFFF);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kTextSize);
    double top = b.y;
    if (w.title) {
      cairo_rectangle(cr, b.x, b.y, b.width, kTitleBarHeight);
      setColour(cr, kTitleBarColour);
      cairo_fill(cr);
      setColour(cr, kTitleTextColour);
      showText(cr, b.x + kTextInset, b.y + 15, *w.title);
      top += kTitleBarHeight;
    }
    setColour(cr, luminance(fill) > 140 ? 0x111111 : 0xF5F5F5);
    double baseline = top + kLineHeight;
    for (const auto& line : w.appearance.lines) {
      showText(cr, b.x + kTextInset, baseline, line);
      baseline += kLineHeight;
    }
  }

  if (translucent) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::max(0.0, w.alpha));
  }
  cairo_restore(cr);
}

// The arrow pointer, its tip at `tip`, in the context's points.
void drawPointer(cairo_t* cr, Point tip) {
  static constexpr double kOutline[][2] = {{0, 0},  {0, 17}, {4, 13}, {7, 20},
                                           {9, 19}, {6, 12}, {12, 12}};
  cairo_new_path(cr);
  for (const auto& p : kOutline) cairo_line_to(cr, tip.x + p[0], tip.y + p[1]);
  cairo_close_path(cr);
  setColour(cr, 0x000000);
  cairo_fill_preserve(cr);
  setColour(cr, 0xFFFFFF);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

std::optional<Image> composite(const DisplayInfo& d, const std::vector<SimWindow>& backToFront) {
  const int width = SimFramebuffer::pixelExtent(d.bounds.width, d.scale);
  const int height = SimFramebuffer::pixelExtent(d.bounds.height, d.scale);
  if (d.bounds.isEmpty() || tooLarge(width, height)) return std::nullopt;
  // The desktop picture changes only down the screen, so it is laid row by row rather than
  // through a gradient that would work out every pixel on its own.
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const double t = (y + 0.5) / height;
    const auto channel = [t](int shift) {
      const double top = (kDesktopTop >> shift) & 0xFF, bottom = (kDesktopBottom >> shift) & 0xFF;
      return std::uint32_t(std::lround(top + (bottom - top) * t)) << shift;
    };
    const auto row = pixels.begin() + std::ptrdiff_t(y) * width;
    std::fill(row, row + width, 0xFF000000u | channel(16) | channel(8) | channel(0));
  }
  Canvas canvas(width, height, std::move(pixels));
  cairo_t* cr = canvas.cr();
  cairo_scale(cr, width / d.bounds.width, height / d.bounds.height);
  cairo_translate(cr, -d.bounds.x, -d.bounds.y);

  for (const auto& w : backToFront) drawWindow(cr, w);
  return canvas.finish();
}

// Whether two windows draw the same pixels. Pictures count as the same when they are the same
// object: an application that draws anew hands over a new picture.
bool sameDrawing(const SimWindow& a, const SimWindow& b) {
  const auto& pa = a.appearance;
  const auto& pb = b.appearance;
  return a.id == b.id && a.bounds == b.bounds && a.title == b.title && a.alpha == b.alpha &&
         pa.fill == pb.fill && pa.lines == pb.lines && pa.content.sharesPixelsWith(pb.content) &&
         pa.content.width() == pb.content.width() && pa.content.height() == pb.content.height();
}

bool sameDrawing(const std::vector<SimWindow>& a, const std::vector<SimWindow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const SimWindow& x, const SimWindow& y) { return sameDrawing(x, y); });
}

bool isWhole(double v) {
  return std::abs(v - std::round(v)) < 1e-9;
}

SimFramebuffer::Omissions normalised(SimFramebuffer::Omissions omit) {
  std::sort(omit.applications.begin(), omit.applications.end());
  omit.applications.erase(std::unique(omit.applications.begin(), omit.applications.end()),
                          omit.applications.end());
  std::sort(omit.windows.begin(), omit.windows.end());
  omit.windows.erase(std::unique(omit.windows.begin(), omit.windows.end()), omit.windows.end());
  return omit;
}

bool contains(const std::vector<ProcessId>& list, ProcessId pid) {
  return std::find(list.begin(), list.end(), pid) != list.end();
}
bool contains(const std::vector<WindowId>& list, WindowId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

int SimFramebuffer::pixelExtent(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels >= 1)) return 1;
  return pixels >= 2147483647.0 ? 2147483647 : int(pixels);
}

std::uint32_t SimFramebuffer::defaultFill(WindowId window) {
  return kPalette[window % std::size(kPalette)];
}

std::vector<SimWindow> SimFramebuffer::drawnWindows(const DisplayInfo& display,
                                                    const Omissions& omit,
                                                    bool showsUnshared) const {
  std::vector<SimWindow> drawn;
  windows_.drawPendingContent();
  const auto stack = windows_.stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const SimWindow& w = *it;
    if (!w.isOnScreen || (w.sharingType == WindowSharingType::none && !showsUnshared) ||
        !(w.alpha > 0) || !w.bounds.intersects(display.bounds) ||
        contains(omit.applications, w.ownerPid) || contains(omit.windows, w.id)) {
      continue;
    }
    drawn.push_back(w);
  }
  return drawn;
}

std::optional<Image> SimFramebuffer::displayImage(DisplayId id, const Omissions& omissions) const {
  return composed(id, omissions, false);
}

std::optional<Image> SimFramebuffer::screenImage(DisplayId id) const {
  return composed(id, {}, true);
}

std::optional<Image> SimFramebuffer::composed(DisplayId id, const Omissions& omissions,
                                              bool showsUnshared) const {
  const auto display = displays_.display(id);
  if (!display) return std::nullopt;
  const Omissions omit = normalised(omissions);
  auto drawn = drawnWindows(*display, omit, showsUnshared);

  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->display == *display && it->omit == omit && it->showsUnshared == showsUnshared &&
        sameDrawing(it->drawn, drawn)) {
      Image image = it->image;
      std::rotate(it, it + 1, cache_.end());
      return image;
    }
  }
  auto image = composite(*display, drawn);
  if (!image) return std::nullopt;
  ++compositeCount_;
  if (cache_.size() >= kCachedComposites) cache_.erase(cache_.begin());
  cache_.push_back({*display, omit, showsUnshared, std::move(drawn), *image});
  return image;
}

std::optional<Image> SimFramebuffer::region(DisplayId id, Rect source, int width, int height,
                                            const Omissions& omit,
                                            std::optional<Point> pointer) const {
  const auto display = displays_.display(id);
  if (!display || source.isEmpty() || width <= 0 || height <= 0 || tooLarge(width, height)) {
    return std::nullopt;
  }
  auto full = displayImage(id, omit);
  if (!full) return std::nullopt;
  const Rect& bounds = display->bounds;
  const double pxPerPointX = full->width() / bounds.width;
  const double pxPerPointY = full->height() / bounds.height;

  Image base = *full;
  if (pointer && bounds.contains(*pointer)) {
    Canvas canvas(base.width(), base.height(), base);
    cairo_scale(canvas.cr(), pxPerPointX, pxPerPointY);
    drawPointer(canvas.cr(), {pointer->x - bounds.x, pointer->y - bounds.y});
    auto drawn = canvas.finish();
    if (!drawn) return std::nullopt;
    base = std::move(*drawn);
  }

  return resampled(base,
                   {source.x * pxPerPointX, source.y * pxPerPointY, source.width * pxPerPointX,
                    source.height * pxPerPointY},
                   width, height);
}

std::optional<Image> SimFramebuffer::resampled(const Image& image, Rect source, int width,
                                               int height) {
  if (image.isNull() || source.isEmpty() || width <= 0 || height <= 0 || tooLarge(width, height)) {
    return std::nullopt;
  }
  if (isWhole(source.x) && isWhole(source.y) && std::abs(source.width - width) < 1e-9 &&
      std::abs(source.height - height) < 1e-9) {
    if (auto cut =
            image.cropped({int(std::round(source.x)), int(std::round(source.y)), width, height})) {
      return cut;
    }
  }
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  cairo_scale(cr, width / source.width, height / source.height);
  cairo_translate(cr, -source.x, -source.y);
  cairo_surface_t* picture = sourceSurface(image);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Past the image's edge the nearest edge pixel stands in, not a dark fringe.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_surface_destroy(picture);
  return canvas.finish();
}

std::optional<Image> SimFramebuffer::windowImage(WindowId id, double scale) const {
  windows_.drawPendingContent();
  const SimWindow* w = windows_.find(id);
  if (!w || !w->isOnScreen || w->sharingType == WindowSharingType::none || !(w->alpha > 0) ||
      w->bounds.isEmpty()) {
    return std::nullopt;
  }
  const int width = pixelExtent(w->bounds.width, scale);
  const int height = pixelExtent(w->bounds.height, scale);
  if (tooLarge(width, height)) return std::nullopt;
  Canvas canvas(width, height);
  cairo_scale(canvas.cr(), width / w->bounds.width, height / w->bounds.height);
  cairo_translate(canvas.cr(), -w->bounds.x, -w->bounds.y);
  drawWindow(canvas.cr(), *w);
  return canvas.finish();
}

}  // namespace moxel::sim
