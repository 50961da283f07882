// The user's display preferences from the system's accessibility settings that our drawing
// honours: with "reduce motion" on, animations show a still frame instead of playing.
#pragma once

namespace moxel {

class AccessibilityDisplay {
 public:
  virtual ~AccessibilityDisplay() = default;

  virtual bool reduceMotion() const = 0;
};

}  // namespace moxel
