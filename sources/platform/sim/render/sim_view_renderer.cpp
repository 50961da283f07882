// Drawing laid-out views with cairo, the way a layer compositor does. Most nodes draw straight
// into the target. A shadowed subtree (a card with its glass, rim and shadow, a hint line) is
// the expensive part: it is drawn once into a layer, blurred there, and kept while its
// signature stays the same, so a frame that only moves, scales or fades it composites the
// kept pixels. Blur needs the pixels it applies to, so its subtree is drawn into a
// pixel-aligned scratch picture first, blurred there and composited back.
#include "platform/sim/render/sim_view_renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/sim/render/clear_pixels.h"
#include "platform/sim/render/sim_cairo_drawing.h"
#include "platform/sim/render/sim_layer_signature.h"
#include "platform/sim/render/sim_raster_filters.h"
#include "platform/sim/render/sim_view_painting.h"

namespace moxel::sim {
namespace {

struct LayoutKey {
  std::string text;
  TextStyle style;
  double width = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
  std::size_t operator()(const LayoutKey& key) const {
    std::size_t seed = std::hash<std::string>()(key.text);
    seed ^= std::hash<double>()(key.style.font.size) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    seed ^= std::hash<double>()(key.width) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    return seed;
  }
};

struct PictureKey {
  const std::uint32_t* pixels = nullptr;
  int width = 0;  // the size it is shrunk to
  int height = 0;
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

struct PictureKeyHash {
  std::size_t operator()(const PictureKey& key) const {
    std::size_t seed = std::hash<const void*>()(key.pixels);
    seed ^= std::hash<int>()(key.width) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    seed ^= std::hash<int>()(key.height) + 0x9e3779b97f4a7c15ULL + (seed << 6);
    return seed;
  }
};

bool isLarge(int width, int height, std::size_t largeFrom) {
  return std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)) > largeFrom;
}

// A cairo picture of `width` x `height`, clear, whose memory `memory` holds when it is large.
Surface clearSurface(int width, int height, std::size_t largeFrom,
                     std::unique_ptr<ClearPixels>& memory) {
  if (!isLarge(width, height, largeFrom)) {
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  }
  memory = std::make_unique<ClearPixels>(width, height);
  return Surface(memory->makeSurface());
}

// A subtree drawn into a scratch picture whose pixels line up with the target's device pixels.
struct Raster {
  Surface owned;
  int x = 0;
  int y = 0;
  cairo_surface_t* surface() const { return owned.get(); }
};

// A shadowed subtree in two pictures of one size, in device pixels: the shadow layers painted
// in order on clear pixels (for a shadow drawn without its content, the finished shadow), and
// the content, absent without it. A large pair is kept in tiles instead of surfaces.
struct ShadowPieces {
  Surface shadow;
  Surface content;
  SimTiledPicture shadowTiles;
  SimTiledPicture contentTiles;
  int x = 0;  // where their top-left pixel goes
  int y = 0;

  bool tiled() const { return !shadowTiles.isNull(); }
  int width() const {
    return tiled() ? shadowTiles.width() : cairo_image_surface_get_width(shadow.get());
  }
  int height() const {
    return tiled() ? shadowTiles.height() : cairo_image_surface_get_height(shadow.get());
  }
};

void paintPiece(cairo_t* cr, cairo_surface_t* piece, int x, int y) {
  cairo_set_source_surface(cr, piece, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
}

// Paints the pieces with their top-left pixel at device (x, y) of a target whose matrix is the
// identity or a whole-pixel translation. Tile by tile, each pixel comes out as from the whole.
void paintPieces(cairo_t* cr, const ShadowPieces& pieces, int x, int y) {
  if (pieces.tiled()) {
    for (const SimTiledPicture* piece : {&pieces.shadowTiles, &pieces.contentTiles}) {
      for (const auto& tile : piece->tiles()) {
        cairo_surface_t* source = sourceSurface(tile.image);
        paintPiece(cr, source, x + tile.x, y + tile.y);
        cairo_surface_destroy(source);
      }
    }
    return;
  }
  for (cairo_surface_t* piece : {pieces.shadow.get(), pieces.content.get()}) {
    if (piece) paintPiece(cr, piece, x, y);
  }
}

}  // namespace

struct SimViewRenderer::Caches {
  struct CachedLayout {
    PangoLayout* layout = nullptr;
    bool used = true;
  };
  struct CachedPicture {
    Image original;  // held so its pixels, which the key names, stay the same pixels
    Image shrunk;
    std::optional<PictureKey> step;  // the smaller picture it was shrunk through
    bool used = true;
    int idleFrames = 0;    // as a layer's
    bool awaited = false;  // as a layer's
  };
  // A shadowed subtree drawn once, with its shadow, at the target's scale and at the sub-pixel
  // offset its signature names.
  struct CachedLayer {
    // Placed from the whole device pixel at the subtree's corner.
    ShadowPieces pieces;
    // The content over its shadow as one picture, made when the layer is first faded, scaled
    // or moved by part of a pixel.
    Surface flattened;
    std::vector<Image> pictures;     // held so the pixels the signature names stay those pixels
    std::vector<PictureKey> shrunk;  // the shrunk pictures it drew, kept for a redraw
    bool used = true;
    int idleFrames = 0;  // frames in a row that did not draw it
    // Prepared ahead and not yet drawn by a frame: kept whatever the frames between draw.
    bool awaited = false;
  };

  Caches(const SimFonts& sharedFonts, std::size_t largeFromPixels)
      : largeFrom(largeFromPixels),
        fonts(sharedFonts),
        context(sharedFonts.makeContext()),
        generation(sharedFonts.generation()) {}
  ~Caches() {
    clearLayouts();
    g_object_unref(context);
  }

  void clearLayouts() {
    for (auto& [key, cached] : layouts) g_object_unref(cached.layout);
    layouts.clear();
  }

  // The text layouts and shrunk pictures a window drew last time are kept for its next frame;
  // others are let go.
  void sweep() {
    std::erase_if(layouts, [](auto& entry) {
      if (entry.second.used) return false;
      g_object_unref(entry.second.layout);
      return true;
    });
    for (auto& [key, cached] : layouts) cached.used = false;
    // A kept layer keeps the shrunk pictures it was drawn from: a card whose size or tilt
    // changes is drawn again from them instead of from its full-size capture.
    // A layer the frames leave out is kept for half a second more: a card fading out under a
    // spring swings past nothing for a while and shows again, and would otherwise be drawn
    // anew.
    const auto sweepIdle = [](auto& entries) {
      for (auto it = entries.begin(); it != entries.end();) {
        auto& entry = it->second;
        entry.idleFrames = entry.used ? 0 : entry.idleFrames + 1;
        if (entry.idleFrames > kKeptIdleFrames && !entry.awaited) {
          it = entries.erase(it);
        } else {
          ++it;
        }
      }
    };
    sweepIdle(layers);
    for (auto& [key, layer] : layers) {
      for (const auto& picture : layer.shrunk) touchPicture(picture);
      layer.used = false;
    }
    sweepIdle(pictures);
    for (auto& [key, cached] : pictures) cached.used = false;
  }
  static constexpr int kKeptIdleFrames = 60;

  // The content over its shadow as one picture; a lone shadow in a surface is one already.
  static void flatten(CachedLayer& layer) {
    const ShadowPieces& pieces = layer.pieces;
    if (layer.flattened || (!pieces.content && !pieces.tiled())) return;
    const int width = pieces.width();
    const int height = pieces.height();
    layer.flattened.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* flat = cairo_create(layer.flattened.get());
    paintPieces(flat, pieces, 0, 0);
    cairo_destroy(flat);
    cairo_surface_flush(layer.flattened.get());
  }

  const Image& shrunkPicture(const Image& image, int width, int height);
  // Marks a shrunk picture, and the step it was shrunk through, as drawn this frame; false when
  // it is not kept.
  bool touchPicture(const PictureKey& key);

  PangoLayout* layoutFor(const View::Text& text, double width) {
    if (fonts.generation() != generation) {
      clearLayouts();
      pango_context_changed(context);
      generation = fonts.generation();
    }
    LayoutKey key{text.string, text.style, width};
    if (auto found = layouts.find(key); found != layouts.end()) {
      found->second.used = true;
      return found->second.layout;
    }
    PangoLayout* layout = pango_layout_new(context);
    // One pango unit of slack, so a line exactly as wide as layout measured it is not broken;
    // with letter spacing, also the spacing the last letter carries into the line's break.
    const double tracking = std::isfinite(text.style.tracking) ? text.style.tracking : 0;
    fonts.configureLayout(layout, text.string, text.style,
                          width + 1.0 / PANGO_SCALE + std::max(0.0, tracking));
    layouts.emplace(std::move(key), CachedLayout{layout, true});
    return layout;
  }

  void drawNode(cairo_t* cr, const LaidOutView& node, double t);
  void drawChildren(cairo_t* cr, const LaidOutView& node, double t) {
    for (const auto& child : node.children) drawNode(cr, child, t);
  }
  void drawText(cairo_t* cr, const View::Text& text, const Rect& frame);
  void drawPicture(cairo_t* cr, const View::Picture& picture, const Rect& frame);
  void drawOpacity(cairo_t* cr, const LaidOutView& node, double opacity, double t);
  void drawShadow(cairo_t* cr, const LaidOutView& node, const View::ShadowEffect& shadow, double t);
  void drawBlur(cairo_t* cr, const LaidOutView& node, double radius, double t);
  void drawLayer(cairo_t* cr, const LaidOutView& node, const View::ShadowEffect& shadow, double t);
  bool endsInLayer(const LaidOutView& node, double t) const;
  std::optional<Raster> rasterize(const cairo_matrix_t& ctm, const Rect& clip,
                                  const LaidOutView& node, const Rect& userBounds, double t);
  std::optional<ShadowPieces> shadowPieces(const cairo_matrix_t& ctm, const Rect& clip,
                                           const LaidOutView& node,
                                           const View::ShadowEffect& shadow, double t);
  CachedLayer* layerFor(const LaidOutView& node, const View::ShadowEffect& shadow, double t,
                        double cornerX, double cornerY);

  // Pictures of more pixels than this are drawn where something lands only, and kept in tiles.
  std::size_t largeFrom;
  // Whether the window's last picture left most of itself clear, as an outline or a few strokes
  // over a display do.
  bool lastPictureSparse = true;
  const SimFonts& fonts;
  PangoContext* context;
  std::uint64_t generation;
  std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layouts;
  // Device pixels per point of the target at rest, before any effect's transform.
  double deviceScale = 1;
  std::unordered_map<PictureKey, CachedPicture, PictureKeyHash> pictures;
  std::unordered_map<std::string, CachedLayer> layers;
  std::size_t layerDraws = 0;
  std::size_t pictureShrinks = 0;
  // While a layer is drawn, the subtree inside it draws straight into it, and the shrunk
  // pictures it uses are noted here.
  std::vector<PictureKey>* drawingLayer = nullptr;
  // The opacity a layer is composited with: the product of the opacity effects above it, when
  // nothing else stands between them and the layer.
  double layerAlpha = 1;
  std::string signature;  // reused from layer to layer
};

bool SimViewRenderer::Caches::touchPicture(const PictureKey& key) {
  const auto found = pictures.find(key);
  if (found == pictures.end()) return false;
  found->second.used = true;
  found->second.awaited = false;
  if (found->second.step) {
    if (auto step = pictures.find(*found->second.step); step != pictures.end()) {
      step->second.used = true;
      step->second.awaited = false;
    }
  }
  return true;
}

// A full-size capture shown as a small card would be resampled for every frame; instead the
// picture is shrunk once to the size it shows at and kept while it is drawn. Shrinking goes
// through the largest power-of-two reduction that is still at least that size, which every
// near size shares, so a card that changes its size only shrinks that smaller step again. The
// result depends only on the picture and the size, never on what was drawn before.
const Image& SimViewRenderer::Caches::shrunkPicture(const Image& image, int width, int height) {
  const PictureKey key{image.pixels(), width, height};
  if (drawingLayer) drawingLayer->push_back(key);
  if (touchPicture(key)) return pictures.find(key)->second.shrunk;
  int factor = 1;
  while (image.width() / (2 * factor) >= width && image.height() / (2 * factor) >= height) {
    factor *= 2;
  }
  ++pictureShrinks;
  CachedPicture cached{image, Image(), std::nullopt, true};
  const int stepWidth = image.width() / factor, stepHeight = image.height() / factor;
  if (factor > 1 && (stepWidth != width || stepHeight != height)) {
    cached.step = PictureKey{image.pixels(), stepWidth, stepHeight};
    cached.shrunk = shrink(shrunkPicture(image, stepWidth, stepHeight), width, height);
  } else {
    cached.shrunk = shrink(image, width, height);
  }
  return pictures.emplace(key, std::move(cached)).first->second.shrunk;
}

void SimViewRenderer::Caches::drawNode(cairo_t* cr, const LaidOutView& node, double t) {
  const View& view = *node.view;
  if (const auto* text = view.as<View::Text>()) return drawText(cr, *text, node.frame);
  if (const auto* picture = view.as<View::Picture>()) {
    return drawPicture(cr, *picture, node.frame);
  }
  if (const auto* shape = view.as<View::ShapeView>()) return fillShape(cr, *shape, node.frame);
  if (const auto* path = view.as<View::PathView>()) return drawPath(cr, *path, node.frame);
  if (view.as<View::Background>() && node.children.size() == 2) {
    drawNode(cr, node.children[1], t);
    return drawNode(cr, node.children[0], t);
  }
  if (const auto* opacity = view.as<View::OpacityEffect>()) {
    return drawOpacity(cr, node, std::clamp(opacity->opacity.valueAt(t), 0.0, 1.0), t);
  }
  if (const auto* shadow = view.as<View::ShadowEffect>()) {
    if (drawingLayer) return drawShadow(cr, node, *shadow, t);
    return drawLayer(cr, node, *shadow, t);
  }
  if (const auto* blur = view.as<View::BlurEffect>()) {
    return drawBlur(cr, node, blur->radius.valueAt(t), t);
  }
  if (view.as<View::ClipEffect>() || view.as<View::ScrollView>()) {
    const auto* clip = view.as<View::ClipEffect>();
    cairo_save(cr);
    cairo_new_path(cr);
    shapePath(cr, clip ? clip->shape : Shape::rectangle(), node.frame, 0);
    cairo_clip(cr);
    drawChildren(cr, node, t);
    cairo_restore(cr);
    return;
  }
  if (const auto m = effectMatrix(node, t)) {
    // A view scaled to nothing draws nothing (and cairo refuses a singular matrix).
    if (std::abs(m->xx * m->yy - m->xy * m->yx) < 1e-9) return;
    cairo_save(cr);
    cairo_transform(cr, &*m);
    drawChildren(cr, node, t);
    cairo_restore(cr);
    return;
  }
  drawChildren(cr, node, t);
}

void SimViewRenderer::Caches::drawText(cairo_t* cr, const View::Text& text, const Rect& frame) {
  if (text.string.empty() || !(text.style.color.alpha > 0)) return;
  PangoLayout* layout = layoutFor(text, frame.width);
  cairo_save(cr);
  setColor(cr, text.style.color);
  const double lean = text.style.font.obliqueness;
  if (lean == 0) {
    cairo_move_to(cr, frame.x, frame.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    return;
  }
  // A slant leans each line about its own baseline, so every line stays where it was laid out
  // and only the glyphs above and below the baseline move.
  PangoLayoutIter* line = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical{};
    pango_layout_iter_get_line_extents(line, nullptr, &logical);
    const double baseline = double(pango_layout_iter_get_baseline(line)) / PANGO_SCALE;
    cairo_save(cr);
    cairo_translate(cr, frame.x + double(logical.x) / PANGO_SCALE, frame.y + baseline);
    cairo_matrix_t slant;
    cairo_matrix_init(&slant, 1, 0, -lean, 1, 0, 0);
    cairo_transform(cr, &slant);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(line));
    cairo_restore(cr);
  } while (pango_layout_iter_next_line(line));
  pango_layout_iter_free(line);
  cairo_restore(cr);
}

void SimViewRenderer::Caches::drawPicture(cairo_t* cr, const View::Picture& picture,
                                          const Rect& frame) {
  if (picture.image.isNull() || frame.isEmpty()) return;
  // The size the picture shows at once its animations rest; an effect that scales it for a
  // while scales this smaller picture.
  const int width = std::max(1, int(std::ceil(frame.width * deviceScale - 1e-6)));
  const int height = std::max(1, int(std::ceil(frame.height * deviceScale - 1e-6)));
  const bool shrinks = width < picture.image.width() && height < picture.image.height();
  const Image& image = shrinks ? shrunkPicture(picture.image, width, height) : picture.image;
  // Cairo only reads a source surface, so wrapping the shared pixels needs no copy.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels())),
      CAIRO_FORMAT_ARGB32, image.width(), image.height(), image.strideBytes());
  cairo_save(cr);
  cairo_translate(cr, frame.x, frame.y);
  cairo_scale(cr, frame.width / image.width(), frame.height / image.height());
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  // Edge pixels repeat outward instead of fading into transparency when scaled.
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

void SimViewRenderer::Caches::drawOpacity(cairo_t* cr, const LaidOutView& node, double opacity,
                                          double t) {
  if (opacity <= 0) return;
  if (opacity >= 1) return drawChildren(cr, node, t);
  if (endsInLayer(node, t)) {
    // Fading one layer is compositing it with less opacity; no group is needed.
    const double outer = layerAlpha;
    layerAlpha *= opacity;
    drawChildren(cr, node, t);
    layerAlpha = outer;
    return;
  }
  // The group is only as large as what the subtree can reach.
  cairo_save(cr);
  const Rect bounds = grow(drawnBounds(node, t), 1);
  cairo_rectangle(cr, bounds.x, bounds.y, bounds.width, bounds.height);
  cairo_clip(cr);
  cairo_push_group(cr);
  drawChildren(cr, node, t);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

// Where the target lets `cr` draw, in device pixels.
Rect deviceClip(cairo_t* cr) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  return bound(ctm, {cx0, cy0, cx1 - cx0, cy1 - cy0});
}

std::optional<Raster> SimViewRenderer::Caches::rasterize(const cairo_matrix_t& ctm,
                                                         const Rect& clip, const LaidOutView& node,
                                                         const Rect& userBounds, double t) {
  const Rect device = bound(ctm, userBounds).intersection(clip);
  if (device.isEmpty()) return std::nullopt;
  Raster raster;
  raster.x = int(std::floor(device.x));
  raster.y = int(std::floor(device.y));
  const int width = int(std::ceil(device.maxX())) - raster.x;
  const int height = int(std::ceil(device.maxY())) - raster.y;
  // Always a picture of cairo's own, which knows it starts clear and draws its first strokes
  // onto it as such: pixels that only read as clear would draw a shade apart.
  raster.owned.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* scratch = cairo_create(raster.surface());
  cairo_translate(scratch, -raster.x, -raster.y);
  cairo_transform(scratch, &ctm);
  drawChildren(scratch, node, t);
  cairo_destroy(scratch);
  cairo_surface_flush(raster.surface());
  return raster;
}

// The shadow and the content are kept apart so that, composited one after the other, they
// give the very pixels of drawing the shadow and then the content onto the target.
std::optional<ShadowPieces> SimViewRenderer::Caches::shadowPieces(const cairo_matrix_t& ctm,
                                                                  const Rect& clip,
                                                                  const LaidOutView& node,
                                                                  const View::ShadowEffect& shadow,
                                                                  double t) {
  const Rect reach = bound(ctm, grow(drawnBounds(node, t), 1));
  const Rect box = reach.intersection(clip);
  if (box.isEmpty()) return std::nullopt;
  auto raster = rasterize(ctm, clip, node, grow(childrenBounds(node, t), 1), t);
  if (!raster) return std::nullopt;
  ShadowPieces pieces;
  pieces.x = int(std::floor(box.x));
  pieces.y = int(std::floor(box.y));
  const int width = int(std::ceil(box.maxX())) - pieces.x;
  const int height = int(std::ceil(box.maxY())) - pieces.y;
  const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  // Each piece is drawn in device pixels, clipped to what the shadow can reach. A large one is
  // drawn into pixels that take memory only where it shows, then kept in tiles.
  std::unique_ptr<ClearPixels> memory;
  const auto begin = [&](Surface& surface) {
    surface = clearSurface(width, height, largeFrom, memory);
    cairo_t* cr = cairo_create(surface.get());
    cairo_translate(cr, -pieces.x, -pieces.y);
    cairo_rectangle(cr, reach.x, reach.y, reach.width, reach.height);
    cairo_clip(cr);
    return cr;
  };

  cairo_t* cr = begin(pieces.shadow);
  for (const auto& layer : shadow.layers) {
    if (!(layer.color.alpha > 0)) continue;
    // A shadow's radius is taken as two deviations of its blur.
    const Blurred blurred = blurDown(raster->surface(), layer.color, layer.radius * scale / 2);
    double dx = layer.x, dy = layer.y;
    cairo_matrix_transform_distance(&ctm, &dx, &dy);
    cairo_pattern_t* pattern = blurredPattern(blurred, raster->x + dx, raster->y + dy);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
  }
  if (!shadow.drawsContent) {
    // Nothing of the shadow shows where the content itself would be.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_surface(cr, raster->surface(), raster->x, raster->y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(pieces.shadow.get());
  const auto keep = [&](Surface& surface, SimTiledPicture& tiles) {
    if (!memory) return;
    tiles = memory->tiles();
    surface.reset();
    memory.reset();
  };
  keep(pieces.shadow, pieces.shadowTiles);
  if (shadow.drawsContent) {
    cr = begin(pieces.content);
    cairo_set_source_surface(cr, raster->surface(), raster->x, raster->y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(pieces.content.get());
    keep(pieces.content, pieces.contentTiles);
  }
  return pieces;
}

void SimViewRenderer::Caches::drawShadow(cairo_t* cr, const LaidOutView& node,
                                         const View::ShadowEffect& shadow, double t) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const auto pieces = shadowPieces(ctm, deviceClip(cr), node, shadow, t);
  if (!pieces) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  paintPieces(cr, *pieces, pieces->x, pieces->y);
  cairo_restore(cr);
}

void SimViewRenderer::Caches::drawBlur(cairo_t* cr, const LaidOutView& node, double radius,
                                       double t) {
  if (!(radius > 0)) return drawChildren(cr, node, t);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  auto raster = rasterize(ctm, deviceClip(cr), node, grow(childrenBounds(node, t), 1), t);
  if (!raster) return;
  const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  // Premultiplied channels blur independently and stay premultiplied.
  const Blurred blurred = blurDown(raster->surface(), std::nullopt, radius * scale / 2);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_pattern_t* pattern = blurredPattern(blurred, raster->x, raster->y);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

// Whether everything `node` draws is one layer: a chain of single children that only move,
// scale, turn, fade or pad what they hold, ending in a shadowed subtree.
bool SimViewRenderer::Caches::endsInLayer(const LaidOutView& node, double t) const {
  const LaidOutView* at = &node;
  while (at->children.size() == 1) {
    at = &at->children.front();
    const View& view = *at->view;
    if (view.as<View::ShadowEffect>()) return !drawingLayer;
    const bool passes = view.as<View::OffsetEffect>() || view.as<View::ScaleEffect>() ||
                        view.as<View::RotationEffect>() || view.as<View::OpacityEffect>() ||
                        view.as<View::Padding>() || view.as<View::Frame>() ||
                        view.as<View::FixedSize>();
    const auto* blur = view.as<View::BlurEffect>();
    if (!passes && !(blur && !(blur->radius.valueAt(t) > 0))) return false;
  }
  return false;
}

SimViewRenderer::Caches::CachedLayer* SimViewRenderer::Caches::layerFor(
    const LaidOutView& node, const View::ShadowEffect& shadow, double t, double cornerX,
    double cornerY) {
  const double s = deviceScale;
  signature.clear();
  const auto put = [&](double value) {
    signature.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  put(s), put(node.frame.x * s - cornerX), put(node.frame.y * s - cornerY);
  std::vector<Image> named;  // the pictures the signature names
  appendLayerSignature(signature, node, {node.frame.x, node.frame.y}, t, named);
  if (auto found = layers.find(signature); found != layers.end()) return &found->second;

  // Drawn at the target's scale, with the subtree's corner at the whole pixel (0, 0).
  cairo_matrix_t ctm;
  cairo_matrix_init_translate(&ctm, -cornerX, -cornerY);
  cairo_matrix_scale(&ctm, s, s);
  constexpr double kEverywhere = 1e7;
  const Rect unclipped{-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere};
  CachedLayer layer;
  layer.pictures = std::move(named);
  drawingLayer = &layer.shrunk;
  auto pieces = shadowPieces(ctm, unclipped, node, shadow, t);
  drawingLayer = nullptr;
  if (!pieces) return nullptr;
  layer.pieces = std::move(*pieces);
  ++layerDraws;
  return &layers.emplace(signature, std::move(layer)).first->second;
}

void SimViewRenderer::Caches::drawLayer(cairo_t* cr, const LaidOutView& node,
                                        const View::ShadowEffect& shadow, double t) {
  // The layer holds the subtree as it shows at rest at the target's scale, at the sub-pixel
  // offset of its corner; moving it by whole pixels keeps it.
  const double s = deviceScale;
  // A target that shows nothing at all (a singular transform) has no scale to draw at.
  if (!(s > 0) || !std::isfinite(s)) return;
  const double cornerX = std::floor(node.frame.x * s), cornerY = std::floor(node.frame.y * s);
  CachedLayer* layer = layerFor(node, shadow, t, cornerX, cornerY);
  if (!layer) return;
  layer->used = true;
  layer->awaited = false;
  const ShadowPieces& pieces = layer->pieces;
  const double x = cornerX + pieces.x, y = cornerY + pieces.y;

  cairo_save(cr);
  cairo_scale(cr, 1 / s, 1 / s);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const bool wholePixels = std::abs(m.xx - 1) < 1e-9 && std::abs(m.yy - 1) < 1e-9 &&
                           std::abs(m.xy) < 1e-9 && std::abs(m.yx) < 1e-9 &&
                           std::abs(m.x0 - std::round(m.x0)) < 1e-6 &&
                           std::abs(m.y0 - std::round(m.y0)) < 1e-6;
  if (wholePixels && layerAlpha >= 1) {
    // At rest the layer's pixels are the target's: the pieces go down as drawing would.
    cairo_identity_matrix(cr);
    cairo_translate(cr, std::round(m.x0), std::round(m.y0));
    paintPieces(cr, pieces, int(x), int(y));
    cairo_restore(cr);
    return;
  }
  // Moving by part of a pixel, scaling or fading treats the layer as one picture.
  flatten(*layer);
  cairo_surface_t* picture = layer->flattened ? layer->flattened.get() : pieces.shadow.get();
  cairo_set_source_surface(cr, picture, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           wholePixels ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, std::clamp(layerAlpha, 0.0, 1.0));
  cairo_restore(cr);
}

SimViewRenderer::SimViewRenderer(const SimFonts& fonts, std::size_t largeFromPixels)
    : caches_(std::make_unique<Caches>(fonts, largeFromPixels)) {}

SimViewRenderer::~SimViewRenderer() = default;

std::size_t SimViewRenderer::layerDraws() const {
  return caches_->layerDraws;
}

std::size_t SimViewRenderer::pictureShrinks() const {
  return caches_->pictureShrinks;
}

void SimViewRenderer::flattenLayers() {
  for (auto& [key, layer] : caches_->layers) Caches::flatten(layer);
}

void SimViewRenderer::adopt(SimViewRenderer&& prepared) {
  // Frames are drawn only when something reads the pixels, so sweeps alone would let
  // adoptions pile up while nothing does. What the newer preparation supersedes and what the
  // last frame did not draw is let go now; a later frame that wants it draws it again.
  const auto superseded = [](const auto& entry) {
    return entry.second.awaited || entry.second.idleFrames > 0;
  };
  std::erase_if(caches_->layers, superseded);
  std::erase_if(caches_->pictures, superseded);
  for (auto& [key, layer] : prepared.caches_->layers) {
    layer.awaited = true;
    caches_->layers.insert_or_assign(key, std::move(layer));
  }
  for (auto& [key, picture] : prepared.caches_->pictures) {
    picture.awaited = true;
    caches_->pictures.insert_or_assign(key, std::move(picture));
  }
  prepared.caches_->layers.clear();
  prepared.caches_->pictures.clear();
}

void SimViewRenderer::keepOnlyPicturesOf(const LaidOutView& tree) {
  std::unordered_set<const std::uint32_t*> shown;
  const std::function<void(const LaidOutView&)> collect = [&](const LaidOutView& node) {
    const auto* picture = node.view ? node.view->as<View::Picture>() : nullptr;
    if (picture) shown.insert(picture->image.pixels());
    for (const auto& child : node.children) collect(child);
  };
  collect(tree);
  std::erase_if(caches_->layers, [&](const auto& entry) {
    return std::any_of(entry.second.pictures.begin(), entry.second.pictures.end(),
                       [&](const Image& image) { return !shown.contains(image.pixels()); });
  });
  std::erase_if(caches_->pictures,
                [&](const auto& entry) { return !shown.contains(entry.first.pixels); });
}

std::size_t SimViewRenderer::keptLayers() const {
  return caches_->layers.size();
}

std::size_t SimViewRenderer::keptPictures() const {
  return caches_->pictures.size();
}

void SimViewRenderer::draw(cairo_t* cr, const LaidOutView& tree, double nowSeconds) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  caches_->deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  caches_->drawNode(cr, tree, nowSeconds);
  caches_->sweep();
}

namespace {

// Draws the tree at `scale` into `surface`, which it then finishes and lets go.
void drawInto(SimViewRenderer& renderer, cairo_surface_t* surface, const LaidOutView& tree,
              double scale, double nowSeconds) {
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  renderer.draw(cr, tree, nowSeconds);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

}  // namespace

Image SimViewRenderer::render(const LaidOutView& tree, Size windowSize, double scale,
                              double nowSeconds) {
  const int width = std::max(0, int(std::ceil(windowSize.width * scale)));
  const int height = std::max(0, int(std::ceil(windowSize.height * scale)));
  if (width == 0 || height == 0) return {};
  // Cairo draws straight into the picture's own pixels: rows of ARGB32 are packed without
  // padding, which is the stride cairo asks for that format.
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0);
  drawInto(*this,
           cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                               CAIRO_FORMAT_ARGB32, width, height, width * 4),
           tree, scale, nowSeconds);
  return Image(width, height, std::move(pixels));
}

SimTiledPicture SimViewRenderer::renderTiles(const LaidOutView& tree, Size windowSize, double scale,
                                             double nowSeconds) {
  const int width = std::max(0, int(std::ceil(windowSize.width * scale)));
  const int height = std::max(0, int(std::ceil(windowSize.height * scale)));
  // A window that covered most of its last picture (a note's card) is drawn into plain memory:
  // memory taken where something lands would be taken over most of it again, a page at a time
  // on every frame.
  SimTiledPicture picture;
  if (!isLarge(width, height, caches_->largeFrom) || !caches_->lastPictureSparse) {
    picture = SimTiledPicture(render(tree, windowSize, scale, nowSeconds));
  } else {
    ClearPixels pixels(width, height);
    drawInto(*this, pixels.makeSurface(), tree, scale, nowSeconds);
    picture = pixels.tiles();
  }
  // A picture kept whole is one tile that covers it all.
  const auto tiles = picture.tiles();
  const bool whole = tiles.size() == 1 && tiles.front().image.width() == width &&
                     tiles.front().image.height() == height;
  const std::size_t tileCount =
      std::size_t((width + SimTiledPicture::kTileSize - 1) / SimTiledPicture::kTileSize) *
      std::size_t((height + SimTiledPicture::kTileSize - 1) / SimTiledPicture::kTileSize);
  caches_->lastPictureSparse = !whole && tiles.size() * 2 < tileCount;
  return picture;
}

}  // namespace moxel::sim
