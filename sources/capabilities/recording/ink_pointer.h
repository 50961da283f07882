// The pointers of the pen and the highlighter: a dot and an upright bar in the tool's colour
// with a white rim, the hot spot in the middle. The window server enlarges every pointer during
// a recording, these too, so they are drawn smaller by that enlargement and show on screen at
// their own size; neither shape gets smaller than 4 points either way.
#pragma once

#include "core/ink.h"
#include "platform/panel.h"
#include "ui/view_style.h"

namespace moxel {

struct InkStyle {
  // Hue 212°, saturation 0.72, brightness 0.88: a strong blue.
  static constexpr Color penColor{0.2464, 0.5421, 0.88, 1};
  // Hue 52°, saturation 0.75, brightness 1, translucent: a yellow marker.
  static constexpr Color highlighterColor{1.0, 0.9, 0.25, 0.38};

  // The tool's pointer while the pointer is shown `enlargement` times its usual size.
  static PointerImage pointer(InkTool tool, double enlargement);
};

}  // namespace moxel
