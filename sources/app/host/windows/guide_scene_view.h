// Draws the guide's scenes: each frame of core/guide_scenes turned into props placed on a
// 440 × 210 canvas. `GuideSceneView` picks the time shown: a still frame when pinned or when
// the user asked the system to reduce motion, otherwise the loop's time since it started, with
// its fades at both ends.
#pragma once

#include <optional>

#include "core/guide_scenes.h"
#include "ui/view.h"

namespace moxel {

struct GuideSceneView {
  GuideSceneKind scene = GuideSceneKind::screenshot;
  std::optional<double> pinned{};
  bool reduceMotion = false;
  // Seconds since the loop began; only read while playing.
  double elapsedSeconds = 0;

  // The scene time drawn and the loop's opacity at that moment.
  double time() const;
  double opacity() const;
  ViewPtr body() const;

  // The scene at `t`, at full opacity.
  static ViewPtr frame(GuideSceneKind scene, double t);
};

}  // namespace moxel
