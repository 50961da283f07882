// Drawing on the recorded display: a transparent panel over the whole display shows the ink, and
// the movie shows it too (its sharing is the default). While no tool is in hand every click goes
// to the applications below; while the pen or the highlighter is in hand the overlay takes the
// left button's presses and drags on the display and turns them into strokes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/image.h"
#include "core/ink.h"
#include "platform/platform.h"
#include "ui/view_animation.h"

namespace moxel {

class InkOverlay {
 public:
  static constexpr int level = 25;
  // How often the keeper looks for a mouse-up that never arrived.
  static constexpr double keeperIntervalSeconds = 1.0 / 30;
  // Putting the ink away fades the picture out over this long, easing out ...
  static constexpr double fadeSeconds = 0.25;
  // ... and empties it this long after the key, unless something was drawn in between.
  static constexpr double fadeClearSeconds = 0.3;
  static constexpr double fadeFrameSeconds = 1.0 / 60;

  // Every reference must outlive the overlay.
  InkOverlay(const Platform& platform, DisplayId display);
  ~InkOverlay();
  InkOverlay(const InkOverlay&) = delete;
  InkOverlay& operator=(const InkOverlay&) = delete;

  Panel& panel() { return *panel_; }
  const Ink& ink() const { return ink_; }
  // Told after every change of the tool in hand.
  std::function<void(std::optional<InkTool>)> onToolChanged = [](std::optional<InkTool>) {};

  // Whether the key was used; an unused key changes nothing.
  bool press(InkKey key);
  // Puts the ink away and hides the panel.
  void close();

 private:
  void toolChanged(std::optional<InkTool> tool);
  TapVerdict mouse(const InputEvent& event);
  Point local(Point global) const { return {global.x - display_.x, global.y - display_.y}; }
  // Shows the model at full opacity, ending a fade.
  void redraw();
  // Fades out what is shown from the opacity it has now.
  void fadeAway();
  void show();
  // The tool's pointer in place of the arrow, the arrow with no tool.
  void setPointer();

  Platform platform_;
  Rect display_;  // global display space
  std::unique_ptr<Panel> panel_;
  Ink ink_;
  std::unique_ptr<EventTap> mouseTap_;
  TimerHandle keeper_;
  // The picture on screen, which a fade keeps showing while the model is empty already: the
  // part of the display the ink lies in, and where that part lies in points.
  Image shown_;
  Rect shownFrame_;
  AnimatedValue opacity_{1};
  TimerHandle fadeFrames_;
  TimerHandle fadeClear_;
  WindowServerFunctions windowServer_;
  // Drawn once per tool for this recording's pointer enlargement.
  std::map<InkTool, PointerImage> pointers_;
};

}  // namespace moxel
