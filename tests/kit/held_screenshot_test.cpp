// A card's point size decides how big a pasted or saved capture shows; a broken scale must not
// turn it into infinities or NaNs on its way into an image file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes.h"
#include "kit/held_screenshot.h"
#include "platform/sim/desktop/sim_random_source.h"
#include "platform/sim/images/sim_image_codec.h"

namespace moxel {
namespace {

using test::FakeImageCodec;

Image blankImage(int width, int height) {
  return Image(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFF336699));
}

HeldScreenshot screenshot(const Image& image, double scale) {
  return HeldScreenshot(Uuid::version4(1, 2), image, scale, Date{}, false, 8, std::nullopt,
                        std::nullopt);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(HeldScreenshot, PointSizeDividesByAUsableScale) {
  const Image retina = blankImage(2880, 1800);
  const Image small = blankImage(300, 150);
  struct Case {
    const Image& image;
    double scale;
    Size points;
    double encodedScale;
  };
  const Case cases[] = {
      {retina, 2, {1440, 900}, 2},          {retina, 1, {2880, 1800}, 1},
      {small, 1.5, {200, 100}, 1.5},        {retina, 0, {2880, 1800}, 1},
      {retina, -2, {2880, 1800}, 1},        {retina, kNaN, {2880, 1800}, 1},
      {retina, kInfinity, {2880, 1800}, 1}, {retina, -kInfinity, {2880, 1800}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const HeldScreenshot card = screenshot(c.image, c.scale);
    EXPECT_EQ(card.pointSize(), c.points);

    FakeImageCodec codec;
    EXPECT_EQ(card.pngData(codec), Bytes{'P'});
    EXPECT_EQ(card.tiffData(codec), Bytes{'T'});
    EXPECT_EQ(codec.pngScales, std::vector<double>{c.encodedScale});
    EXPECT_EQ(codec.tiffScales, std::vector<double>{c.encodedScale});
  }
}

// Through the real encoder: the files carry the point size, the pixels stay as captured.
TEST(HeldScreenshot, EncodedFilesReadBackAtThePointSize) {
  const sim::SimImageCodec codec;
  const Image image = blankImage(2880, 1800);
  const std::pair<double, Size> cases[] = {{2, {1440, 900}}, {kNaN, {2880, 1800}}};
  for (const auto& [scale, points] : cases) {
    SCOPED_TRACE(scale);
    const HeldScreenshot card = screenshot(image, scale);
    for (const auto& data : {card.pngData(codec), card.tiffData(codec)}) {
      ASSERT_TRUE(data);
      const auto decoded = codec.decode(*data);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->image.width(), 2880);
      EXPECT_EQ(decoded->image.height(), 1800);
      EXPECT_NEAR(decoded->pointWidth, points.width, 0.5);
      EXPECT_NEAR(decoded->pointHeight, points.height, 0.5);
    }
  }
}

TEST(HeldScreenshot, EncodesAfreshAndReportsFailure) {
  const HeldScreenshot card = screenshot(blankImage(4, 4), 2);
  FakeImageCodec codec;
  card.pngData(codec);
  card.pngData(codec);
  EXPECT_EQ(codec.pngScales.size(), 2u);

  codec.fails = true;
  EXPECT_FALSE(card.pngData(codec));
  EXPECT_FALSE(card.tiffData(codec));
}

// Ids come from the platform's randomness, one for every card made.
TEST(HeldScreenshot, EveryCardGetsItsOwnId) {
  sim::SimRandomSource random(1);
  const Image image = blankImage(8, 8);
  const HeldScreenshot first(random.uuid(), image, 2, Date{}, false, 8, std::nullopt, std::nullopt);
  const HeldScreenshot second(random.uuid(), image, 2, Date{}, false, 8, std::nullopt,
                              std::nullopt);

  EXPECT_NE(first.id(), second.id());
  EXPECT_FALSE(first.id().isNil());
  EXPECT_TRUE(first.image().sharesPixelsWith(second.image()));
  // A copy is the same card.
  const HeldScreenshot copy = first;
  EXPECT_EQ(copy.id(), first.id());
}

TEST(HeldScreenshot, RecordingCardsCarryTheirMovie) {
  const Date at = Date{std::chrono::seconds{1767621787}};
  const HeldScreenshot movie(Uuid::version4(3, 4), blankImage(16, 9), 2, at, true, -12,
                             "/tmp/Screen Recording.mov", 42.5);
  EXPECT_TRUE(movie.isMovie());
  EXPECT_EQ(movie.movie(), std::filesystem::path("/tmp/Screen Recording.mov"));
  EXPECT_EQ(movie.duration(), 42.5);
  EXPECT_TRUE(movie.kept());
  EXPECT_EQ(movie.tilt(), -12);
  EXPECT_EQ(movie.capturedAt(), at);

  const HeldScreenshot still = screenshot(blankImage(16, 9), 2);
  EXPECT_FALSE(still.isMovie());
  EXPECT_FALSE(still.duration());
}

TEST(UsableScale, KeepsOnlyPositiveFiniteScales) {
  const std::pair<double, double> cases[] = {
      {2, 2}, {0.5, 0.5}, {1, 1}, {0, 1}, {-0.0, 1}, {-1, 1}, {kNaN, 1}, {kInfinity, 1},
  };
  for (const auto& [scale, usable] : cases) EXPECT_EQ(usableScale(scale), usable) << scale;
}

}  // namespace
}  // namespace moxel
