// The layout pass, read off the laid-out tree without drawing: stacks, spacers, padding,
// frames, alignment, fixed sizes, backgrounds and offsets. Text is measured by a stand-in with
// a fixed advance per character, so expected frames are plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ui/view.h"
#include "ui/view_layout.h"

namespace moxel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every character 6 points wide, lines 1.2 times the font size tall; wraps at any character.
class FixedAdvanceMeasurer final : public TextMeasurer {
 public:
  Size measure(std::string_view text, const TextStyle& style,
               std::optional<double> maxWidth) override {
    const double advance = 6, lineHeight = style.font.size * 1.2;
    const double natural = double(text.size()) * advance;
    double lines = 1, width = natural;
    if (maxWidth && natural > *maxWidth) {
      const double perLine = std::max(1.0, std::floor(*maxWidth / advance));
      lines = std::ceil(double(text.size()) / perLine);
      width = perLine * advance;
      if (style.lineLimit && lines > *style.lineLimit) {
        lines = *style.lineLimit;
        width = *maxWidth;
      }
    }
    return {width, lines * lineHeight + (lines - 1) * style.lineSpacing};
  }
};

TextStyle body(double size = 10) {
  TextStyle style;
  style.font.size = size;
  return style;
}

ViewPtr box(double width, double height) {
  return shape(Shape::rectangle(), {Color::black()})->frame(width, height);
}

ViewPtr target(ViewPtr view) {
  return view->tagged("target");
}

View::Frame flexible(std::optional<double> minWidth, std::optional<double> maxWidth,
                     std::optional<double> minHeight, std::optional<double> maxHeight,
                     Alignment alignment = {}) {
  View::Frame frame;
  frame.minWidth = minWidth;
  frame.maxWidth = maxWidth;
  frame.minHeight = minHeight;
  frame.maxHeight = maxHeight;
  frame.alignment = alignment;
  return frame;
}

// Pins content to the window's top-left corner, so frames read from the origin.
ViewPtr pinned(ViewPtr content, Size window) {
  return content->frame(window.width, window.height, Alignment::topLeading());
}

struct LayoutCase {
  const char* name;
  std::function<ViewPtr()> build;
  Size window;
  Rect expected;  // the frame of the node tagged "target"
};

class ViewLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewLayoutTable, PlacesTheTaggedNode) {
  const LayoutCase& row = GetParam();
  FixedAdvanceMeasurer measurer;
  const LaidOutView tree = layoutView(row.build(), row.window, measurer);
  const LaidOutView* node = tree.find("target");
  ASSERT_NE(node, nullptr);
  EXPECT_DOUBLE_EQ(node->frame.x, row.expected.x);
  EXPECT_DOUBLE_EQ(node->frame.y, row.expected.y);
  EXPECT_DOUBLE_EQ(node->frame.width, row.expected.width);
  EXPECT_DOUBLE_EQ(node->frame.height, row.expected.height);
}

const Size kWindow{200, 170};

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewLayoutTable,
    ::testing::Values(
        LayoutCase{"VStackLeadingSpacing",
                   [] {
                     return pinned(vstack(HorizontalAlignment::leading, 7,
                                          {box(40, 10), target(box(20, 10))}),
                                   kWindow);
                   },
                   kWindow,
                   {0, 17, 20, 10}},
        LayoutCase{"VStackCentred",
                   [] {
                     return pinned(
                         vstack(HorizontalAlignment::center, 7, {box(40, 10), target(box(20, 10))}),
                         kWindow);
                   },
                   kWindow,
                   {10, 17, 20, 10}},
        LayoutCase{"VStackTrailing",
                   [] {
                     return pinned(vstack(HorizontalAlignment::trailing, 0,
                                          {box(40, 10), target(box(20, 10))}),
                                   kWindow);
                   },
                   kWindow,
                   {20, 10, 20, 10}},
        LayoutCase{"HStackBottomAligned",
                   [] {
                     return pinned(
                         hstack(VerticalAlignment::bottom, 3, {target(box(10, 10)), box(10, 30)}),
                         kWindow);
                   },
                   kWindow,
                   {0, 20, 10, 10}},
        LayoutCase{"StackSizeIsChildrenPlusSpacing",
                   [] {
                     return pinned(target(hstack(VerticalAlignment::center, 4,
                                                 {box(10, 10), box(20, 30), box(5, 5)})),
                                   kWindow);
                   },
                   kWindow,
                   {0, 0, 43, 30}},
        LayoutCase{"RootIsCentredInTheWindow",
                   [] { return target(box(40, 10)); },
                   kWindow,
                   {80, 80, 40, 10}},
        LayoutCase{"SpacerPushesToTheTrailingEdge",
                   [] {
                     return hstack(VerticalAlignment::center, 0,
                                   {box(30, 10), spacer(), target(box(20, 10))});
                   },
                   kWindow,
                   {180, 80, 20, 10}},
        LayoutCase{"SpacerTakesWhatIsLeft",
                   [] {
                     return hstack(VerticalAlignment::center, 0,
                                   {box(30, 10), target(spacer()), box(20, 10)});
                   },
                   kWindow,
                   {30, 85, 150, 0}},
        LayoutCase{"TextBesideASpacerTakesTheRoomItNeeds",
                   [] {
                     return pinned(hstack(VerticalAlignment::top, 0,
                                          {target(text(std::string(30, 'a'), body())), spacer(8),
                                           box(20, 10)}),
                                   kWindow);
                   },
                   kWindow,
                   {0, 0, 168, 24}},
        LayoutCase{"SpacerKeepsItsMinimumAtNaturalSize",
                   [] {
                     return pinned(hstack(VerticalAlignment::top, 0,
                                          {box(30, 10), spacer(8), target(box(20, 10))})
                                       ->fixedSize(),
                                   kWindow);
                   },
                   kWindow,
                   {38, 0, 20, 10}},
        LayoutCase{"PaddingPerEdge",
                   [] {
                     return pinned(target(box(40, 10))->padding({1, 2, 3, 4}), kWindow);
                   },
                   kWindow,
                   {2, 1, 40, 10}},
        LayoutCase{"PaddedNodeGrowsByTheInsets",
                   [] {
                     return pinned(target(box(40, 10)->padding({1, 2, 3, 4})), kWindow);
                   },
                   kWindow,
                   {0, 0, 46, 14}},
        LayoutCase{"FrameBottomTrailing",
                   [] { return target(box(40, 10))->frame(100, 50, Alignment::bottomTrailing()); },
                   {100, 50},
                   {60, 40, 40, 10}},
        LayoutCase{"FrameCentresByDefault",
                   [] { return target(box(40, 10))->frame(100, 50); },
                   {100, 50},
                   {30, 20, 40, 10}},
        LayoutCase{"ZStackTopLeading",
                   [] {
                     return pinned(
                         zstack(Alignment::topLeading(), {box(60, 40), target(box(10, 10))}),
                         kWindow);
                   },
                   kWindow,
                   {0, 0, 10, 10}},
        LayoutCase{"ZStackBottomTrailing",
                   [] {
                     return pinned(
                         zstack(Alignment::bottomTrailing(), {box(60, 40), target(box(10, 10))}),
                         kWindow);
                   },
                   kWindow,
                   {50, 30, 10, 10}},
        LayoutCase{
            "MaxWidthInfinityFillsTheOffer",
            [] {
              return target(
                  text("abc", body())->frame(flexible({}, kInf, {}, {}, Alignment::leading())));
            },
            kWindow,
            {0, 79, 200, 12}},
        LayoutCase{"ContentInAFillingFrameIsAligned",
                   [] {
                     return vstack(
                         HorizontalAlignment::leading, 0,
                         {target(text("abc", body()))
                              ->frame(flexible({}, kInf, {}, {}, Alignment::trailing()))});
                   },
                   kWindow,
                   {182, 79, 18, 12}},
        LayoutCase{"MinimumFrameGrowsASmallLabel",
                   [] {
                     return pinned(target(text("K", body())
                                              ->padding(EdgeInsets::symmetric(6, 0))
                                              ->frame(flexible(22, {}, 22, {}))),
                                   kWindow);
                   },
                   kWindow,
                   {0, 0, 22, 22}},
        LayoutCase{"LabelCentredInItsMinimumFrame",
                   [] {
                     return pinned(target(text("K", body()))
                                       ->padding(EdgeInsets::symmetric(6, 0))
                                       ->frame(flexible(22, {}, 22, {})),
                                   kWindow);
                   },
                   kWindow,
                   {8, 5, 6, 12}},
        LayoutCase{"MinimumFrameDoesNotGrowToTheOffer",
                   [] {
                     return pinned(
                         target(text("wide label", body())->frame(flexible(22, {}, {}, {}))),
                         kWindow);
                   },
                   kWindow,
                   {0, 0, 60, 12}},
        LayoutCase{"ResizablePictureFitsItsMaximumFrame",
                   [] {
                     Image pixels(4, 2, std::vector<std::uint32_t>(8, 0xffffffffu));
                     return pinned(target(picture(pixels, {400, 200}, true))
                                       ->frame(flexible({}, 112, {}, 84))
                                       ->padding(18),
                                   kWindow);
                   },
                   kWindow,
                   {18, 32, 112, 56}},
        LayoutCase{"FixedPictureKeepsItsPointSize",
                   [] {
                     Image pixels(4, 2, std::vector<std::uint32_t>(8, 0xffffffffu));
                     return pinned(target(picture(pixels, {40, 20})), kWindow);
                   },
                   kWindow,
                   {0, 0, 40, 20}},
        LayoutCase{"TextWrapsToTheOfferedWidth",
                   [] {
                     return pinned(target(text(std::string(30, 'a'), body())), {100, 170});
                   },
                   {100, 170},
                   {0, 0, 96, 24}},
        LayoutCase{"LineLimitCutsToTheOffer",
                   [] {
                     TextStyle style = body();
                     style.lineLimit = 1;
                     return pinned(target(text(std::string(30, 'a'), style)), {100, 170});
                   },
                   {100, 170},
                   {0, 0, 100, 12}},
        LayoutCase{"FixedSizeTextIgnoresTheOffer",
                   [] {
                     return pinned(
                         zstack(Alignment::topLeading(),
                                {target(text(std::string(30, 'a'), body())->fixedSize())}),
                         {100, 170});
                   },
                   {100, 170},
                   {0, 0, 180, 12}},
        LayoutCase{"LeastFlexibleChildIsServedFirst",
                   [] {
                     return pinned(hstack(VerticalAlignment::top, 0,
                                          {text("short", body()),
                                           target(text(std::string(30, 'a'), body()))}),
                                   {120, 170});
                   },
                   {120, 170},
                   {30, 0, 90, 24}},
        LayoutCase{"BackgroundTakesTheContentsFrame",
                   [] {
                     return pinned(
                         text("play", body())
                             ->padding(EdgeInsets::symmetric(5, 2.5))
                             ->background(target(shape(Shape::capsule(), {Color::black(0.55)})))
                             ->padding(5),
                         kWindow);
                   },
                   kWindow,
                   {5, 5, 34, 17}},
        LayoutCase{"OverlayIsAlignedInTheContent",
                   [] {
                     return pinned(
                         box(100, 60)->overlay(target(box(20, 10)), Alignment::bottomLeading()),
                         kWindow);
                   },
                   kWindow,
                   {0, 50, 20, 10}},
        LayoutCase{"EffectsDoNotMoveTheLayoutFrame",
                   [] {
                     return pinned(target(box(20, 10))->offset(3, -4)->rotation(30)->scale(0.5),
                                   kWindow);
                   },
                   kWindow,
                   {0, 0, 20, 10}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ViewLayout, RestingFrameCarriesEveryEnclosingOffsetAtItsEndValue) {
  FixedAdvanceMeasurer measurer;
  // Two cards of a pile: the lower one shifted 3 points right and 4 up, inside a padded panel.
  AnimatedValue sliding(0, 3, 100, Animation::easeOut(0.2));
  const ViewPtr root =
      zstack(Alignment::topLeading(),
             {box(112, 84)->tagged("lower")->offset(sliding, -4), box(112, 84)->tagged("top")})
          ->offset(1, 1)
          ->padding(18)
          ->frame(200, 170, Alignment::topLeading());
  const LaidOutView tree = layoutView(root, {200, 170}, measurer);
  const LaidOutView* lower = tree.find("lower");
  const LaidOutView* top = tree.find("top");
  ASSERT_TRUE(lower && top);
  EXPECT_EQ(lower->frame, (Rect{18, 18, 112, 84}));
  EXPECT_EQ(lower->restingFrame, (Rect{22, 15, 112, 84}));
  EXPECT_EQ(top->restingFrame, (Rect{19, 19, 112, 84}));
}

TEST(ViewLayout, FindsEveryTaggedNodeInOrderAndNothingForAnUnknownTag) {
  FixedAdvanceMeasurer measurer;
  const ViewPtr root = vstack(HorizontalAlignment::leading, 0,
                              {box(10, 10)->tagged("card"), text("hint", body())->tagged("hint"),
                               box(10, 20)->tagged("card")});
  const LaidOutView tree = layoutView(root, {100, 100}, measurer);
  const auto cards = tree.findAll("card");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_LT(cards[0]->frame.y, cards[1]->frame.y);
  EXPECT_EQ(cards[1]->frame.height, 20);
  EXPECT_EQ(tree.find("missing"), nullptr);
}

TEST(ViewLayout, FittingSizeIsTheNaturalSize) {
  FixedAdvanceMeasurer measurer;
  const ViewPtr root = vstack(HorizontalAlignment::leading, 4,
                              {text(std::string(50, 'a'), body()), box(20, 20), spacer(10)})
                           ->padding(8);
  const Size size = fittingSize(root, measurer);
  EXPECT_DOUBLE_EQ(size.width, 300 + 16);
  EXPECT_DOUBLE_EQ(size.height, 12 + 4 + 20 + 4 + 10 + 16);
}

TEST(ViewLayout, DeepStacksStayCheapToLayOut) {
  // Each stack probes its children for flexibility; without remembering answers a tree this
  // deep would take 3^depth measurements.
  class CountingMeasurer final : public TextMeasurer {
   public:
    Size measure(std::string_view, const TextStyle&, std::optional<double>) override {
      ++calls;
      return {10, 10};
    }
    int calls = 0;
  } measurer;
  ViewPtr view = text("leaf", body());
  for (int depth = 0; depth < 16; ++depth) {
    view = depth % 2 ? hstack(VerticalAlignment::center, 1, {view, spacer()})
                     : vstack(HorizontalAlignment::center, 1, {view, spacer()});
  }
  const LaidOutView tree = layoutView(view, {300, 300}, measurer);
  EXPECT_LT(measurer.calls, 200);
}

}  // namespace
}  // namespace moxel
