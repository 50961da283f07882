// The props are drawn from shapes and paths: the arrow pointer is its outline filled, rimmed
// and filled again, ink lines are paths with round ends and joins, and the "photo" symbol is a
// small framed square. Every prop is offset from the canvas's top-left corner; later props lie
// above earlier ones.
#include "app/host/windows/guide_scene_view.h"

#include <cmath>

#include "kit/ui/settings_ink.h"

namespace moxel {

namespace {

ViewPtr placed(const ViewPtr& view, Point at) {
  return view->offset(at.x, at.y);
}

ViewPtr canvas(std::vector<ViewPtr> layers) {
  return zstack(Alignment::topLeading(), std::move(layers))
      ->frame(kGuideCanvas.width, kGuideCanvas.height, Alignment::topLeading());
}

// The stand-in for the "photo" symbol: a small framed square with a sun.
ViewPtr photoGlyph(double size, double opacity) {
  return shape(Shape::roundedRectangle(size * 0.18), {Color::clear()},
               {Stroke{SettingsInk::faint.opacity(0.75), std::max(1.0, size * 0.08), 0}})
      ->frame(size, size * 0.8)
      ->overlay(shape(Shape::circle(), {SettingsInk::faint.opacity(0.75)})
                    ->frame(size * 0.2, size * 0.2)
                    ->padding(size * 0.15),
                Alignment::topTrailing())
      ->opacity(opacity);
}

ViewPtr picture(Size size, bool glyph) {
  return shape(Shape::roundedRectangle(8), {SettingsInk::fill})
      ->frame(size.width, size.height)
      ->overlay(photoGlyph(26, glyph ? 1 : 0));
}

ViewPtr page(bool glyph) {
  return canvas({
      placed(picture({168, 108}, glyph), {44, 34}),
      placed(shape(Shape::capsule(), {SettingsInk::fill})->frame(168, 7), {44, 156}),
      placed(shape(Shape::capsule(), {SettingsInk::fill})->frame(112, 7), {44, 171}),
  });
}

// The arrow's outline in its 26 × 26 box, its tip at (3, 3).
Path arrowOutline() {
  return Path::polygon({{3, 3}, {9, 21.6}, {12.3, 13.3}, {20.6, 10}});
}

ViewPtr cursor(const SceneCursor& c) {
  // Filled, rimmed in white and filled again, so only the outer half of the rim shows.
  const Stroke rim{.paint = Color::white(), .lineWidth = 1.8, .join = LineJoin::round};
  auto arrow =
      zstack(Alignment::topLeading(), {pathShape(arrowOutline(), {SettingsInk::primary}, {rim}),
                                       pathShape(arrowOutline(), {SettingsInk::primary})})
          ->frame(26, 26, Alignment::topLeading());
  return placed(arrow->rotation(c.lean, UnitPoint{3.0 / 26, 3.0 / 26})
                    ->scale(c.scale, UnitPoint{3.0 / 26, 3.0 / 26})
                    ->shadow(ShadowLayer{Color::black(0.26), 1.5, 0, 2}),
                {c.tip.x - 3, c.tip.y - 3});
}

ViewPtr sheet(const SceneCard& card) {
  auto body = shape(Shape::roundedRectangle(7), {SettingsInk::fill})
                  ->frame(card.size.width, card.size.height)
                  ->overlay(photoGlyph(std::max(9.0, 0.3 * card.size.height), 1))
                  ->overlay(shape(Shape::roundedRectangle(8), {Color::clear()},
                                  {Stroke{Color::white(), 2.5, 0}})
                                ->padding(-1.25))
                  ->shadow({ShadowLayer{Color::black(0.2), 9, 0, 7},
                            ShadowLayer{Color::black(0.08), 2, 0, 1}});
  ViewPtr view = body->scale(card.scale, UnitPoint::topLeading())
                     ->rotation(card.tilt, UnitPoint::topLeading());
  if (card.blur > 0) view = view->blur(card.blur);
  return placed(view->opacity(card.opacity), card.topLeft);
}

// An ink line through the points, `width` wide with round ends and joins, on the canvas.
ViewPtr inkLine(const std::vector<Point>& points, double width, Color color) {
  const Stroke line{
      .paint = color, .lineWidth = width, .join = LineJoin::round, .cap = LineCap::round};
  return pathShape(Path::polyline(points), {}, {line});
}

ViewPtr screenshotScene(double t) {
  const ScreenshotFrame f = GuideScenes::screenshot(t);
  std::vector<ViewPtr> layers{page(true)};
  if (f.selection) {
    layers.push_back(placed(shape(Shape::roundedRectangle(2), {Color::black(0.035)},
                                  {Stroke{Color::black(0.3), 1, 0.5}})
                                ->frame(f.selection->width, f.selection->height)
                                ->opacity(f.selectionOpacity),
                            f.selection->origin()));
  }
  if (f.card) layers.push_back(sheet(*f.card));
  layers.push_back(cursor(f.cursor));
  return canvas(std::move(layers));
}

ViewPtr field(double caretX, bool caretShown) {
  return shape(Shape::roundedRectangle(12), {SettingsInk::fill})
      ->frame(160, 44)
      ->overlay(shape(Shape::rectangle(), {SettingsInk::primary})
                    ->frame(1.5, 17)
                    ->opacity(caretShown ? 1 : 0)
                    ->offset(caretX, 0),
                Alignment::leading());
}

ViewPtr dropScene(double t) {
  const DropFrame f = GuideScenes::drop(t);
  return canvas(
      {placed(field(f.caretX, f.caretShown), {246, 80}), sheet(f.card), cursor(f.cursor)});
}

ViewPtr shakeScene(double t) {
  const ShakeFrame f = GuideScenes::shake(t);
  return canvas({sheet(f.card), cursor(f.cursor)});
}

TextStyle inkText(double size, FontWeight weight, Color color) {
  TextStyle style;
  style.font = Font{"", weight, size};
  style.color = color;
  return style;
}

ViewPtr noteScene(double t) {
  const NoteFrame f = GuideScenes::note(t);
  std::vector<ViewPtr> layers{page(true)};
  if (f.note) {
    auto chip =
        hstack(VerticalAlignment::center, 4,
               {shape(Shape::circle(), {Color::clear()}, {Stroke{SettingsInk::secondary, 1, 0}})
                    ->frame(9.5, 9.5),
                text("this page", inkText(10.5, FontWeight::medium, SettingsInk::secondary))})
            ->padding(EdgeInsets{3, 6, 3, 8})
            ->background(shape(Shape::capsule(), {Color::black(0.055)}))
            ->opacity(f.chipOpacity);
    auto line = hstack(VerticalAlignment::center, 1,
                       {text(f.typed, inkText(13.5, FontWeight::regular, SettingsInk::primary)),
                        shape(Shape::rectangle(), {SettingsInk::primary})
                            ->frame(1.5, 15)
                            ->opacity(f.caretShown ? 1 : 0)});
    auto card = vstack(HorizontalAlignment::leading, 8, {std::move(chip), std::move(line)})
                    ->padding(EdgeInsets::symmetric(14, 13))
                    ->frame(172, 104, Alignment::topLeading())
                    ->background(shape(Shape::roundedRectangle(13), {Color::white()},
                                       {Stroke{Color::black(0.1), 0.5, 0.25}})
                                     ->shadow({ShadowLayer{Color::black(0.2), 12, 0, 10},
                                               ShadowLayer{Color::black(0.05), 3, 0, 2}}))
                    ->scale(f.note->scale, UnitPoint::topLeading())
                    ->opacity(f.note->opacity);
    layers.push_back(placed(card, f.note->topLeft));
  }
  layers.push_back(cursor(f.cursor));
  return canvas(std::move(layers));
}

ViewPtr recordScene(double t) {
  const RecordFrame f = GuideScenes::record(t);
  constexpr double kInk = 3.6;
  std::vector<ViewPtr> ink;
  if (f.leftEye > 0)
    ink.push_back(inkLine({{119, 71}, {119, 71 + 9 * f.leftEye}}, kInk, SettingsInk::accent));
  if (f.rightEye > 0)
    ink.push_back(inkLine({{137, 71}, {137, 71 + 9 * f.rightEye}}, kInk, SettingsInk::accent));
  if (f.smile.size() > 1) ink.push_back(inkLine(f.smile, kInk, SettingsInk::accent));
  std::vector<ViewPtr> layers{page(false), canvas(std::move(ink))->opacity(f.inkOpacity)};
  layers.push_back(placed(
      shape(Shape::roundedRectangle(9), {Color::clear()}, {Stroke{SettingsInk::accent, 2.5, 1.25}})
          ->frame(f.outline.width, f.outline.height)
          ->opacity(f.outlineOpacity),
      f.outline.origin()));
  TextStyle time = inkText(11, FontWeight::medium, SettingsInk::primary);
  time.font.monospacedDigits = true;
  auto pill = hstack(VerticalAlignment::center, 5,
                     {shape(Shape::circle(), {SettingsInk::accent})
                          ->frame(6.5, 6.5)
                          ->opacity(f.pillDotOpacity),
                      text(f.pillTime, time)})
                  ->padding(EdgeInsets{4, 8, 4, 10})
                  ->background(shape(Shape::capsule(), {Color::white()},
                                     {Stroke{Color::black(0.06), 0.5, 0.25}})
                                   ->shadow(ShadowLayer{Color::black(0.12), 5, 0, 3}))
                  ->opacity(f.outlineOpacity)
                  ->tagged("GuideRecordPill");
  layers.push_back(placed(pill, f.pill));
  if (f.pen) {
    layers.push_back(
        placed(shape(Shape::circle(), {SettingsInk::accent}, {Stroke{Color::white(), 2, 1}})
                   ->frame(13, 13)
                   ->shadow(ShadowLayer{Color::black(0.3), 1.5, 0, 1}),
               {f.point.x - 6.5, f.point.y - 6.5}));
  } else {
    layers.push_back(cursor(f.cursor));
  }
  return canvas(std::move(layers));
}

}  // namespace

double GuideSceneView::time() const {
  if (pinned) return *pinned;
  if (reduceMotion) return GuideScenes::stillTime(scene);
  return std::fmod(std::max(0.0, elapsedSeconds), GuideScenes::duration(scene));
}

double GuideSceneView::opacity() const {
  if (pinned || reduceMotion) return 1;
  return GuideScenes::loopOpacity(time(), GuideScenes::duration(scene));
}

ViewPtr GuideSceneView::frame(GuideSceneKind scene, double t) {
  switch (scene) {
    case GuideSceneKind::screenshot:
      return screenshotScene(t);
    case GuideSceneKind::drop:
      return dropScene(t);
    case GuideSceneKind::shake:
      return shakeScene(t);
    case GuideSceneKind::note:
      return noteScene(t);
    case GuideSceneKind::record:
      return recordScene(t);
  }
  return canvas({});
}

ViewPtr GuideSceneView::body() const {
  return frame(scene, time())
      ->opacity(opacity())
      ->clip(Shape::rectangle())
      ->tagged("GuideSceneView");
}

}  // namespace moxel
