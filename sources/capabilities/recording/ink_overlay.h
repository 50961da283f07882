// Drawing on the recorded display: a transparent panel over the whole display shows the ink, and
// the movie shows it too (its sharing is the default). While no tool is in hand every click goes
// to the applications below; while the pen or the highlighter is in hand the overlay takes the
// left button's presses and drags on the display and turns them into strokes.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/ink.h"
#include "platform/platform.h"

namespace moxel {

class InkOverlay {
 public:
  static constexpr int level = 25;
  // How often the keeper looks for a mouse-up that never arrived.
  static constexpr double keeperIntervalSeconds = 1.0 / 30;
  static constexpr double fadeSeconds = 0.3;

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
  void redraw();

  Platform platform_;
  Rect display_;  // global display space
  std::unique_ptr<Panel> panel_;
  Ink ink_;
  std::unique_ptr<EventTap> mouseTap_;
  TimerHandle keeper_;
  TimerHandle fade_;
  WindowServerFunctions windowServer_;
};

}  // namespace moxel
