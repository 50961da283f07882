// Draws a laid-out view tree with cairo and pango: how the simulated desktop turns our
// windows' views into pixels for its screens, captures and snapshots. Drawing is pure in the
// tree and the time: the same tree drawn at the same virtual time gives the same pixels. From
// one frame to the next it keeps what the last frame drew (text layouts, pictures shrunk to the
// size they show at, shadowed subtrees drawn into layers), so an animation that moves, scales
// or fades a card composites its layer instead of drawing and blurring it again.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/sim/desktop/sim_tiled_picture.h"
#include "platform/sim/desktop/sim_window_server.h"
#include "platform/sim/render/sim_fonts.h"
#include "ui/view_layout.h"

typedef struct _cairo cairo_t;

namespace moxel::sim {

class SimViewRenderer {
 public:
  // `fonts` must outlive the renderer. Window pictures, layers and scratch pictures of more
  // than `largeFromPixels` pixels are drawn into memory taken only where something lands and
  // kept in tiles; the pixels are the same whatever the bound.
  explicit SimViewRenderer(const SimFonts& fonts,
                           std::size_t largeFromPixels = SimTiledPicture::kWholeUpTo);
  ~SimViewRenderer();
  SimViewRenderer(const SimViewRenderer&) = delete;
  SimViewRenderer& operator=(const SimViewRenderer&) = delete;

  // The tree as it shows at `nowSeconds` (monotonic), on a transparent picture of the window's
  // size times `scale` pixels (2 on a Retina screen), rounded up.
  Image render(const LaidOutView& tree, Size windowSize, double scale, double nowSeconds);
  // The same picture in tiles, as the window server keeps it; a large one is drawn where
  // something lands only, without a whole picture's memory.
  SimTiledPicture renderTiles(const LaidOutView& tree, Size windowSize, double scale,
                              double nowSeconds);
  // Draws the tree into `cr`, whose user space is the window's points; for compositing a
  // window straight into a screen's framebuffer.
  void draw(cairo_t* cr, const LaidOutView& tree, double nowSeconds);

  // How many layers were drawn so far: a frame that only moves, scales or fades layers adds
  // none; a change of what a layer shows, its size or its look adds one.
  std::size_t layerDraws() const;
  // How many pictures were shrunk to the size they show at so far.
  std::size_t pictureShrinks() const;

  // Readies what this renderer drew for any later frame: a layer is also kept as one picture,
  // which fading, scaling or moving it by part of a pixel composites. For a renderer that
  // prepares content off the main queue, before another adopts what it drew.
  void flattenLayers();
  // Takes over the layers and shrunk pictures `prepared` drew, as if this renderer had drawn
  // them; they are kept until a frame has used them, or until the next adoption. What an
  // earlier adoption brought and no frame drew, and what the last frame did not draw, goes:
  // a window whose content changes while nothing reads its pixels keeps no more than one
  // preparation's worth.
  void adopt(SimViewRenderer&& prepared);
  // Lets go of the layers and shrunk pictures drawn from pictures `tree` does not show, and of
  // those pictures: a card let go takes along what was drawn of it. For a window handed new
  // content, whose frames draw nothing of an older tree again.
  void keepOnlyPicturesOf(const LaidOutView& tree);
  // How many layers and shrunk pictures are kept for later frames.
  std::size_t keptLayers() const;
  std::size_t keptPictures() const;

 private:
  struct Caches;
  std::unique_ptr<Caches> caches_;
};

// The glass with a backdrop the tree shows at `nowSeconds`, in the window's points, for the
// window server to blur what lies behind the window there. A turned glass counts by its upright
// bounds.
std::vector<SimBackdrop> backdropsOf(const LaidOutView& tree, double nowSeconds);

}  // namespace moxel::sim
