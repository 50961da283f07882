// Drawing on the recorded display: a transparent window over the whole display shows the ink, and
// the movie shows it too (its sharing is the default). While no tool is in hand the window lets
// the pointer through to the applications below; while the pen or the highlighter is in hand it
// takes the pointer itself and turns presses and drags on the display into strokes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "capabilities/recording/ink_raster.h"
#include "core/image.h"
#include "core/ink.h"
#include "kit/moxel_log.h"
#include "kit/ui/kit_window.h"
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

  Window& window() { return kit_.window(); }
  const Ink& ink() const { return ink_; }
  // What is shown, drawn at the display's scale.
  const InkCanvas& canvas() const { return canvas_; }
  // Told after every change of the tool in hand.
  std::function<void(std::optional<InkTool>)> onToolChanged = [](std::optional<InkTool>) {};

  // Whether the key was used; an unused key changes nothing.
  bool press(InkKey key);
  // Puts the ink away and hides the panel.
  void close();

 private:
  // The strokes drawn so far, tagged as the canvas that takes the pointer.
  ViewPtr build(ViewActions& actions);
  void pointerDown(const PointerEvent& event);
  void pointerDragged(const PointerEvent& event);
  void pointerUp(const PointerEvent& event);

  void toolChanged(std::optional<InkTool> tool);
  // Draws every stroke again at full opacity, ending a fade.
  void redraw();
  // Draws only the stroke in progress again, for each drag.
  void redrawCurrent();
  // Fades out what is shown from the opacity it has now.
  void fadeAway();
  void show();
  // The tool's pointer in place of the arrow, the arrow with no tool.
  void setPointer();

  Platform platform_;
  MoxelLog log_;
  Rect display_;  // global display space
  Ink ink_;
  TimerHandle keeper_;
  // The picture on screen, which a fade keeps showing while the model is empty already.
  InkCanvas canvas_{0, 0, 1};
  AnimatedValue opacity_{1};
  TimerHandle fadeFrames_;
  TimerHandle fadeClear_;
  WindowServerFunctions windowServer_;
  // Drawn once per tool for this recording's pointer enlargement.
  std::map<InkTool, PointerImage> pointers_;
  // Last, so the window goes before the state its handlers read.
  KitWindow kit_;
};

}  // namespace moxel
