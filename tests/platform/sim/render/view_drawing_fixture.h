// What the view drawing tests share: a renderer with the bundled fonts that lays a tree out in
// a window and draws it at Retina scale, and the channels of the premultiplied pixels it gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sim/desktop/sim_system_log.h"
#include "platform/sim/render/sim_fonts.h"
#include "platform/sim/render/sim_view_renderer.h"
#include "support/repository_resources.h"
#include "ui/view.h"
#include "ui/view_layout.h"

namespace moxel::sim {

inline int alpha(std::uint32_t p) {
  return int(p >> 24);
}
inline int red(std::uint32_t p) {
  return int((p >> 16) & 0xff);
}
inline int green(std::uint32_t p) {
  return int((p >> 8) & 0xff);
}
inline int blue(std::uint32_t p) {
  return int(p & 0xff);
}

constexpr std::uint32_t kOpaqueRed = 0xffff0000u;
constexpr double kRetina = 2;

inline ViewPtr redRoundedRect(double width, double height) {
  return shape(Shape::roundedRectangle(6), {Color{1, 0, 0, 1}})->frame(width, height);
}

class ViewDrawingTest : public ::testing::Test {
 protected:
  ViewDrawingTest() : measurer(fonts), renderer(fonts) {
    fonts.registerBundledFonts(repositoryResources(), log);
  }

  // Lays out `root` pinned to the top-left of a window and draws it at Retina scale.
  Image draw(ViewPtr root, Size window, double nowSeconds = 0) {
    tree = layoutView(root->frame(window.width, window.height, Alignment::topLeading()), window,
                      measurer);
    return renderer.render(tree, window, kRetina, nowSeconds);
  }

  // The pixel under a point of the window.
  static std::uint32_t at(const Image& image, double x, double y) {
    return image.pixel(int(x * kRetina), int(y * kRetina));
  }

  SimSystemLog log;
  SimFonts fonts;
  SimTextMeasurer measurer;
  SimViewRenderer renderer;
  LaidOutView tree;
};

}  // namespace moxel::sim
