#include "core/movie_dimensions.h"

#include <gtest/gtest.h>

namespace moxel {
namespace {

struct DimensionsCase {
  Size points;
  double scale;
  MovieDimensions expected;
};

TEST(MovieDimensions, EvenSidesLongestAtMost3840AndFiveBitsPerPixel) {
  const DimensionsCase cases[] = {
      {{2560, 1440}, 2, {3840, 2160, 41'472'000}},
      {{1512, 982}, 2, {3024, 1964, 3024LL * 1964 * 5}},
      {{1365, 767}, 1, {1366, 768, 1366LL * 768 * 5}},
      {{1440, 2560}, 2, {2160, 3840, 41'472'000}},  // portrait
      {{1920, 1080}, 2, {3840, 2160, 41'472'000}},
      {{1, 1}, 1, {2, 2, 20}},  // tiny: never a side of nothing
      {{3, 5}, 1, {4, 6, 120}},
      {{0, 900}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points.width << "x" << c.points.height << "@" << c.scale);
    EXPECT_EQ(movieDimensions(c.points, c.scale), c.expected);
  }
}

TEST(MovieDimensions, CropRectIsTheAreaInTheFramesPixels) {
  const Rect display{1512, 0, 1512, 982};  // a second display to the right
  EXPECT_EQ(frameCropRect(display, display, 2), (Rect{0, 0, 3024, 1964}));
  EXPECT_EQ(frameCropRect({1512 + 378, 245.5, 756, 491}, display, 2), (Rect{756, 491, 1512, 982}));
  EXPECT_EQ(frameCropRect({10.25, 20.5, 100, 50}, {0, 0, 800, 600}, 1),
            (Rect{10.25, 20.5, 100, 50}));
}

}  // namespace
}  // namespace moxel
