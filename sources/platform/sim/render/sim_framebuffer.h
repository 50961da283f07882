// The simulated screens' pixels. Each display's image is composited on demand from a desktop
// background and the window server's windows, back to front, the way the window server would
// show them, so that a capture holds real, checkable pixels: a window's body colour, its title
// bar, its text lines or the picture its application drew. Windows that refuse sharing are
// left out of every image a capture reads and shown only in what the user sees, along with the
// menu bar and the pointer. A composite is kept, and when what it shows changes only the parts
// that changed are drawn again, into the same pixels when nobody else holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/displays.h"
#include "platform/sim/desktop/sim_displays.h"
#include "platform/sim/desktop/sim_input.h"
#include "platform/sim/desktop/sim_window_server.h"
#include "platform/sim/render/sim_screen_painter.h"

namespace moxel::sim {

// What a composite leaves out besides the windows that refuse sharing.
struct SimFramebufferOmissions {
  // Every window these processes own.
  std::vector<ProcessId> applications{};
  std::vector<WindowId> windows{};
  friend bool operator==(const SimFramebufferOmissions&, const SimFramebufferOmissions&) = default;
};

// What a frame drawn by SimFramebuffer::drawDisplayInto is made of. Two draws with equal stamps
// give the same pixels, so a stream can tell a still screen without drawing it again.
struct SimFrameStamp {
  // The composites drawn so far: any change to a composite counts as one.
  std::size_t composites = 0;
  Rect displayBounds;
  int width = 0;
  int height = 0;
  std::optional<Point> pointer;
  double pointerScale = 1;
  std::optional<SimPointerImage> pointerImage;
  friend bool operator==(const SimFrameStamp&, const SimFrameStamp&) = default;
};

class SimFramebuffer {
 public:
  // All must outlive the framebuffer. Without `pointer`, the screen shows no pointer.
  SimFramebuffer(const SimDisplays& displays, const SimWindowServer& windows,
                 const SimInput* pointer = nullptr);

  using Omissions = SimFramebufferOmissions;

  // The display's whole image, bounds times scale in pixels; absent for an unknown display.
  std::optional<Image> displayImage(DisplayId display, const Omissions& omit = {}) const;

  // What the user sees on the display: every on-screen window, those that refuse sharing
  // included, the menu bar with the status items and the open status menu, and the pointer on
  // top of everything. No capture reads this; it is for snapshots of the screen and for checking
  // what is shown. Absent for an unknown display.
  std::optional<Image> screenImage(DisplayId display) const;

  // The part `source` (points from the display's top-left) stretched into `width` x `height`
  // pixels, with the pointer drawn when given. A part that maps onto whole pixels of the
  // display's image at its scale is cut out of it unchanged; any other part is resampled.
  // Absent for an unknown display, an empty source or a size of nothing.
  std::optional<Image> region(DisplayId display, Rect source, int width, int height,
                              const Omissions& omit, std::optional<Point> pointer) const;

  // The display's whole image at `width` x `height` pixels with the pointer drawn when given,
  // into `pixels`, which keep their memory when they have the size already: a stream drawing
  // frame after frame into the same few buffers allocates no pixels. False for an unknown
  // display or a size of nothing.
  bool drawDisplayInto(DisplayId display, int width, int height, const Omissions& omit,
                       std::optional<Point> pointer, std::vector<std::uint32_t>& pixels) const;

  // Brings the display's composite up to date and stamps what drawDisplayInto would draw from
  // it now; absent for an unknown display.
  std::optional<SimFrameStamp> frameStamp(DisplayId display, int width, int height,
                                          const Omissions& omit,
                                          std::optional<Point> pointer) const;

  // One window alone on a transparent background, its bounds at `scale` (pixel sizes rounded
  // to the nearest, at least 1); absent for a window that is gone, off screen or not shared.
  std::optional<Image> windowImage(WindowId window, double scale) const;

  // The part `source` (in the image's pixels, fractions allowed) of `image` stretched into
  // `width` x `height` pixels: cut out unchanged when it lies on whole pixels at its own size,
  // otherwise resampled, the edge pixels standing in past the image's edge. Absent for an empty
  // source or a size of nothing.
  static std::optional<Image> resampled(const Image& image, Rect source, int width, int height);

  // The pixel extent of `points` at `scale` as the screens use it: rounded to the nearest, and
  // at least 1.
  static int pixelExtent(double points, double scale);
  // The body colour a window without its own gets (0xRRGGBB).
  static std::uint32_t defaultFill(WindowId window) {
    return SimScreenPainter::defaultFill(window);
  }

  // Runs before any pixels are drawn, so that the applications can catch up with what they
  // show (a folder window with its folder's files), as a window server asks windows to
  // display before it composites them.
  void setBeforeDrawing(std::function<void()> prepare) { beforeDrawing_ = std::move(prepare); }

  // How many composites were drawn so far, in whole or in part; tests read it to see the cache
  // at work.
  std::size_t compositeCount() const { return compositeCount_; }
  // How many of them drew only the parts that changed.
  std::size_t partialCompositeCount() const { return partialCompositeCount_; }

 private:
  struct CacheEntry {
    Omissions omit;
    SimScene scene;
    Image image;
  };

  std::vector<SimWindow> drawnWindows(const DisplayInfo& display, const Omissions& omit,
                                      bool showsUnshared = false) const;
  SimScreenDecor decor(const DisplayInfo& display) const;
  std::optional<Image> composed(DisplayId display, const Omissions& omit, bool showsUnshared) const;
  void prepare() const {
    if (beforeDrawing_) beforeDrawing_();
  }

  const SimDisplays& displays_;
  const SimWindowServer& windows_;
  const SimInput* pointer_;
  std::function<void()> beforeDrawing_;
  // The latest composites, most recently used last; a handful covers a display with and
  // without a capture's omissions.
  mutable std::vector<CacheEntry> cache_;
  mutable std::size_t compositeCount_ = 0;
  mutable std::size_t partialCompositeCount_ = 0;
};

}  // namespace moxel::sim
