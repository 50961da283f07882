// Clicks on a card window's views through the desktop's real mouse path: the view is found in
// the laid-out card by its tag, its centre taken to the display's space, and the pointer
// clicks there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/ui/kit_window.h"
#include "platform/sim/sim_platform.h"

namespace moxel {

// The centre of the tagged view in the global display space; absent when the card lacks it.
inline std::optional<Point> globalCentre(sim::SimPlatform& sim, KitWindow& card,
                                         const std::string& tag) {
  const LaidOutView* node = card.laidOut().find(tag);
  if (!node) return std::nullopt;
  const Rect global = sim.platform().displays.globalFromWindowSystem(card.window().frame());
  return Point{global.x + node->restingFrame.midX(), global.y + node->restingFrame.midY()};
}

inline void clickTag(sim::SimPlatform& sim, KitWindow& card, const std::string& tag) {
  const auto at = globalCentre(sim, card, tag);
  ASSERT_TRUE(at) << "no view tagged " << tag;
  sim.desktop().input().click(*at);
  sim.scheduler().advance(0.05);
}

}  // namespace moxel
