// A window's picture kept in tiles must be the picture it was made from, pixel for pixel, while
// holding memory only where something shows.
#include "platform/sim/desktop/sim_tiled_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace moxel {
namespace {

using sim::SimTiledPicture;

Image picture(int width, int height, const std::function<std::uint32_t(int, int)>& at) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = at(x, y);
  }
  return Image(width, height, std::move(pixels));
}

TEST(SimTiledPictureTest, HoldsOnlyTheTilesThatShowSomethingAndGivesBackTheSamePixels) {
  constexpr int t = SimTiledPicture::kTileSize;
  struct Row {
    std::string name;
    int width;
    int height;
    std::function<std::uint32_t(int, int)> at;
    std::size_t tiles;  // kept
    bool whole;         // kept as the image itself
  };
  const std::vector<Row> rows = {
      {"small, kept whole though clear", 300, 200, [](int, int) { return 0u; }, 1, true},
      {"display-sized and clear", 2880, 1800, [](int, int) { return 0u; }, 0, false},
      {"a ring one pixel wide", 2880, 1800,
       [](int x, int y) {
         return (x == 100 || x == 2779 || y == 100 || y == 1699) && x >= 100 && x <= 2779 &&
                        y >= 100 && y <= 1699
                    ? 0x80406080u
                    : 0u;
       },
       // Its top and bottom cross columns 1 to 43, its sides rows 1 to 26; the corners
       // are shared.
       2 * 43 + 2 * 26 - 4, false},
      {"one pixel in the last, partial row of tiles", 2880, 1800,
       [](int x, int y) { return x == 2879 && y == 1799 ? 0x01000000u : 0u; }, 1, false},
      {"a colour with no alpha still counts", 2880, 1800,
       [](int x, int y) { return x == 5 && y == 5 ? 0x00FF0000u : 0u; }, 1, false},
      {"mostly drawn, kept whole", 1024, 1024,
       [](int x, int) { return x < 1000 ? 0xFF000000u : 0u; }, 1, true},
  };
  for (const Row& row : rows) {
    const Image image = picture(row.width, row.height, row.at);
    const SimTiledPicture tiled(image);
    EXPECT_EQ(tiled.width(), row.width) << row.name;
    EXPECT_EQ(tiled.height(), row.height) << row.name;
    EXPECT_EQ(tiled.tiles().size(), row.tiles) << row.name;
    EXPECT_EQ(tiled.image().sharesPixelsWith(image), row.whole) << row.name;
    EXPECT_TRUE(samePixels(tiled.image(), image)) << row.name;
    if (!row.whole) {
      EXPECT_LE(tiled.pixelBytes(), row.tiles * t * t * 4) << row.name;
    }
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 100}, {2779, 1699}, {2879, 1799}, {5, 5}}) {
      if (x < row.width && y < row.height) {
        EXPECT_EQ(tiled.pixel(x, y), image.pixel(x, y)) << row.name << " at " << x << ", " << y;
      }
    }
  }
}

TEST(SimTiledPictureTest, CopiesShareTheirTilesAndANullPictureHasNone) {
  const Image image = picture(2000, 2000, [](int x, int y) { return x == y ? 0xFFFFFFFFu : 0u; });
  const SimTiledPicture tiled(image);
  const SimTiledPicture copy = tiled;
  EXPECT_TRUE(copy.sharesPixelsWith(tiled));
  EXPECT_FALSE(SimTiledPicture(image).sharesPixelsWith(tiled));

  const SimTiledPicture none;
  EXPECT_TRUE(none.isNull());
  EXPECT_TRUE(none.tiles().empty());
  EXPECT_TRUE(none.image().isNull());
  EXPECT_TRUE(SimTiledPicture(Image()).isNull());
}

}  // namespace
}  // namespace moxel
