// The summon pill: a small glass pill under the pointer while ⌥ is held on empty space, saying
// "a click here makes a note". It grows out of a dot when it appears and shrinks back when it
// goes, follows the pointer, never takes a click itself and stays out of screen captures, so a
// screenshot or a recording taken while ⌥ is held never shows it.
#pragma once

#include <memory>

#include "core/geometry.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/panel.h"
#include "platform/scheduler.h"
#include "ui/view.h"
#include "ui/view_animation.h"

namespace moxel {

struct SummonModel {
  bool visible = false;
};

// The pill as drawn at `grown` (0 the dot of a hidden pill, 1 the pill), centred in the panel.
ViewPtr summonView(double grown);

class SummonPanel {
 public:
  static constexpr Size kPanelSize{126, 114};
  static constexpr Size kHiddenSize{14, 14};
  static constexpr double kHiddenRadius = 7;
  static constexpr Size kVisibleSize{46, 34};
  static constexpr double kVisibleRadius = 12;
  static constexpr double kHideSeconds = 0.12;
  // The window leaves the screen a little after the shrinking ends.
  static constexpr double kOrderOutDelaySeconds = 0.14;
  static constexpr double kFrameSeconds = 1.0 / 60;

  SummonPanel(Panels& panels, Scheduler& scheduler, const Clock& clock,
              const Environment& environment);
  ~SummonPanel();
  SummonPanel(const SummonPanel&) = delete;
  SummonPanel& operator=(const SummonPanel&) = delete;

  // `point` is in the window system's space; the pointer sits at the pill's centre.
  void show(Point point);
  void hide(bool animated);

  const SummonModel& model() const { return model_; }
  const Panel& panel() const { return *panel_; }

 private:
  void animateTo(double grown, Animation animation);
  void drawFrame();

  Scheduler& scheduler_;
  const Clock& clock_;
  std::unique_ptr<Panel> panel_;
  SummonModel model_;
  AnimatedValue grown_{0};
  TimerHandle frameTimer_;
  // Lets a delayed order-out know the panel is gone.
  std::shared_ptr<SummonPanel*> self_;
};

}  // namespace moxel
