// The companion's shared look: the interface font by weight, the glass shadow's strengths and
// the card shadow that must never show through the card it sits behind.
#include "kit/ui/theme.h"

#include <gtest/gtest.h>

#include "kit/ui/card_shadow.h"
#include "platform/sim/render/sim_fonts.h"
#include "platform/sim/render/sim_view_renderer.h"
#include "support/fixed_advance_measurer.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

TEST(ThemeTest, FontFaceFollowsTheWeightWithHeavierWeightsOnSemibold) {
  struct Row {
    FontWeight weight;
    std::string_view face;
    FontWeight drawnWeight;
  };
  const Row rows[] = {
      {FontWeight::ultraLight, "Barlow-Regular", FontWeight::regular},
      {FontWeight::light, "Barlow-Regular", FontWeight::regular},
      {FontWeight::regular, "Barlow-Regular", FontWeight::regular},
      {FontWeight::medium, "Barlow-Medium", FontWeight::medium},
      {FontWeight::semibold, "Barlow-SemiBold", FontWeight::semibold},
      {FontWeight::bold, "Barlow-SemiBold", FontWeight::semibold},
      {FontWeight::black, "Barlow-SemiBold", FontWeight::semibold},
  };
  for (const auto& row : rows) {
    const Font font = Theme::font(11, row.weight);
    EXPECT_EQ(Theme::faceName(row.weight), row.face) << int(row.weight);
    EXPECT_EQ(font.weight, row.drawnWeight) << int(row.weight);
    EXPECT_EQ(font.family, "Barlow");
    EXPECT_EQ(font.size, 11);
  }
}

TEST(ThemeTest, GlassShadowStrengthScalesOnlyTheOpacities) {
  struct Row {
    double strength;
    double wide;
    double close;
  };
  for (const Row row : {Row{0, 0, 0}, Row{0.6, 0.054, 0.036}, Row{1, 0.09, 0.06},
                        Row{2, 0.18, 0.12}, Row{-1, 0, 0}}) {
    const auto layers = GlassShadow{row.strength}.layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_NEAR(layers[0].color.alpha, row.wide, 1e-12) << row.strength;
    EXPECT_NEAR(layers[1].color.alpha, row.close, 1e-12) << row.strength;
    EXPECT_EQ(layers[0].radius, 16);
    EXPECT_EQ(layers[0].y, 10);
    EXPECT_EQ(layers[1].radius, 4);
    EXPECT_EQ(layers[1].y, 2);
    EXPECT_EQ(layers[0].x, 0);
    EXPECT_EQ(layers[1].color.opacity(0), Theme::slate.opacity(0));
  }
  const auto shadowed = glassShadow(spacer(), 1);
  ASSERT_NE(shadowed->as<View::ShadowEffect>(), nullptr);
  EXPECT_TRUE(shadowed->as<View::ShadowEffect>()->drawsContent);
}

TEST(ThemeTest, CardShadowWithoutLiftKeepsOnlyItsEdgeLayer) {
  for (const double lift : {0.0, -3.0}) {
    const auto layers = CardShadow{Shape::roundedRectangle(12), lift}.layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_NEAR(layers[0].color.alpha, 0.10, 1e-12);
    EXPECT_EQ(layers[0].radius, 0.8);
    EXPECT_EQ(layers[0].y, 0.6);
    for (int i : {1, 2}) {
      EXPECT_EQ(layers[i].radius, 0) << lift;
      EXPECT_EQ(layers[i].y, 0) << lift;
    }
  }
  const auto lifted = CardShadow{Shape::capsule(), 2}.layers();
  EXPECT_EQ(lifted[1].radius, 10);
  EXPECT_EQ(lifted[1].y, 6);
  EXPECT_EQ(lifted[2].radius, 32);
  EXPECT_EQ(lifted[2].y, 24);
}

// The card is translucent glass; a shadow drawn inside its shape would darken it.
TEST(ThemeTest, CardShadowIsDrawnOnlyOutsideItsShape) {
  sim::SimFonts fonts;
  sim::SimViewRenderer renderer(fonts);
  FixedAdvanceMeasurer measurer;
  const Size window{200, 160};
  const auto view = CardShadow{Shape::roundedRectangle(10), 1}.body()->frame(120, 80);
  const auto tree = layoutView(view, window, measurer);
  const Image image = renderer.render(tree, window, 1, 0);
  // The shape spans x 40...160 and y 40...120.
  const auto alpha = [&](int x, int y) { return image.pixel(x, y) >> 24; };
  EXPECT_EQ(alpha(100, 80), 0u);
  EXPECT_EQ(alpha(50, 50), 0u);
  EXPECT_GT(alpha(100, 126), 0u);  // the shadow falls below the card
  EXPECT_EQ(alpha(100, 3), 0u);
}

}  // namespace
}  // namespace moxel
