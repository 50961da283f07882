// The simulated accessibility display settings; a scenario switches reduce motion.
#pragma once

#include "platform/accessibility_display.h"

namespace moxel::sim {

class SimAccessibilityDisplay final : public AccessibilityDisplay {
 public:
  bool reduceMotion() const override { return reduceMotion_; }
  void setReduceMotion(bool on) { reduceMotion_ = on; }

 private:
  bool reduceMotion_ = false;
};

}  // namespace moxel::sim
