// The ink drawn into the part of the display it lies in holds exactly the pixels the whole
// display's picture holds there, and nothing of the ink lies outside that part: the overlay
// shows the smaller picture in place of the whole one.
#include "capabilities/recording/ink_raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace moxel {
namespace {

struct InkCase {
  const char* what;
  std::function<void(Ink&)> draw;
  bool coversTheDisplay = false;
};

Ink inked(const InkCase& c) {
  Ink ink;
  c.draw(ink);
  return ink;
}

void stroke(Ink& ink, std::vector<Point> points, bool finish = true) {
  ink.beginStroke(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) ink.extendStroke(points[i]);
  if (finish) ink.endStroke();
}

TEST(InkRasterTest, TheInksAreaHoldsTheWholePicturesPixelsAndAllInk) {
  constexpr int width = 320, height = 200;
  const InkCase cases[] = {
      {"a pen stroke",
       [](Ink& ink) {
         ink.press(InkKey::pen);
         stroke(ink, {{20, 30}, {60, 35}, {90, 70}});
       }},
      {"a dot",
       [](Ink& ink) {
         ink.press(InkKey::pen);
         stroke(ink, {{80.3, 40.7}});
       }},
      {"a stroke in progress over a highlighter's",
       [](Ink& ink) {
         ink.press(InkKey::highlighter);
         stroke(ink, {{10, 90}, {150, 92}});
         ink.press(InkKey::pen);
         stroke(ink, {{70, 60}, {72, 95}, {75, 99.5}}, false);
       }},
      {"past every edge",
       [](Ink& ink) {
         ink.press(InkKey::highlighter);
         stroke(ink, {{-20, -10}, {100, 50}, {170, 120}});
       },
       true},
      {"off the display",
       [](Ink& ink) {
         ink.press(InkKey::pen);
         stroke(ink, {{200, 150}, {260, 180}});
       }},
  };
  for (const double scale : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at scale " << scale);
      const Ink ink = inked(c);
      const int w = int(width / 2 * scale), h = int(height / 2 * scale);
      const Image whole = rasterizeInk(ink, w, h, scale);
      const InkPicture part = rasterizeInkArea(ink, w, h, scale);
      ASSERT_FALSE(whole.isNull());
      int inkOutside = 0, differing = 0, inkInside = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool inside = !part.image.isNull() && x >= part.x && y >= part.y &&
                              x < part.x + part.image.width() && y < part.y + part.image.height();
          if (!inside) {
            inkOutside += whole.pixel(x, y) != 0 ? 1 : 0;
            continue;
          }
          const std::uint32_t mine = part.image.pixel(x - part.x, y - part.y);
          differing += mine != whole.pixel(x, y) ? 1 : 0;
          inkInside += mine != 0 ? 1 : 0;
        }
      }
      EXPECT_EQ(inkOutside, 0);
      EXPECT_EQ(differing, 0);
      if (std::string(c.what) == "off the display") {
        EXPECT_TRUE(part.image.isNull());
      } else {
        EXPECT_GT(inkInside, 0);
        // The part is the ink's neighbourhood, not the display.
        if (!c.coversTheDisplay) {
          EXPECT_LT(part.image.width() * part.image.height(), w * h);
        }
      }
    }
  }
}

TEST(InkRasterTest, NoInkNoPicture) {
  Ink ink;
  ink.press(InkKey::pen);
  EXPECT_TRUE(rasterizeInk(ink, 100, 100, 1).isNull());
  EXPECT_TRUE(rasterizeInkArea(ink, 100, 100, 1).image.isNull());
  stroke(ink, {{10, 10}, {20, 20}});
  EXPECT_TRUE(rasterizeInkArea(ink, 0, 100, 1).image.isNull());
}

}  // namespace
}  // namespace moxel
