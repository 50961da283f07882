// The ink's pictures: drawing only the stroke in progress shows what drawing every stroke again
// shows, each picture holds its ink in the smallest part of the display, every pen stroke lies
// above every highlighter stroke, and a pen stroke casts its shadow, mostly downward.
#include "capabilities/recording/ink_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace moxel {
namespace {

void stroke(Ink& ink, std::vector<Point> points, bool finish = true) {
  ink.beginStroke(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) ink.extendStroke(points[i]);
  if (finish) ink.endStroke();
}

bool samePixels(const InkPicture& a, const InkPicture& b) {
  if (a.image.isNull() || b.image.isNull()) return a.image.isNull() == b.image.isNull();
  return a.x == b.x && a.y == b.y && a.image.width() == b.image.width() &&
         a.image.height() == b.image.height() &&
         std::equal(a.image.pixels(),
                    a.image.pixels() + std::size_t(a.image.width()) * a.image.height(),
                    b.image.pixels());
}

// The canvas's pictures laid over each other on the whole display, bottom to top.
std::vector<std::uint32_t> flattened(const InkCanvas& canvas) {
  std::vector<std::uint32_t> out(std::size_t(canvas.width()) * canvas.height(), 0);
  for (const auto& layer : canvas.layers()) {
    if (layer.image.isNull()) continue;
    for (int y = 0; y < layer.image.height(); ++y) {
      for (int x = 0; x < layer.image.width(); ++x) {
        const std::uint32_t src = layer.image.pixel(x, y);
        if (src == 0) continue;
        auto& dst = out[std::size_t(layer.y + y) * canvas.width() + layer.x + x];
        // Only opaque or empty pixels matter to the tests that read this.
        dst = (src >> 24) == 255 ? src : (dst == 0 ? src : dst);
      }
    }
  }
  return out;
}

struct Drawing {
  const char* what;
  std::function<void(Ink&)> finished;  // the strokes drawn before
  InkKey tool;                         // the tool of the stroke in progress
  std::vector<Point> points;           // its points, one drag event each
};

TEST(InkCanvasTest, DrawingOnlyTheStrokeInProgressShowsWhatDrawingEverythingShows) {
  const Drawing drawings[] = {
      {"a first pen stroke", [](Ink&) {}, InkKey::pen, {{20, 30}, {60, 35}, {90, 70}, {95, 72}}},
      {"a pen stroke over both tools' strokes",
       [](Ink& ink) {
         ink.press(InkKey::highlighter);
         stroke(ink, {{10, 90}, {150, 92}});
         ink.press(InkKey::pen);
         stroke(ink, {{70, 10}, {72, 95}});
       },
       InkKey::pen,
       {{5, 50}, {40, 55}, {80, 48}, {150, 60}}},
      {"a highlighter stroke under pen strokes",
       [](Ink& ink) {
         ink.press(InkKey::pen);
         stroke(ink, {{70, 10}, {72, 95}});
         stroke(ink, {{10, 20}, {140, 25}});
         ink.press(InkKey::highlighter);
       },
       InkKey::highlighter,
       {{5, 50}, {60, 52}, {120, 50}, {155, 58}}},
      {"a stroke past the display's edges",
       [](Ink& ink) {
         ink.press(InkKey::pen);
         stroke(ink, {{-20, -10}, {100, 50}});
       },
       InkKey::pen,
       {{150, 90}, {170, 120}, {190, 130}}},
  };
  for (const double scale : {1.0, 2.0}) {
    for (const auto& d : drawings) {
      SCOPED_TRACE(testing::Message() << d.what << " at scale " << scale);
      Ink ink;
      d.finished(ink);
      if (ink.tool() != (d.tool == InkKey::pen ? InkTool::pen : InkTool::highlighter)) {
        ink.press(d.tool);
      }
      const int w = int(160 * scale), h = int(100 * scale);
      InkCanvas incremental(w, h, scale);
      ink.beginStroke(d.points.front());
      incremental.redraw(ink);
      for (std::size_t i = 1; i < d.points.size(); ++i) {
        ink.extendStroke(d.points[i]);
        const std::size_t before = incremental.strokesFilled();
        incremental.redrawCurrent(ink);
        EXPECT_EQ(incremental.strokesFilled(), before + 1);
        InkCanvas everything(w, h, scale);
        everything.redraw(ink);
        for (std::size_t layer = 0; layer < InkCanvas::layerCount; ++layer) {
          EXPECT_TRUE(samePixels(incremental.layers()[layer], everything.layers()[layer]))
              << "layer " << layer << " after point " << i;
        }
      }
    }
  }
}

TEST(InkCanvasTest, PicturesHoldTheirInkInTheirPartOfTheDisplay) {
  Ink ink;
  ink.press(InkKey::pen);
  stroke(ink, {{20, 30}, {40, 35}});
  ink.press(InkKey::highlighter);
  stroke(ink, {{100, 60}, {120, 62}});
  for (const double scale : {1.0, 2.0}) {
    const int w = int(160 * scale), h = int(100 * scale);
    InkCanvas canvas(w, h, scale);
    canvas.redraw(ink);
    for (const auto layer : {InkCanvas::highlights, InkCanvas::lines}) {
      const InkPicture& p = canvas.layers()[layer];
      ASSERT_FALSE(p.image.isNull()) << layer;
      EXPECT_GE(p.x, 0);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.x + p.image.width(), w);
      EXPECT_LE(p.y + p.image.height(), h);
      EXPECT_LT(p.image.width() * p.image.height(), w * h / 4);
      // Nothing at the picture's edges: the ink and its shadow end inside it.
      for (int x = 0; x < p.image.width(); ++x) {
        EXPECT_EQ(p.image.pixel(x, 0), 0u);
        EXPECT_EQ(p.image.pixel(x, p.image.height() - 1), 0u);
      }
    }
    EXPECT_TRUE(canvas.layers()[InkCanvas::currentLine].image.isNull());
    EXPECT_TRUE(canvas.layers()[InkCanvas::currentHighlight].image.isNull());
  }
}

TEST(InkCanvasTest, PenStrokesLieAboveHighlighterStrokes) {
  Ink ink;
  ink.press(InkKey::pen);
  stroke(ink, {{80, 10}, {80, 90}});
  ink.press(InkKey::highlighter);
  stroke(ink, {{10, 50}, {150, 50}});
  InkCanvas canvas(160, 100, 1);
  canvas.redraw(ink);
  const auto pixels = flattened(canvas);
  EXPECT_EQ(pixels[std::size_t(50) * 160 + 80], InkColors::pen());
  EXPECT_EQ(pixels[std::size_t(50) * 160 + 30], InkColors::highlighter());
}

// A horizontal pen stroke's shadow: translucent black just outside its edges, darker below
// than above, fading out further away; a highlighter stroke casts none.
TEST(InkCanvasTest, APenStrokeCastsAShadowAndAHighlighterNone) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    for (const InkKey tool : {InkKey::pen, InkKey::highlighter}) {
      Ink ink;
      ink.press(tool);
      stroke(ink, {{20, 50}, {60, 50}, {100, 50}, {140, 50}});
      InkCanvas canvas(int(160 * scale), int(100 * scale), scale);
      canvas.redraw(ink);
      const InkPicture& p =
          canvas.layers()[tool == InkKey::pen ? InkCanvas::lines : InkCanvas::highlights];
      ASSERT_FALSE(p.image.isNull());
      const auto at = [&](int y) {
        const int x = int(80 * scale) - p.x, row = y - p.y;
        return row < 0 || row >= p.image.height() ? 0u : p.image.pixel(x, row);
      };
      const std::uint32_t fill = tool == InkKey::pen ? InkColors::pen() : InkColors::highlighter();
      int top = 0, bottom = 0;
      for (int y = 0; y < int(100 * scale); ++y) {
        if (at(y) != fill) continue;
        if (top == 0) top = y;
        bottom = y;
      }
      ASSERT_GT(bottom, top);
      const std::uint32_t above = at(top - 1), below = at(bottom + 1);
      const std::uint32_t far = at(bottom + int(6 * scale));
      if (tool == InkKey::highlighter) {
        EXPECT_EQ(above, 0u);
        EXPECT_EQ(below, 0u);
        continue;
      }
      EXPECT_EQ(below & 0xFFFFFF, 0u);  // black
      EXPECT_GT(below >> 24, above >> 24);
      EXPECT_GT(above >> 24, 0u);
      EXPECT_LE(below >> 24, InkColors::penShadow() >> 24);
      EXPECT_EQ(far, 0u);
    }
  }
}

TEST(InkCanvasTest, NoInkNoPicture) {
  Ink ink;
  ink.press(InkKey::pen);
  InkCanvas canvas(100, 100, 1);
  canvas.redraw(ink);
  EXPECT_TRUE(canvas.isEmpty());
  stroke(ink, {{300, 300}, {320, 320}});  // off the display
  canvas.redraw(ink);
  EXPECT_TRUE(canvas.isEmpty());
  InkCanvas none(0, 100, 1);
  stroke(ink, {{10, 10}, {20, 20}});
  none.redraw(ink);
  EXPECT_TRUE(none.isEmpty());
}

}  // namespace
}  // namespace moxel
