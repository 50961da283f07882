// Composites are kept per display and per set of omissions. When the scene changes, the
// places it changed in are worked out and drawn again over the kept pixels; when the pixels are
// still shared with an image handed out earlier, that image keeps its copy and the composite
// draws on a copy of its own.
#include "platform/sim/render/sim_framebuffer.h"

#include <cairo.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include "platform/sim/render/sim_cairo_drawing.h"

namespace moxel::sim {
namespace {

// Each composite is a display's worth of pixels (20 MB for a 2880 x 1800 screen), kept so that
// the next change is drawn over it in part. One is kept: what is read over and over at one time
// is a capture stream's frames, while the screen's snapshots come seconds apart; a snapshot
// taken during a recording is drawn whole over the capture's composite, which the next frame
// draws whole again, instead of a second display's worth staying resident beside the
// recording's frames for the rest of the run.
constexpr std::size_t kCachedComposites = 1;
// Past this a size is refused rather than allocated (1 GiB of pixels).
constexpr double kMaxFramebufferPixels = double(1 << 28);

// Past this share of the screen, a change is drawn as a whole composite.
constexpr double kWholeShare = 0.6;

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
  return double(width) * double(height) > kMaxFramebufferPixels;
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

// A display's frame is tens of megabytes, made and dropped many times a second (composites,
// captures, snapshots, movie frames). By default the C library hands blocks that large back to
// the system when they are freed and has the next one faulted in page by page, which costs more
// than drawing the frame. Kept in the process, a freed frame's memory is reused as it is.
void keepFramesInProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The most the C library allows on 64-bit systems; a 2880 x 1800 frame is 21 MB.
    constexpr int kLargestPooledBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestPooledBlock);
    mallopt(M_TRIM_THRESHOLD, 4 * kLargestPooledBlock);
    // The movie's and the writer's workers would each keep a heap of their own, and a frame
    // freed in one is not reused by another: two heaps serve them all.
    mallopt(M_ARENA_MAX, 2);
  });
}

}  // namespace

SimFramebuffer::SimFramebuffer(const SimDisplays& displays, const SimWindowServer& windows,
                               const SimInput* pointer)
    : displays_(displays), windows_(windows), pointer_(pointer) {
  keepFramesInProcess();
}

int SimFramebuffer::pixelExtent(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels >= 1)) return 1;
  return pixels >= 2147483647.0 ? 2147483647 : int(pixels);
}

std::vector<SimWindow> SimFramebuffer::drawnWindows(const DisplayInfo& display,
                                                    const Omissions& omit,
                                                    bool showsUnshared) const {
  std::vector<SimWindow> drawn;
  const auto stack = windows_.stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const SimWindow& w = *it;
    if (!w.isOnScreen || (w.sharingType == WindowSharingType::none && !showsUnshared) ||
        !(w.alpha > 0) || !w.bounds.intersects(display.bounds) ||
        contains(omit.applications, w.ownerPid) || contains(omit.windows, w.id)) {
      continue;
    }
    // Only what this composite shows is drawn; a left-out window's picture waits for a reader
    // that shows it.
    windows_.drawPendingContent(w.id);
    drawn.push_back(*windows_.find(w.id));
  }
  return drawn;
}

std::optional<Image> SimFramebuffer::displayImage(DisplayId id, const Omissions& omissions) const {
  return composed(id, omissions, false);
}

std::optional<Image> SimFramebuffer::screenImage(DisplayId id) const {
  return composed(id, {}, true);
}

SimScreenDecor SimFramebuffer::decor(const DisplayInfo& display) const {
  SimScreenDecor decor;
  decor.activeApplication = windows_.activeApplicationName();
  decor.menuBar = windows_.menuBar();
  if (pointer_ && display.bounds.contains(pointer_->location())) {
    decor.pointer = pointer_->location();
  }
  decor.pointerScale = windows_.pointerScale();
  decor.pointerImage =
      windows_.shownPointerImage(pointer_ ? std::optional(pointer_->location()) : std::nullopt);
  decor.dark = windows_.systemAppearance() == Appearance::dark;
  return decor;
}

std::optional<Image> SimFramebuffer::composed(DisplayId id, const Omissions& omissions,
                                              bool showsUnshared) const {
  prepare();
  const auto display = displays_.display(id);
  if (!display) return std::nullopt;
  const int width = pixelExtent(display->bounds.width, display->scale);
  const int height = pixelExtent(display->bounds.height, display->scale);
  if (display->bounds.isEmpty() || tooLarge(width, height)) return std::nullopt;
  Omissions omit = normalised(omissions);
  SimScene scene{*display, drawnWindows(*display, omit, showsUnshared),
                 showsUnshared ? std::optional<SimScreenDecor>(decor(*display)) : std::nullopt,
                 windows_.keyWindow()};

  const auto found = std::find_if(cache_.begin(), cache_.end(), [&](const CacheEntry& entry) {
    return entry.scene.display.id == id && entry.omit == omit &&
           entry.scene.decor.has_value() == showsUnshared && entry.image.width() == width &&
           entry.image.height() == height;
  });
  std::vector<PixelRect> areas;
  std::vector<std::uint32_t> pixels;
  if (found != cache_.end()) {
    std::rotate(found, found + 1, cache_.end());
    CacheEntry& entry = cache_.back();
    double damaged = 0;
    for (const Rect& place : SimScreenPainter::damage(entry.scene, scene)) {
      const PixelRect area = SimScreenPainter::pixelsOf(place, *display, width, height);
      if (area.width <= 0) continue;
      areas.push_back(area);
      damaged += double(area.width) * area.height;
    }
    if (areas.empty()) {
      entry.scene = std::move(scene);
      return entry.image;
    }
    if (damaged > kWholeShare * width * height) areas = {{0, 0, width, height}};
    pixels = std::move(entry.image).takePixels();
    cache_.pop_back();
  } else {
    areas = {{0, 0, width, height}};
    if (cache_.size() >= kCachedComposites) {
      // A whole composite is painted over every pixel, so the oldest one's pixels, when no image
      // handed out holds them any more, are drawn over as they are: a display's worth of memory
      // is neither cleared nor faulted in again.
      if (cache_.front().image.holdsPixelsAlone())
        pixels = std::move(cache_.front().image).takePixels();
      cache_.erase(cache_.begin());
    }
    pixels.resize(std::size_t(width) * height);
  }
  const bool partial =
      areas.size() > 1 || areas.front().width != width || areas.front().height != height;
  for (const PixelRect& area : areas) {
    if (!SimScreenPainter::paint(pixels.data(), width, height, scene, area)) return std::nullopt;
  }
  ++compositeCount_;
  if (partial) ++partialCompositeCount_;
  Image image(width, height, std::move(pixels));
  cache_.push_back({std::move(omit), std::move(scene), image});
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
    SimScreenPainter::paintPointer(canvas.cr(), {pointer->x - bounds.x, pointer->y - bounds.y},
                                   windows_.pointerScale(), windows_.shownPointerImage(pointer));
    auto drawn = canvas.finish();
    if (!drawn) return std::nullopt;
    base = std::move(*drawn);
  }

  return resampled(base,
                   {source.x * pxPerPointX, source.y * pxPerPointY, source.width * pxPerPointX,
                    source.height * pxPerPointY},
                   width, height);
}

bool SimFramebuffer::drawDisplayInto(DisplayId id, int width, int height, const Omissions& omit,
                                     std::optional<Point> pointer,
                                     std::vector<std::uint32_t>& pixels) const {
  const auto display = displays_.display(id);
  if (!display || width <= 0 || height <= 0 || tooLarge(width, height)) return false;
  const Rect& bounds = display->bounds;
  const std::size_t count = std::size_t(width) * height;
  {
    // Held only while copied, so the composite is its pixels' last holder again afterwards
    // and the next change is drawn into them in place.
    const auto full = displayImage(id, omit);
    if (!full) return false;
    if (full->width() != width || full->height() != height) {
      const auto image =
          region(id, {0, 0, bounds.width, bounds.height}, width, height, omit, pointer);
      if (!image) return false;
      pixels.assign(image->pixels(), image->pixels() + count);
      return true;
    }
    pixels.assign(full->pixels(), full->pixels() + count);
  }
  if (!pointer || !bounds.contains(*pointer)) return true;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, width / bounds.width, height / bounds.height);
  SimScreenPainter::paintPointer(cr, {pointer->x - bounds.x, pointer->y - bounds.y},
                                 windows_.pointerScale(), windows_.shownPointerImage(pointer));
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return ok;
}

std::optional<SimFrameStamp> SimFramebuffer::frameStamp(DisplayId id, int width, int height,
                                                        const Omissions& omit,
                                                        std::optional<Point> pointer) const {
  const auto display = displays_.display(id);
  if (!display || !displayImage(id, omit)) return std::nullopt;
  return SimFrameStamp{.composites = compositeCount_,
                       .displayBounds = display->bounds,
                       .width = width,
                       .height = height,
                       .pointer = pointer,
                       .pointerScale = windows_.pointerScale(),
                       .pointerImage = windows_.shownPointerImage(pointer)};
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
  prepare();
  windows_.drawPendingContent(id);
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
  SimScreenPainter::paintWindow(canvas.cr(), *w, windows_.keyWindow() == id);
  return canvas.finish();
}

}  // namespace moxel::sim
