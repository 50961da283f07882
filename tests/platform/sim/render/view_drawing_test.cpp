// Drawing laid-out views into pixels at Retina scale: shapes cover what their frames say,
// effects (opacity, rotation, offset, shadow, blur, clip) change the pixels and not the layout,
// animations show the value of the moment they are drawn at, and text lands in its frame. A
// shadowed subtree is kept as a layer, drawn again only when what it shows changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/sim/desktop/sim_clock.h"
#include "platform/sim/desktop/sim_scheduler.h"
#include "view_drawing_fixture.h"

namespace moxel::sim {
namespace {

TEST_F(ViewDrawingTest, RedRoundedRectCoversItsFrameAtRetinaScaleAndNothingElse) {
  const Image image = draw(redRoundedRect(40, 20)->padding(EdgeInsets{10, 10, 0, 0}), {100, 50});
  ASSERT_EQ(image.width(), 200);
  ASSERT_EQ(image.height(), 100);
  int covered = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = image.pixel(x, y);
      const bool insideFrame = x >= 20 && x < 100 && y >= 20 && y < 60;
      if (!insideFrame) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      } else if (alpha(p) == 255) {
        ASSERT_EQ(p, kOpaqueRed) << x << "," << y;
        ++covered;
      }
    }
  }
  // The whole frame but the four rounded corners, each missing (1 - π/4) of a 12-pixel square.
  const double expected = 80 * 40 - 4 * (1 - 3.14159 / 4) * 12 * 12;
  EXPECT_NEAR(covered, expected, 80);
  EXPECT_EQ(at(image, 30, 20), kOpaqueRed);
  EXPECT_EQ(alpha(image.pixel(20, 20)), 0);  // the very corner lies outside the arc
}

TEST_F(ViewDrawingTest, HalfOpacityHalvesAlpha) {
  const Image image = draw(redRoundedRect(40, 20)->opacity(0.5), {40, 20});
  const std::uint32_t p = at(image, 20, 10);
  EXPECT_NEAR(alpha(p), 128, 1);
  EXPECT_NEAR(red(p), 128, 1);  // premultiplied
  EXPECT_EQ(green(p), 0);
  EXPECT_EQ(blue(p), 0);
  EXPECT_EQ(draw(redRoundedRect(40, 20)->opacity(0), {40, 20}).pixel(40, 20), 0u);
}

TEST_F(ViewDrawingTest, QuarterTurnRotatesABarAboutItsCentre) {
  const auto bar = [] {
    return shape(Shape::rectangle(), {Color{1, 0, 0, 1}})
        ->frame(60, 10)
        ->padding(EdgeInsets{45, 20, 45, 20});
  };
  const Image flat = draw(bar(), {100, 100});
  EXPECT_EQ(at(flat, 25, 50), kOpaqueRed);
  EXPECT_EQ(at(flat, 50, 25), 0u);

  const Image turned = draw(shape(Shape::rectangle(), {Color{1, 0, 0, 1}})
                                ->frame(60, 10)
                                ->rotation(90)
                                ->padding(EdgeInsets{45, 20, 45, 20}),
                            {100, 100});
  // Now it stands from y 20 to 80 across x 45 to 55.
  EXPECT_EQ(at(turned, 50, 21), kOpaqueRed);
  EXPECT_EQ(at(turned, 50, 79), kOpaqueRed);
  EXPECT_EQ(at(turned, 45.5, 50), kOpaqueRed);
  EXPECT_EQ(at(turned, 54.5, 50), kOpaqueRed);
  EXPECT_EQ(at(turned, 25, 50), 0u);
  EXPECT_EQ(at(turned, 50, 15), 0u);
  EXPECT_EQ(at(turned, 57, 50), 0u);
  // Layout does not see the turn.
  EXPECT_EQ(tree.children.front().children.front().frame, (Rect{20, 45, 60, 10}));

  // Positive degrees turn clockwise on screen: about its top-leading corner, a bar pointing
  // right comes to point down.
  const Image down = draw(shape(Shape::rectangle(), {Color{1, 0, 0, 1}})
                              ->frame(40, 10)
                              ->rotation(90, UnitPoint::topLeading())
                              ->padding(EdgeInsets{50, 50, 0, 0}),
                          {100, 100});
  EXPECT_EQ(at(down, 45, 70), kOpaqueRed);
  EXPECT_EQ(at(down, 45, 30), 0u);
  EXPECT_EQ(at(down, 70, 55), 0u);
}

TEST_F(ViewDrawingTest, AnimatedOffsetAndOpacityShowTheValueOfTheMomentDrawn) {
  SimClock clock(100000.0, CivilTime{2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1});
  SimScheduler scheduler(clock);
  const double start = clock.monotonicSeconds();
  const auto view = [&] {
    return shape(Shape::rectangle(), {Color{1, 0, 0, 1}})
        ->frame(10, 10)
        ->offset(AnimatedValue(0, 40, start, Animation::linear(1)), 0)
        ->opacity(AnimatedValue(0, 1, start, Animation::linear(1)));
  };
  const Image atStart = draw(view(), {50, 10}, clock.monotonicSeconds());
  EXPECT_EQ(at(atStart, 5, 5), 0u);

  scheduler.advance(0.5);
  const Image halfway = draw(view(), {50, 10}, clock.monotonicSeconds());
  EXPECT_EQ(at(halfway, 5, 5), 0u);
  EXPECT_NEAR(alpha(at(halfway, 25, 5)), 128, 1);

  scheduler.advance(0.5);
  const Image atEnd = draw(view(), {50, 10}, clock.monotonicSeconds());
  EXPECT_EQ(at(atEnd, 25, 5), 0u);
  EXPECT_EQ(at(atEnd, 45, 5), kOpaqueRed);
}

TEST_F(ViewDrawingTest, ScaleShrinksTowardsItsAnchor) {
  const Image image = draw(shape(Shape::rectangle(), {Color{1, 0, 0, 1}})
                               ->frame(40, 40)
                               ->scale(0.5, UnitPoint::topLeading()),
                           {40, 40});
  EXPECT_EQ(at(image, 5, 5), kOpaqueRed);
  EXPECT_EQ(at(image, 19, 19), kOpaqueRed);
  EXPECT_EQ(at(image, 25, 25), 0u);
  EXPECT_EQ(draw(redRoundedRect(40, 40)->scale(0), {40, 40}).pixel(40, 40), 0u);
}

TEST_F(ViewDrawingTest, ShadowFallsBelowTheShapeAndCanLeaveTheShapeOut) {
  const auto card = [] { return shape(Shape::rectangle(), {Color::white()})->frame(40, 20); };
  const ShadowLayer below{Color::black(0.5), 4, 0, 10};

  const Image shadowed = draw(card()->shadow(below)->padding(20), {80, 80});
  EXPECT_EQ(at(shadowed, 40, 30), 0xffffffffu);  // the card itself
  EXPECT_GT(alpha(at(shadowed, 40, 45)), 60);    // its shadow, 10 points lower
  EXPECT_EQ(red(at(shadowed, 40, 45)), 0);       // black
  EXPECT_EQ(alpha(at(shadowed, 40, 5)), 0);      // nothing above

  const Image outsideOnly = draw(card()->shadow({below}, false)->padding(20), {80, 80});
  EXPECT_EQ(alpha(at(outsideOnly, 40, 30)), 0);  // neither card nor shadow inside the card
  EXPECT_GT(alpha(at(outsideOnly, 40, 45)), 60);
}

// A window as large as the display that shows a glowing outline and a line of text: its picture
// and the outline's layer are drawn where something lands only and kept in tiles, with the very
// pixels a renderer that keeps everything whole draws, whether the layer lands on whole pixels,
// between them or faded.
TEST_F(ViewDrawingTest, ALargeWindowAndItsLayerKeptInTilesDrawTheWholePicturesPixels) {
  const Size display{1000, 640};
  const ShadowLayer glow{Color{0.27, 0.56, 0.9, 0.45}, 6, 0, 0};
  const auto outline = [&](bool drawsContent) {
    return shape(Shape::roundedRectangle(10), {},
                 {Stroke{.paint = Paint{Color{0.35, 0.59, 0.86, 0.9}}, .lineWidth = 2}})
        ->shadow({glow}, drawsContent);
  };
  struct Row {
    const char* name;
    ViewPtr view;
  };
  const std::vector<Row> rows = {
      {"on whole pixels", outline(true)->frame(800, 500)->offset(100, 70)},
      {"between pixels", outline(true)->frame(800.3, 500.6)->offset(100.25, 70.4)},
      {"the glow alone", outline(false)->frame(900, 560)->offset(50, 40)},
      {"faded", outline(true)->frame(800, 500)->offset(100, 70)->opacity(0.6)},
      {"with text", zstack(Alignment::topLeading(),
                           {outline(true)->frame(800, 500)->offset(100, 70),
                            text("0:07 · ⌘⇧6 to stop", {.font = {.size = 12}})->offset(400, 30)})},
  };
  SimViewRenderer whole(fonts, std::numeric_limits<std::size_t>::max());
  for (const Row& row : rows) {
    tree = layoutView(row.view->frame(display.width, display.height, Alignment::topLeading()),
                      display, measurer);
    const SimTiledPicture tiled = renderer.renderTiles(tree, display, kRetina, 0);
    EXPECT_LT(tiled.pixelBytes(), std::size_t(2000 * 1280 * 4 / 3)) << row.name;
    EXPECT_TRUE(samePixels(tiled.image(), whole.render(tree, display, kRetina, 0))) << row.name;
  }
}

TEST_F(ViewDrawingTest, BlurSpreadsEdgesAndClipCutsTheContent) {
  const auto square = [] {
    return shape(Shape::rectangle(), {Color{1, 0, 0, 1}})->frame(20, 20)->padding(20);
  };
  const Image sharp = draw(square(), {60, 60});
  const Image blurred = draw(square()->blur(7), {60, 60});
  EXPECT_EQ(at(sharp, 17, 30), 0u);
  EXPECT_GT(alpha(at(blurred, 17, 30)), 10);
  // The edge itself is about half covered once blurred.
  EXPECT_GT(alpha(at(blurred, 20, 30)), 80);
  EXPECT_LT(alpha(at(blurred, 20, 30)), 180);

  const Image clipped =
      draw(shape(Shape::rectangle(), {Color{1, 0, 0, 1}})->frame(40, 40)->clip(Shape::circle()),
           {40, 40});
  EXPECT_EQ(at(clipped, 20, 20), kOpaqueRed);
  EXPECT_EQ(at(clipped, 2, 2), 0u);
}

TEST_F(ViewDrawingTest, GlassIsATranslucentTintedFillWithALightRim) {
  const Image image =
      draw(shape(Shape::roundedRectangle(8), {Glass{Color::white(0.15)}})->frame(40, 40), {40, 40});
  const std::uint32_t middle = at(image, 20, 20);
  EXPECT_GT(alpha(middle), 60);
  EXPECT_LT(alpha(middle), 200);
  EXPECT_EQ(red(middle), alpha(middle));                 // white, premultiplied
  EXPECT_GT(alpha(at(image, 20, 0.25)), alpha(middle));  // the rim is brighter
}

TEST_F(ViewDrawingTest, GradientStrokeFollowsItsStops) {
  // A rim that fades from opaque white at the top to nothing at the bottom.
  const LinearGradient rim = LinearGradient::evenly({Color::white(1), Color::white(0)},
                                                    UnitPoint::top(), UnitPoint::bottom());
  const Image image =
      draw(shape(Shape::rectangle(), {}, {Stroke{rim, 2, 1}})->frame(40, 40), {40, 40});
  EXPECT_GT(alpha(at(image, 0.5, 4)), alpha(at(image, 0.5, 36)));
  EXPECT_EQ(alpha(at(image, 20, 20)), 0);
}

TEST_F(ViewDrawingTest, PictureIsStretchedOverItsFrame) {
  const Image twoPixels(2, 1, {0xffff0000u, 0xff0000ffu});
  const Image image = draw(picture(twoPixels, {40, 20}), {40, 20});
  EXPECT_EQ(at(image, 5, 10), 0xffff0000u);
  EXPECT_EQ(at(image, 35, 10), 0xff0000ffu);
}

// A full-size capture shown as a small card: every pixel drawn is the mean of the area it
// covers, so fine detail turns grey instead of aliasing into stripes, and the picture looks the
// same whichever sizes it was drawn at before.
TEST_F(ViewDrawingTest, ALargePictureDrawnSmallAveragesTheAreaEachPixelCovers) {
  constexpr int kSide = 1000;
  std::vector<std::uint32_t> checks(std::size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      checks[std::size_t(y) * kSide + x] = (x + y) % 2 ? 0xffffffffu : 0xff000000u;
    }
  }
  // The left half fine checks, the right half plain red.
  for (int y = 0; y < kSide; ++y) {
    for (int x = kSide / 2; x < kSide; ++x) checks[std::size_t(y) * kSide + x] = kOpaqueRed;
  }
  const Image capture(kSide, kSide, std::move(checks));
  const auto card = [&](double side) { return picture(capture, {side, side}); };

  const Image first = draw(card(30), {30, 30});
  for (const double x : {2.0, 7.0, 12.0}) {
    for (const double y : {2.0, 15.0, 28.0}) {
      const std::uint32_t p = at(first, x, y);
      EXPECT_EQ(alpha(p), 255);
      EXPECT_NEAR(red(p), 128, 3) << x << "," << y;
      EXPECT_NEAR(green(p), 128, 3) << x << "," << y;
    }
  }
  EXPECT_EQ(at(first, 25, 15), kOpaqueRed);

  draw(card(20), {30, 30});
  draw(card(29), {30, 30});
  EXPECT_TRUE(samePixels(draw(card(30), {30, 30}), first));
  SimViewRenderer fresh(fonts);
  EXPECT_TRUE(samePixels(fresh.render(tree, {30, 30}, kRetina, 0), first));
}

TEST_F(ViewDrawingTest, TextInksInsideTheFrameLayoutMeasuredForIt) {
  TextStyle style;
  style.font = {"Barlow", FontWeight::medium, 11};
  style.color = Color{0, 0, 0, 1};
  TextStyle cut = style;
  cut.lineLimit = 1;
  // One line at its natural width, one wrapped into a narrow column, one cut short: drawing
  // must break and cut lines exactly where layout did, or ink would leave the frames.
  const ViewPtr root = vstack(HorizontalAlignment::leading, 4,
                              {text("double-click to paste", style)->tagged("text"),
                               text("Screenshots are kept in the captures folder", style)
                                   ->tagged("text")
                                   ->frame({.maxWidth = 70}),
                               text("a long hint that never fits this narrow panel", cut)
                                   ->tagged("text")
                                   ->frame({.maxWidth = 90})});
  const Image image = draw(root->padding(10), {160, 120});
  const auto frames = tree.findAll("text");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_GT(frames[1]->frame.height, frames[0]->frame.height * 2);     // wrapped
  EXPECT_DOUBLE_EQ(frames[2]->frame.height, frames[0]->frame.height);  // cut to a line
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (alpha(image.pixel(x, y)) == 0) continue;
      const Point p{x / kRetina, y / kRetina};
      ASSERT_TRUE(
          std::any_of(frames.begin(), frames.end(),
                      [&](const LaidOutView* f) { return f->frame.insetBy(-1, -1).contains(p); }))
          << p.x << "," << p.y;
      ++inked;
    }
  }
  EXPECT_GT(inked, 600);
}

// Code is drawn in the monospaced face: narrow and wide letters take the same room, which the
// body face never gives them.
TEST_F(ViewDrawingTest, AMonospacedFontGivesEveryLetterTheSameAdvance) {
  for (const bool monospaced : {false, true}) {
    TextStyle style;
    style.font = {"Barlow", FontWeight::regular, 12.5};
    style.font.monospaced = monospaced;
    const Size narrow = measurer.measure("iiiiiiii", style, std::nullopt);
    const Size wide = measurer.measure("MMMMMMMM", style, std::nullopt);
    if (monospaced)
      EXPECT_NEAR(narrow.width, wide.width, 0.01);
    else
      EXPECT_LT(narrow.width * 2, wide.width);
  }
}

// A slant leans each glyph right by the slant times its height above the baseline, about each
// line's own baseline: the feet of the letters stay where the upright ones stand, on every line.
TEST_F(ViewDrawingTest, ASlantLeansEachLineAboutItsOwnBaseline) {
  struct Band {
    int top = -1, bottom = -1;
    double topX = 0, bottomX = 0;  // mean inked x of the band's top and bottom rows, in pixels
  };
  const auto bands = [&](double obliqueness) {
    TextStyle style;
    style.font = {"", FontWeight::regular, 40};
    style.font.obliqueness = obliqueness;
    style.color = Color{0, 0, 0, 1};
    const Image image = draw(text("l\nl", style)->padding(EdgeInsets{10, 20, 10, 20}), {80, 140});
    std::vector<Band> found;
    const auto meanX = [&](int y) {
      double sum = 0, weight = 0;
      for (int x = 0; x < image.width(); ++x) {
        const double a = alpha(image.pixel(x, y));
        sum += a * x, weight += a;
      }
      return weight > 0 ? sum / weight : -1.0;
    };
    for (int y = 0; y < image.height(); ++y) {
      const bool inked = meanX(y) >= 0;
      if (inked && (found.empty() || found.back().bottom >= 0)) found.push_back({y, -1});
      if (!inked && !found.empty() && found.back().bottom < 0) found.back().bottom = y - 1;
    }
    // The rows a few pixels inside each end, clear of the antialiased ends of the stroke.
    for (Band& b : found) b.topX = meanX(b.top + 3), b.bottomX = meanX(b.bottom - 3);
    return found;
  };
  const auto upright = bands(0), slanted = bands(0.25);
  ASSERT_EQ(upright.size(), 2u);
  ASSERT_EQ(slanted.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const double height = upright[i].bottom - upright[i].top - 6;
    EXPECT_NEAR(upright[i].topX, upright[i].bottomX, 1) << i;
    EXPECT_NEAR(slanted[i].bottomX, upright[i].bottomX, 1.5) << i;
    EXPECT_NEAR(slanted[i].topX - slanted[i].bottomX, 0.25 * height, 2) << i;
  }
}

TEST_F(ViewDrawingTest, DrawingTheSameTreeTwiceGivesTheSamePixels) {
  TextStyle style;
  style.font = {"Barlow", FontWeight::semibold, 9, true};
  style.color = Color::white();
  const auto badge = [&] {
    return text("12:34", style)
        ->padding(EdgeInsets::symmetric(5, 2.5))
        ->background(shape(Shape::capsule(), {Color::black(0.55)}))
        ->shadow(ShadowLayer{Color::black(0.2), 4, 0, 2})
        ->padding(5);
  };
  const Image first = draw(badge(), {80, 40});
  const Image second = draw(badge(), {80, 40});
  EXPECT_TRUE(samePixels(first, second));
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const Image& a, const Image& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int one = int((a.pixel(x, y) >> shift) & 0xff);
        const int other = int((b.pixel(x, y) >> shift) & 0xff);
        largest = std::max(largest, std::abs(one - other));
      }
    }
  }
  return largest;
}

// A card as the companion shows one: a picture clipped round, on glass, with a soft shadow of
// two layers, moved, scaled and faded from outside. Each frame must show what a renderer that
// kept nothing would draw, and only a change inside the card may draw its layer again.
TEST_F(ViewDrawingTest, AShadowedCardIsDrawnOnceAndOnlyMovedScaledOrFadedUntilItChanges) {
  const Image redCapture(40, 30, std::vector<std::uint32_t>(40 * 30, 0xffe0301eu));
  const Image blueCapture(40, 30, std::vector<std::uint32_t>(40 * 30, 0xff1e30e0u));
  struct Frame {
    const char* what;
    const Image* picture;
    double width;
    double shadowStrength;
    double x;
    double scale;
    double opacity;
    bool drawsLayer;
  };
  const Frame frames[] = {
      {"first look", &redCapture, 60, 1, 0, 1, 1, true},
      {"the same again", &redCapture, 60, 1, 0, 1, 1, false},
      {"moved by whole points", &redCapture, 60, 1, 3, 1, 1, false},
      {"moved by part of a pixel", &redCapture, 60, 1, 3.3, 1, 1, false},
      {"arriving: scaled and faded", &redCapture, 60, 1, 0, 0.6, 0.5, false},
      {"another picture", &blueCapture, 60, 1, 0, 1, 1, true},
      {"a larger size", &blueCapture, 70, 1, 0, 1, 1, true},
      {"a lighter shadow", &blueCapture, 70, 0.6, 0, 1, 1, true},
  };
  const Shape rounded = Shape::roundedRectangle(8);
  for (const Frame& frame : frames) {
    const double height = frame.width * 0.75;
    const std::vector<ShadowLayer> shadow{{Color::black(0.09 * frame.shadowStrength), 16, 0, 10},
                                          {Color::black(0.06 * frame.shadowStrength), 4, 0, 2}};
    const ViewPtr card = picture(*frame.picture, {frame.width, height}, true)
                             ->frame(frame.width, height)
                             ->clip(rounded)
                             ->background(shape(rounded, {Glass{Color::white(0.15)}}))
                             ->shadow(shadow)
                             ->scale(frame.scale, UnitPoint::topLeading())
                             ->opacity(frame.opacity)
                             ->offset(frame.x, 0)
                             ->padding(30);
    const std::size_t drawsBefore = renderer.layerDraws();
    const Image drawn = draw(card, {140, 120});
    EXPECT_EQ(renderer.layerDraws() - drawsBefore, frame.drawsLayer ? 1u : 0u) << frame.what;
    SimViewRenderer fresh(fonts);
    EXPECT_LE(largestDifference(drawn, fresh.render(tree, {140, 120}, kRetina, 0)), 1)
        << frame.what;
    // The card's middle shows its picture.
    const std::uint32_t middle =
        at(drawn, 30 + frame.x + frame.width * frame.scale / 2, 30 + height * frame.scale / 2);
    EXPECT_NEAR(alpha(middle), 255 * frame.opacity, 1) << frame.what;
    EXPECT_GT(frame.picture == &redCapture ? red(middle) : blue(middle), 100) << frame.what;
  }
}

}  // namespace
}  // namespace moxel::sim
