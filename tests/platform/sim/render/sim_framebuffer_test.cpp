// The screens' pixels: a capture is only as trustworthy as the framebuffer it is cut from, so
// these check that each window lands where the window server places it, in stacking order,
// with its sharing type honoured, and that a changed desktop is never answered from the cache.
#include "platform/sim/render/sim_framebuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sim/desktop/sim_desktop_builder.h"
#include "platform/sim/render/sim_cairo_drawing.h"
#include "support/sim_desktop_test.h"

namespace moxel {
namespace {

constexpr std::uint32_t kRed = 0xCC2222;
constexpr std::uint32_t kBlue = 0x2244CC;
constexpr std::uint32_t kGreen = 0x22AA44;

std::uint32_t opaque(std::uint32_t rgb) {
  return 0xFF000000u | rgb;
}

Image solid(int width, int height, std::uint32_t argb) {
  return Image(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, argb));
}

class SimFramebufferTest : public SimDesktopTest {
 protected:
  SimFramebufferTest() = default;
  explicit SimFramebufferTest(sim::SimConfig config) : SimDesktopTest(std::move(config)) {}

  sim::SimFramebuffer& framebuffer() { return sim().framebuffer(); }
  sim::SimWindowServer& server() { return sim().desktop().windowServer(); }

  WindowId window(Rect bounds, std::uint32_t fill, int layer = window_layer::normal) {
    const WindowId id = editor.bareWindow(bounds, std::nullopt, layer);
    server().setAppearance(id, {.fill = fill});
    return id;
  }

  // The pixel of the primary display (scale 2) showing the global point.
  std::uint32_t at(const Image& image, Point p) { return image.pixel(int(p.x * 2), int(p.y * 2)); }
  std::uint32_t screenAt(Point p) { return at(*framebuffer().displayImage(1), p); }

  sim::SimDesktopBuilder desk{sim().desktop()};
  sim::SimAppBuilder editor = desk.app("com.example.Editor", "Editor");
};

TEST_F(SimFramebufferTest, EachDisplayHasItsPointsTimesItsScaleInPixels) {
  const auto side = desk.display({1440, 0, 800, 600}, 1);
  const auto odd = desk.display({-1000, 0, 1000, 701}, 1.5);

  struct Row {
    DisplayId display;
    int width;
    int height;
  };
  for (const Row& row : {Row{1, 2880, 1800}, Row{side.id, 800, 600}, Row{odd.id, 1500, 1052}}) {
    const auto image = framebuffer().displayImage(row.display);
    ASSERT_TRUE(image) << row.display;
    EXPECT_EQ(image->width(), row.width) << row.display;
    EXPECT_EQ(image->height(), row.height) << row.display;
  }
  EXPECT_FALSE(framebuffer().displayImage(99));
}

TEST_F(SimFramebufferTest, WindowsLandWhereTheyArePlacedInStackingOrder) {
  const WindowId back = window({100, 100, 400, 300}, kRed);
  const WindowId front = window({300, 200, 400, 300}, kBlue);

  const Image screen = *framebuffer().displayImage(1);
  EXPECT_EQ(at(screen, {150, 150}), opaque(kRed));
  EXPECT_EQ(at(screen, {350, 250}), opaque(kBlue));  // both cover it; the front one shows
  EXPECT_EQ(at(screen, {650, 450}), opaque(kBlue));
  // The desktop shows around the windows; it changes down the screen, not across it.
  const std::uint32_t desktopTop = at(screen, {50, 50});
  EXPECT_EQ(at(screen, {1400, 50}), desktopTop);
  EXPECT_NE(at(screen, {50, 850}), desktopTop);
  EXPECT_NE(desktopTop, opaque(kRed));
  EXPECT_EQ(screen.pixel(200, 200), opaque(kRed));
  EXPECT_NE(screen.pixel(199, 199), opaque(kRed));  // (99.5, 99.5) lies outside the window

  server().orderFront(back);
  EXPECT_EQ(screenAt({350, 250}), opaque(kRed));
  server().setLayer(front, window_layer::floating);
  EXPECT_EQ(screenAt({350, 250}), opaque(kBlue));
}

TEST_F(SimFramebufferTest, AWindowAcrossTwoDisplaysShowsOnBoth) {
  const auto side = desk.display({1440, 0, 800, 600}, 1);
  window({1340, 100, 200, 100}, kGreen);

  EXPECT_EQ(screenAt({1400, 150}), opaque(kGreen));
  const Image right = *framebuffer().displayImage(side.id);
  EXPECT_EQ(right.pixel(50, 150), opaque(kGreen));  // (1490, 150) at scale 1
  EXPECT_NE(right.pixel(150, 150), opaque(kGreen));
}

TEST_F(SimFramebufferTest, OnlyVisibleSharedWindowsAreDrawn) {
  window({100, 100, 400, 300}, kRed);
  const WindowId secret = window({100, 100, 100, 100}, kBlue);
  const WindowId readOnly = window({200, 100, 100, 100}, kGreen);
  const WindowId hidden = window({300, 100, 100, 100}, kBlue);
  sim::SimWindow clear;
  clear.ownerPid = editor.pid();
  clear.bounds = {400, 100, 100, 100};
  clear.alpha = 0;
  clear.appearance.fill = kBlue;
  server().open(clear);
  server().setSharingType(secret, WindowSharingType::none);
  server().setSharingType(readOnly, WindowSharingType::readOnly);
  server().setOnScreen(hidden, false);

  const Image screen = *framebuffer().displayImage(1);
  EXPECT_EQ(at(screen, {150, 150}), opaque(kRed));
  EXPECT_EQ(at(screen, {250, 150}), opaque(kGreen));
  EXPECT_EQ(at(screen, {350, 150}), opaque(kRed));
  EXPECT_EQ(at(screen, {450, 150}), opaque(kRed));
  // Omitted windows leave what lies under them.
  const Image without = *framebuffer().displayImage(1, {.applications = {}, .windows = {readOnly}});
  EXPECT_EQ(at(without, {250, 150}), opaque(kRed));
  const Image noEditor = *framebuffer().displayImage(1, {.applications = {editor.pid()}});
  EXPECT_EQ(at(noEditor, {250, 150}), at(noEditor, {1400, 150}));  // the desktop
}

TEST_F(SimFramebufferTest, TitledWindowsHaveATitleBarAndTextShows) {
  const WindowId id = editor.bareWindow({100, 100, 400, 300}, "Notes.txt");
  server().setAppearance(id, {.fill = 0xFFFFFF, .lines = {"hello world", "second line"}});

  const Image screen = *framebuffer().displayImage(1);
  EXPECT_EQ(at(screen, {490, 105}), opaque(0xE6E6E6));  // right end of the title bar
  EXPECT_EQ(at(screen, {490, 200}), opaque(0xFFFFFF));
  // Somewhere along the first line of text the body is inked.
  const auto line = screen.cropped({220, 2 * 126, 2 * 80, 2 * 16});
  ASSERT_TRUE(line);
  int inked = 0;
  for (int y = 0; y < line->height(); ++y) {
    for (int x = 0; x < line->width(); ++x) inked += line->pixel(x, y) != opaque(0xFFFFFF);
  }
  EXPECT_GT(inked, 50);
}

TEST_F(SimFramebufferTest, TranslucentWindowsBlendWithWhatLiesBehind) {
  window({100, 100, 400, 300}, 0x000000);
  const WindowId veil = window({100, 100, 400, 300}, 0xFFFFFF);
  sim::SimWindow changed = *server().find(veil);
  server().close(veil);
  changed.alpha = 0.5;
  const WindowId half = server().open(changed);

  const std::uint32_t p = screenAt({200, 200});
  EXPECT_NEAR(double((p >> 16) & 0xFF), 128, 1.5);
  EXPECT_EQ(p >> 24, 0xFFu);
  server().setSharingType(half, WindowSharingType::none);
  EXPECT_EQ(screenAt({200, 200}), opaque(0x000000));
}

TEST_F(SimFramebufferTest, AnApplicationsPictureIsStretchedOverItsWindow) {
  auto own = desk.own();
  const WindowId panel = own.bareWindow({600, 300, 100, 50}, std::nullopt, window_layer::floating);
  // Drawn at the display's scale: 200 x 100 pixels for 100 x 50 points.
  std::vector<std::uint32_t> pixels(200 * 100, 0xFF00AA00);
  for (int x = 100; x < 200; ++x) pixels[50 * 200 + x] = 0xFFFF0000;  // one row, right half
  server().setContent(panel, Image(200, 100, std::move(pixels)));

  const Image screen = *framebuffer().displayImage(1);
  EXPECT_EQ(screen.pixel(1200, 600), 0xFF00AA00);
  EXPECT_EQ(screen.pixel(1350, 650), 0xFFFF0000);
  EXPECT_EQ(screen.pixel(1250, 650), 0xFF00AA00);
  EXPECT_EQ(screen.pixel(1350, 651), 0xFF00AA00);

  // A transparent picture shows the desktop through it.
  server().setContent(panel, solid(10, 10, 0x00000000));
  EXPECT_EQ(screenAt({650, 320}), screenAt({1400, 320}));
}

// A window as large as the display that shows only a few strokes keeps only their tiles, and
// the screen shows exactly what laying the whole picture over the windows below shows: laid
// pixel for pixel, and stretched when the picture is not the window's size in pixels.
TEST_F(SimFramebufferTest, APictureThatShowsLittleIsKeptInTilesAndShowsAsTheWholePicture) {
  window({200, 150, 600, 400}, kRed);
  auto own = desk.own();
  const WindowId overlay = own.bareWindow({0, 0, 1440, 900}, std::nullopt, window_layer::floating);
  struct Row {
    const char* name;
    int width;
    int height;
  };
  for (const Row& row : {Row{"pixel for pixel", 2880, 1800}, Row{"stretched", 2000, 1250}}) {
    // A translucent ring that crosses tiles at odd places, and an opaque blot.
    std::vector<std::uint32_t> pixels(std::size_t(row.width) * row.height, 0);
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        const int dx = x - row.width / 3, dy = y - row.height / 2;
        const int d = dx * dx + dy * dy;
        if (d > 300 * 300 && d < 305 * 305) pixels[std::size_t(y) * row.width + x] = 0x80203040u;
        if (x > 1900 && x < 1950 && y > 1000 && y < 1033) {
          pixels[std::size_t(y) * row.width + x] = 0xFF10E020u;
        }
      }
    }
    const Image whole(row.width, row.height, std::move(pixels));
    server().setContent(overlay, whole);
    const auto& kept = server().find(overlay)->appearance.content;
    EXPECT_LT(kept.pixelBytes(), std::size_t(row.width) * row.height * 4 / 10) << row.name;

    const Image shown = *framebuffer().displayImage(1);
    const Image below = *framebuffer().displayImage(1, {.windows = {overlay}});
    std::vector<std::uint32_t> expected(
        below.pixels(), below.pixels() + std::size_t(below.width()) * below.height());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(expected.data()), CAIRO_FORMAT_ARGB32, below.width(),
        below.height(), below.width() * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    sim::paintPicture(cr, whole, {0, 0, 1440, 900});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_TRUE(samePixels(shown, Image(below.width(), below.height(), std::move(expected))))
        << row.name;
  }
}

TEST_F(SimFramebufferTest, GlassBlursWhatLiesBehindItsShapeAndNothingElse) {
  // Black and white stripes 4 points wide, sharp wherever the glass is not.
  const WindowId stripes = editor.bareWindow({100, 100, 400, 200}, std::nullopt);
  std::vector<std::uint32_t> pixels(800 * 400);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i % 800) / 8 % 2 ? 0xFFFFFFFF : 0xFF000000;
  server().setContent(stripes, Image(800, 400, std::move(pixels)));
  auto own = desk.own();
  const WindowId glass = own.bareWindow({150, 150, 200, 60}, std::nullopt, window_layer::floating);
  server().setContent(glass, solid(400, 120, 0x00000000));
  const auto grey = [](std::uint32_t p) { return int((p >> 8) & 0xFF); };
  struct Row {
    const char* name;
    std::vector<sim::SimBackdrop> backdrops;
    bool blurredInside;
  };
  const std::vector<Row> rows = {
      {"no glass", {}, false},
      {"glass over the middle", {{{20, 10, 160, 40}, 20, 12}}, true},
      {"glass without a blur", {{{20, 10, 160, 40}, 20, 0}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server().setBackdrops(glass, row.backdrops);
    // Inside the glass a blurred stripe is a middle grey; a sharp one is black or white.
    const int inside = grey(screenAt({260.5, 180.5}));
    EXPECT_EQ(inside > 60 && inside < 195, row.blurredInside) << inside;
    // Past the glass's rounded corner and outside it the stripes stay sharp.
    for (const Point p : {Point{171, 161}, Point{260.5, 215}, Point{120.5, 120}}) {
      const int outside = grey(screenAt(p));
      EXPECT_TRUE(outside < 8 || outside > 247) << p.x << "," << p.y << ": " << outside;
    }
  }
}

TEST_F(SimFramebufferTest, TheCompositeIsRedrawnOnlyWhenWhatItShowsChanged) {
  const WindowId shown = window({100, 100, 400, 300}, kRed);
  const WindowId hidden = window({300, 300, 100, 100}, kBlue);
  server().setOnScreen(hidden, false);

  const Image first = *framebuffer().displayImage(1);
  const auto count = framebuffer().compositeCount();
  EXPECT_TRUE(framebuffer().displayImage(1)->sharesPixelsWith(first));
  server().setBounds(hidden, {0, 0, 50, 50});  // not on screen: nothing to show
  EXPECT_EQ(framebuffer().compositeCount(), count + 0);
  EXPECT_TRUE(framebuffer().displayImage(1)->sharesPixelsWith(first));

  struct Change {
    const char* what;
    std::function<void()> apply;
    Point point;
    std::uint32_t expected;
  };
  const std::vector<Change> changes = {
      {"moved",
       [&] {
         server().setBounds(shown, {600, 100, 400, 300});
       },
       {650, 150},
       kRed},
      {"appearance", [&] { server().setAppearance(shown, {.fill = kGreen}); }, {650, 150}, kGreen},
      {"shown", [&] { server().setOnScreen(hidden, true); }, {25, 25}, kBlue},
      {"content",
       [&] { server().setContent(hidden, solid(4, 4, 0xFF123456)); },
       {25, 25},
       0x123456},
      {"closed", [&] { server().close(hidden); }, {25, 25}, 0},
  };
  for (const auto& change : changes) {
    change.apply();
    const Image screen = *framebuffer().displayImage(1);
    if (change.expected != 0) {
      EXPECT_EQ(at(screen, change.point), opaque(change.expected)) << change.what;
    } else {
      EXPECT_EQ(at(screen, change.point), at(screen, {1400, 25})) << change.what;
    }
  }
}

TEST_F(SimFramebufferTest, RegionsOnWholePixelsAreCutOthersResampled) {
  window({100, 100, 400, 300}, kRed);
  const Image screen = *framebuffer().displayImage(1);

  const auto cut = framebuffer().region(1, {90, 90, 20, 20}, 40, 40, {}, std::nullopt);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(samePixels(*cut, *screen.cropped({180, 180, 40, 40})));

  // 10.2 points is 20.4 pixels: no whole-pixel cut exists, so it is resampled to the size asked.
  const auto shifted = framebuffer().region(1, {110.2, 110.2, 20, 20}, 40, 40, {}, std::nullopt);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->width(), 40);
  EXPECT_EQ(shifted->pixel(20, 20), opaque(kRed));
  const auto scaledDown = framebuffer().region(1, {0, 0, 1440, 900}, 144, 90, {}, std::nullopt);
  ASSERT_TRUE(scaledDown);
  EXPECT_EQ(scaledDown->pixel(30, 20), opaque(kRed));

  EXPECT_FALSE(framebuffer().region(1, {0, 0, 0, 10}, 10, 10, {}, std::nullopt));
  EXPECT_FALSE(framebuffer().region(1, {0, 0, 10, 10}, 0, 10, {}, std::nullopt));
  EXPECT_FALSE(framebuffer().region(7, {0, 0, 10, 10}, 10, 10, {}, std::nullopt));
}

TEST_F(SimFramebufferTest, ThePointerIsDrawnOnlyWhenAsked) {
  window({100, 100, 400, 300}, kRed);
  const Point tip{200, 200};
  const auto plain = framebuffer().region(1, {190, 190, 40, 40}, 80, 80, {}, std::nullopt);
  const auto pointer = framebuffer().region(1, {190, 190, 40, 40}, 80, 80, {}, tip);
  ASSERT_TRUE(plain && pointer);
  // Inside the arrow, 2 points right of its left edge and 8 down from its tip.
  EXPECT_EQ(plain->pixel(24, 36), opaque(kRed));
  EXPECT_EQ(pointer->pixel(24, 36), opaque(0x000000));
  // The display's own image never shows it.
  EXPECT_EQ(screenAt({202, 208}), opaque(kRed));
}

TEST_F(SimFramebufferTest, AWindowAloneShowsOnlyItselfAtTheScaleAsked) {
  const WindowId back = window({100, 100, 400, 300}, kRed);
  window({150, 150, 100, 100}, kBlue);

  const auto alone = framebuffer().windowImage(back, 2);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->width(), 800);
  EXPECT_EQ(alone->height(), 600);
  EXPECT_EQ(alone->pixel(150, 150), opaque(kRed));  // under the blue window on screen

  server().setSharingType(back, WindowSharingType::none);
  EXPECT_FALSE(framebuffer().windowImage(back, 2));
  EXPECT_FALSE(framebuffer().windowImage(12345, 2));
}

// A small display at a scale that puts most edges between pixels.
class SimFramebufferDamageTest : public SimFramebufferTest {
 protected:
  SimFramebufferDamageTest()
      : SimFramebufferTest(sim::SimConfig{
            .desktop = {.primaryDisplayBounds = {0, 0, 960, 600}, .primaryDisplayScale = 1.5}}) {}
};

TEST_F(SimFramebufferDamageTest, ADrawingOfWhatChangedEqualsAWholeDrawing) {
  // Edges off whole pixels, text, a picture, a translucent window: what a partial redraw could
  // get wrong at its borders.
  const WindowId notes = editor.bareWindow({100.25, 80.5, 400, 300}, "Notes.txt");
  server().setAppearance(notes, {.fill = 0xFFFFFF, .lines = {"hello world", "second line"}});
  const WindowId board = window({300.75, 200.25, 420, 260}, kGreen);
  std::vector<std::uint32_t> stripes(64 * 32);
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 3 ? 0xFF3366CC : 0xFFFFEE00;
  server().setAppearance(board, {.fill = 0xFBFBF8,
                                 .marks = {{.kind = sim::SimWindowMark::Kind::picture,
                                            .frame = {20.5, 40.25, 150, 75},
                                            .picture = Image(64, 32, stripes)},
                                           {.kind = sim::SimWindowMark::Kind::text,
                                            .frame = {20, 130, 200, 18},
                                            .text = "pasted text"}}});
  const WindowId veil = window({600, 500, 300, 200}, kBlue);
  sim::SimWindow translucent = *server().find(veil);
  server().close(veil);
  translucent.alpha = 0.4;
  const WindowId half = server().open(translucent);
  // Glass over the board and the notes blurs them: what changes under it, or near enough for
  // the blur to read it, draws the glass again.
  const WindowId glass =
      desk.own().bareWindow({280.5, 150.25, 220, 90}, std::nullopt, window_layer::floating);
  server().setContent(glass, solid(330, 135, 0x40FFFFFF));
  server().setBackdrops(glass, {{{10.25, 10.5, 200, 60}, 30, 10}});
  sim::SimInput& pointer = sim().desktop().input();
  pointer.moveTo({250.3, 190.7});
  sim::SimStatusItemPicture glyph{solid(36, 34, 0xFF000000), 2, {18, 17}, 20};

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"moved",
       [&] {
         server().setBounds(board, {340.5, 230.25, 420, 260});
       }},
      {"resized",
       [&] {
         server().setBounds(notes, {100.25, 80.5, 520.5, 333.3});
       }},
      {"raised", [&] { server().orderFront(notes); }},
      {"lowered", [&] { server().orderBack(notes); }},
      {"layered", [&] { server().setLayer(board, window_layer::floating); }},
      {"translucent moved",
       [&] {
         server().setBounds(half, {580.5, 430.5, 300, 200});
       }},
      {"text changed",
       [&] {
         server().setAppearance(notes, {.fill = 0xFFFFFF, .lines = {"hello", "world", "!"}});
       }},
      {"pointer moved",
       [&] {
         pointer.moveTo({420.6, 310.2});
       }},
      {"pointer larger", [&] { server().setPointerScale(2.5); }},
      {"status item", [&] { server().setMenuBar({.statusItems = {glyph}}); }},
      {"menu opened",
       [&] {
         server().setMenuBar({.statusItems = {glyph},
                              .openMenu = sim::SimOpenMenu{
                                  .levels = {{{.title = "Holding 1 screenshot", .enabled = false},
                                              {.title = "Notes", .hasSubmenu = true},
                                              {.separator = true},
                                              {.title = "Quit"}},
                                             {{.title = "Pen", .checked = true}}},
                                  .openedAt = {1}}});
       }},
      {"menu closed", [&] { server().setMenuBar({.statusItems = {glyph}}); }},
      {"front application", [&] { sim().desktop().applications().bringToFront(editor.pid()); }},
      {"near the glass",
       [&] {
         server().setBounds(half, {502.5, 225.5, 300, 200});
       }},
      {"glass moved",
       [&] {
         server().setBounds(glass, {300.25, 160.75, 220, 90});
       }},
      {"closed", [&] { server().close(board); }},
  };
  // The first drawings are whole; every one after them draws only what changed. A framebuffer
  // keeps one composite, so the screen as the user sees it and a capture's view are looked at
  // through a framebuffer each, as a snapshot and a capture stream would look at them.
  sim::SimFramebuffer captures(sim().desktop().displays(), server(), &pointer);
  const auto partialCount = [&] {
    return framebuffer().partialCompositeCount() + captures.partialCompositeCount();
  };
  framebuffer().screenImage(1);
  captures.displayImage(1);
  for (const auto& change : changes) {
    change.apply();
    const auto partialBefore = partialCount();
    const Image screen = *framebuffer().screenImage(1);
    const Image captured = *captures.displayImage(1);
    EXPECT_GT(partialCount(), partialBefore) << change.what;
    sim::SimFramebuffer whole(sim().desktop().displays(), server(), &pointer);
    EXPECT_TRUE(samePixels(screen, *whole.screenImage(1))) << change.what;
    EXPECT_TRUE(samePixels(captured, *whole.displayImage(1))) << change.what;
  }
}

TEST_F(SimFramebufferTest, AnImageHandedOutNeverChangesUnderItsHolder) {
  const WindowId shown = window({100, 100, 400, 300}, kRed);
  const Image before = *framebuffer().displayImage(1);
  const std::uint32_t red = at(before, {150, 150});

  server().setAppearance(shown, {.fill = kGreen});
  const Image after = *framebuffer().displayImage(1);
  EXPECT_EQ(at(after, {150, 150}), opaque(kGreen));
  EXPECT_EQ(at(before, {150, 150}), red);
}

// Past a handful of kept composites the oldest gives way, and a new one is drawn over its
// pixels: what it shows is exactly a fresh drawing, and an image handed out earlier and still
// held keeps what it showed.
TEST_F(SimFramebufferTest, ACompositeDrawnOverAnOldOnesPixelsShowsOnlyItsOwnScene) {
  const WindowId red = window({100, 100, 400, 300}, kRed);
  const WindowId blue = window({300, 200, 400, 300}, kBlue);
  const WindowId green = window({900, 500, 200, 200}, kGreen);
  const std::vector<sim::SimFramebuffer::Omissions> omissions = {{},
                                                                 {.windows = {red}},
                                                                 {.windows = {blue}},
                                                                 {.windows = {green}},
                                                                 {.windows = {red, blue}},
                                                                 {.windows = {red, green}},
                                                                 {.windows = {blue, green}},
                                                                 {.windows = {red, blue, green}},
                                                                 {},
                                                                 {.windows = {red}}};
  const Image held = *framebuffer().displayImage(1, {.windows = {blue}});
  const Image heldCopy =
      Image(held.width(), held.height(),
            std::vector<std::uint32_t>(held.pixels(),
                                       held.pixels() + std::size_t(held.width()) * held.height()));
  for (std::size_t i = 0; i < omissions.size(); ++i) {
    const Image drawn = *framebuffer().displayImage(1, omissions[i]);
    sim::SimFramebuffer fresh(sim().desktop().displays(), server());
    EXPECT_TRUE(samePixels(drawn, *fresh.displayImage(1, omissions[i]))) << i;
  }
  EXPECT_TRUE(samePixels(held, heldCopy));
  EXPECT_EQ(at(held, {350, 250}), opaque(kRed));
}

TEST_F(SimFramebufferTest, TheScreenShowsThePointerAboveEveryWindowAndTheMenuBar) {
  const WindowId top = window({100, 100, 400, 300}, kRed, window_layer::screenSaver);
  sim().desktop().input().moveTo({200, 200});

  const Image screen = *framebuffer().screenImage(1);
  // Inside the arrow, 2 points right of its left edge and 8 down from its tip.
  EXPECT_EQ(at(screen, {202, 208}), opaque(0x000000));
  EXPECT_EQ(at(screen, {300, 300}), opaque(kRed));
  // Captures leave it out, and the menu bar.
  EXPECT_EQ(at(*framebuffer().displayImage(1), {202, 208}), opaque(kRed));
  EXPECT_NE(at(screen, {700, 10}), at(*framebuffer().displayImage(1), {700, 10}));

  server().setPointerScale(3);
  const Image larger = *framebuffer().screenImage(1);
  EXPECT_EQ(at(larger, {206, 224}), opaque(0x000000));
  EXPECT_EQ(at(screen, {206, 224}), opaque(kRed));
  server().close(top);
}

}  // namespace
}  // namespace moxel
