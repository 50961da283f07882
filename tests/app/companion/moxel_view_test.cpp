// The companion view read off its laid-out tree: the stack of one to eight cards (the four
// highest drawn, each lower one smaller, further right and up, all tilted from the second card
// on), the movie badge, the hint line, the leave effects and the wobble of a refused drop.
#include "app/companion/moxel_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/theme.h"
#include "support/fixed_advance_measurer.h"
#include "support/sim_desktop_test.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

class MoxelViewTest : public SimDesktopTest {
 protected:
  // A 16:10 capture at scale 2, 160 × 100 points; each card its own colour.
  HeldScreenshot makeCard(double tilt, std::optional<std::filesystem::path> movie = {},
                          std::optional<double> duration = {}) {
    const std::uint32_t colour = 0xFF000000u | (0x101010u * std::uint32_t(++made_));
    return HeldScreenshot(platform().random.uuid(),
                          Image(320, 200, std::vector<std::uint32_t>(320 * 200, colour)), 2,
                          sim().clock().now(), false, tilt, std::move(movie), duration);
  }
  Uuid hold(double tilt = 10) {
    HeldScreenshot card = makeCard(tilt);
    const Uuid id = card.id();
    state.pile().push(std::move(card));
    return id;
  }
  double now() { return sim().clock().monotonicSeconds(); }
  // The tree at `at` seconds from now (the clock itself does not move).
  LaidOutView build(double at = 0) {
    return layoutView(view.body(memory, now() + at), MoxelView::kSize, measurer);
  }
  // Built now and again once every transition is over.
  LaidOutView settled() {
    build();
    return build(2);
  }

  MoxelState state{platform().clock, platform().scheduler, platform().random};
  MoxelView view{state};
  MoxelViewMemory memory;
  FixedAdvanceMeasurer measurer;
  int made_ = 0;
};

template <class Effect>
const Effect& effectOf(const LaidOutView* node) {
  EXPECT_NE(node, nullptr);
  const Effect* effect = node->view->as<Effect>();
  EXPECT_NE(effect, nullptr);
  return *effect;
}

TEST_F(MoxelViewTest, StacksTheFourHighestOfOneToEightCards) {
  struct Row {
    int held;
    std::size_t drawn;
  };
  for (const Row row :
       {Row{1, 1}, Row{2, 2}, Row{3, 3}, Row{4, 4}, Row{5, 4}, Row{6, 4}, Row{7, 4}, Row{8, 4}}) {
    SCOPED_TRACE(row.held);
    state.discardAll();
    memory = MoxelViewMemory();
    std::vector<Uuid> ids;
    for (int i = 0; i < row.held; ++i) ids.push_back(hold(i % 2 ? -8 - i : 9 + i));
    const auto tree = settled();
    EXPECT_EQ(tree.frame, (Rect{0, 0, 200, 170}));
    EXPECT_TRUE(tree.findAll(MoxelView::kDepartingCardTag).empty());
    const auto cards = tree.findAll(MoxelView::kCardTag);
    ASSERT_EQ(cards.size(), row.drawn);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const int depth = int(row.drawn - 1 - i);
      const double factor = 1 - 0.05 * depth;
      const HeldScreenshot& card = state.pile().cards()[std::size_t(row.held) - row.drawn + i];
      // Laid out at the top-left of the padded area, then shifted right and up by depth.
      EXPECT_EQ(cards[i]->frame.origin(), (Point{18, 18}));
      EXPECT_NEAR(cards[i]->frame.width, 112 * factor, 1e-9);
      EXPECT_NEAR(cards[i]->frame.height, 84 * factor, 1e-9);
      EXPECT_EQ(cards[i]->restingFrame.origin(), (Point{18.0 + 3 * depth, 18.0 - 4 * depth}));
      // The picture is the card's own, fitted at 16:10 into its box.
      const auto* picture = cards[i]->find(MoxelView::kPictureTag);
      ASSERT_NE(picture, nullptr);
      const auto& image = picture->children.front();
      EXPECT_TRUE(image.view->as<View::Picture>()->image.sharesPixelsWith(card.image()));
      EXPECT_NEAR(image.frame.width, 112 * factor, 1e-9);
      EXPECT_NEAR(image.frame.height, 70 * factor, 1e-9);
      // A lone card stands straight; from two cards on each shows its own lean.
      const double tilt = row.held < 2 ? 0 : card.tilt();
      EXPECT_EQ(
          effectOf<View::RotationEffect>(cards[i]->find(MoxelView::kTiltTag)).degrees.finalValue(),
          tilt);
      // Only the highest card casts the full glass shadow.
      const bool top = i + 1 == cards.size();
      EXPECT_NEAR(
          effectOf<View::ShadowEffect>(cards[i]->find(MoxelView::kShadowTag)).layers[0].color.alpha,
          top ? 0.09 : 0.054, 1e-12);
    }
  }
}

TEST_F(MoxelViewTest, ACardPushedBelowTheFourHighestLeavesWithATransition) {
  for (int i = 0; i < 4; ++i) hold();
  settled();
  hold();
  const auto leaving = build(0.05);
  ASSERT_EQ(leaving.findAll(MoxelView::kDepartingCardTag).size(), 1u);
  ASSERT_EQ(leaving.findAll(MoxelView::kCardTag).size(), 4u);
  // Fading and shrinking toward its top-left corner.
  const auto* departing = leaving.find(MoxelView::kDepartingCardTag);
  const auto& fade = effectOf<View::OpacityEffect>(&departing->children.front().children.front());
  EXPECT_LT(fade.opacity.valueAt(now() + 0.05), 1);
  EXPECT_EQ(fade.opacity.finalValue(), 0);
  EXPECT_TRUE(build(2).findAll(MoxelView::kDepartingCardTag).empty());

  // Letting go of the top cards brings the lowest back in.
  state.discardAll();
  for (int i = 0; i < 5; ++i) hold();
  settled();
  state.dissolve();
  sim().scheduler().advance(0.3);
  const auto back = settled();
  const auto cards = back.findAll(MoxelView::kCardTag);
  ASSERT_EQ(cards.size(), 4u);
  const auto& lowest = cards.front()->find(MoxelView::kPictureTag)->children.front();
  EXPECT_TRUE(lowest.view->as<View::Picture>()->image.sharesPixelsWith(
      state.pile().cards().front().image()));
}

TEST_F(MoxelViewTest, LetGoCardsLeaveAsTheirStyleSaysAndTheTopKeepsItsStatusWhileDropping) {
  const Uuid lower = hold(12);
  const Uuid top = hold(-9);
  settled();
  state.deliver({top}, "pasted");
  sim().scheduler().advance(0.01);  // the delivery's first turn restyles the card to drop
  ASSERT_EQ(state.pile().style(top), LeaveStyle::drop);
  auto tree = build();
  auto cards = tree.findAll(MoxelView::kCardTag);
  ASSERT_EQ(cards.size(), 2u);
  const auto* dropping = cards[1]->find(MoxelView::kLeaveTag);
  // Outside in: opacity, blur, scale.
  const auto& opacity = effectOf<View::OpacityEffect>(dropping);
  const auto& blur = effectOf<View::BlurEffect>(&dropping->children.front());
  const auto& scale = effectOf<View::ScaleEffect>(&dropping->children.front().children.front());
  EXPECT_EQ(opacity.opacity.finalValue(), 0);
  EXPECT_EQ(blur.radius.finalValue(), 0);
  EXPECT_EQ(scale.factor.finalValue(), 0.35);
  EXPECT_EQ(scale.anchor, UnitPoint::topLeading());
  ASSERT_TRUE(scale.factor.animation.has_value());
  EXPECT_EQ(scale.factor.animation->curve, AnimationCurve::easeIn);
  EXPECT_EQ(scale.factor.animation->durationSeconds, 0.26);
  EXPECT_NEAR(
      effectOf<View::ShadowEffect>(cards[1]->find(MoxelView::kShadowTag)).layers[0].color.alpha,
      0.09, 1e-12);

  sim().scheduler().advance(1);
  settled();
  state.dissolve();
  ASSERT_EQ(state.pile().style(lower), LeaveStyle::dissolve);
  tree = build();
  const auto* dissolving = tree.find(MoxelView::kCardTag)->find(MoxelView::kLeaveTag);
  EXPECT_EQ(effectOf<View::OpacityEffect>(dissolving).opacity.finalValue(), 0);
  EXPECT_EQ(effectOf<View::BlurEffect>(&dissolving->children.front()).radius.finalValue(), 7);
  const auto& shrink = effectOf<View::ScaleEffect>(&dissolving->children.front().children.front());
  EXPECT_EQ(shrink.factor.finalValue(), 0.72);
  EXPECT_EQ(shrink.anchor, UnitPoint::center());
  EXPECT_EQ(shrink.factor.animation->durationSeconds, 0.22);
}

TEST_F(MoxelViewTest, ARecordingCardCarriesItsBadgeInItsBottomLeftCorner) {
  struct Row {
    std::optional<std::filesystem::path> movie;
    std::optional<double> duration;
    bool badge;
    std::optional<std::string> label;
  };
  const Row rows[] = {
      {"/tmp/a.mov", 754.2, true, "12:34"},
      {"/tmp/b.mov", std::nullopt, true, std::nullopt},
      {std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const auto& row : rows) {
    state.discardAll();
    memory = MoxelViewMemory();
    state.pile().push(makeCard(0, row.movie, row.duration));
    const auto tree = settled();
    const auto* badge = tree.find(MovieBadge::kTag);
    ASSERT_EQ(badge != nullptr, row.badge);
    if (!badge) continue;
    const auto* picture = tree.find(MoxelView::kPictureTag);
    EXPECT_EQ(badge->frame.x, picture->frame.x);
    EXPECT_EQ(badge->frame.maxY(), picture->frame.maxY());
    const auto* label = tree.find(MovieBadge::kLabelTag);
    ASSERT_EQ(label != nullptr, row.label.has_value());
    if (!label) continue;
    const auto* text = label->view->as<View::Text>();
    EXPECT_EQ(text->string, *row.label);
    EXPECT_EQ(text->style.font, (Font{"Barlow", FontWeight::semibold, 9, true}));
    EXPECT_EQ(text->style.color, Color::white());
  }
}

TEST(MovieBadgeTest, LabelRoundsToWholeSecondsHalvesAwayFromZero) {
  struct Row {
    double seconds;
    const char* label;
  };
  for (const Row row :
       {Row{5, "0:05"}, Row{59.5, "1:00"}, Row{754.2, "12:34"}, Row{0.49, "0:00"},
        Row{3600, "60:00"}, Row{-3, "0:00"}, Row{NAN, "0:00"}, Row{INFINITY, "0:00"}}) {
    EXPECT_EQ(MovieBadge::label(row.seconds), row.label) << row.seconds;
  }
}

TEST_F(MoxelViewTest, TheHintLineSitsUnderTheCardsAtItsNaturalWidthOnlyWhileCardsAreHeld) {
  state.flashHint("double-click to paste", 5);
  EXPECT_EQ(settled().find(MoxelView::kHintTag), nullptr);  // nothing held: no hint

  hold();
  hold();
  const std::string long_ = "saved · shake to let go · double-click a text box to paste it there";
  state.flashHint(long_, 5);
  const auto tree = settled();
  const auto* hint = tree.find(MoxelView::kHintTag);
  ASSERT_NE(hint, nullptr);
  const auto* text = hint->view->as<View::Text>();
  EXPECT_EQ(text->string, long_);
  EXPECT_EQ(text->style.font, Theme::font(11, FontWeight::medium));
  EXPECT_EQ(text->style.color, Theme::muted);
  // Two points in from the cards' left edge, seven below the top card, one line, uncut.
  EXPECT_EQ(hint->frame.origin(), (Point{20, 18 + 84 + 7}));
  EXPECT_EQ(hint->frame.width, FixedAdvanceMeasurer::kAdvance * 67);
  EXPECT_GT(hint->frame.maxX(), MoxelView::kSize.width);
  EXPECT_EQ(hint->frame.height, 11 * FixedAdvanceMeasurer::kLineHeightFactor);

  // Cleared, it fades out as it read.
  state.discardAll();
  hold();
  const auto fading = build(0.05);
  const auto* leaving = fading.find(MoxelView::kHintTag);
  ASSERT_NE(leaving, nullptr);
  EXPECT_EQ(leaving->view->as<View::Text>()->string, long_);
  EXPECT_EQ(build(1).find(MoxelView::kHintTag), nullptr);
}

// A notice tells what no card can (a recording that could not start), so it shows with no card
// held; a hint that follows it is a card's hint again and shows only with cards.
TEST_F(MoxelViewTest, ANoticeShowsWithNoCardHeldUntilItClears) {
  state.notify("recording couldn't start", 2.8);
  const auto tree = settled();
  const auto* hint = tree.find(MoxelView::kHintTag);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->view->as<View::Text>()->string, "recording couldn't start");

  sim().scheduler().advance(3);
  EXPECT_EQ(settled().find(MoxelView::kHintTag), nullptr);
  state.notify("recording couldn't start", 2.8);
  state.flashHint("double-click to paste", 5);
  EXPECT_EQ(settled().find(MoxelView::kHintTag), nullptr);
}

TEST_F(MoxelViewTest, ARefusedDropWobblesTheTopCardThreeTimesAndItComesToRest) {
  hold();
  hold();
  settled();
  state.reject("can't paste here");
  const double t = now();
  const auto tree = build();
  const auto cards = tree.findAll(MoxelView::kCardTag);
  ASSERT_EQ(cards.size(), 2u);
  const auto wobbleOf = [](const LaidOutView* card) {
    return effectOf<View::OffsetEffect>(&card->children.front()).x;
  };
  const AnimatedValue top = wobbleOf(cards[1]);
  ASSERT_TRUE(top.animation.has_value());
  EXPECT_EQ(top.animation->curve, AnimationCurve::easeInOut);
  EXPECT_EQ(top.animation->durationSeconds, 0.42);
  double widest = 0;
  int swings = 0;
  double previous = 0;
  for (int step = 1; step < 420; ++step) {
    const double x = top.valueAt(t + step * 0.001);
    widest = std::max(widest, std::abs(x));
    if ((x > 0) != (previous > 0) && std::abs(x) > 0.5) ++swings;
    if (std::abs(x) > 0.5) previous = x;
  }
  EXPECT_GT(widest, 4);
  EXPECT_LE(widest, 7);
  EXPECT_EQ(swings, 6);  // three times left and right
  EXPECT_NEAR(top.valueAt(t + 0.42), 0, 1e-9);
  EXPECT_FALSE(wobbleOf(cards[0]).isAnimating(t));
  EXPECT_EQ(wobbleOf(cards[0]).valueAt(t + 0.2), 0);
}

TEST(WobbleTest, DisplacementSwingsThreeTimesWithAShrinkingAmplitude) {
  struct Row {
    double phase;
    double points;
  };
  for (const Row row : {Row{0, 0}, Row{1.0 / 12, 7 * 11.0 / 12}, Row{0.25, -7 * 0.75}, Row{0.5, 0},
                        Row{3 + 1.0 / 12, 7 * 11.0 / 12}, Row{1, 0}, Row{NAN, 0}}) {
    EXPECT_NEAR(Wobble::displacement(row.phase), row.points, 1e-9) << row.phase;
  }
}

TEST_F(MoxelViewTest, HidingForACaptureFadesTheWholeCompanionOut) {
  hold();
  const auto shown = settled();
  EXPECT_EQ(effectOf<View::OpacityEffect>(&shown).opacity.finalValue(), 1);
  state.setHiddenForCapture(true);
  const auto hidden = build();
  const auto& fade = effectOf<View::OpacityEffect>(&hidden).opacity;
  EXPECT_EQ(fade.finalValue(), 0);
  EXPECT_EQ(fade.animation->curve, AnimationCurve::easeInOut);
  EXPECT_EQ(fade.animation->durationSeconds, 0.15);
  state.setHiddenForCapture(false);
  const auto back = build(0.05);
  EXPECT_EQ(effectOf<View::OpacityEffect>(&back).opacity.finalValue(), 1);
}

}  // namespace
}  // namespace moxel
