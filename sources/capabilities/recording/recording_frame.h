// What the user sees of a running recording and the movie never shows: a blue rounded outline
// around the recorded area, which follows the zoom and the pointer, and a glass pill below the
// menu bar with a breathing dot, the elapsed time and the keys to use. Both live in one
// click-through panel over the recorded display whose sharing is off, so no capture sees it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "core/ink.h"
#include "platform/platform.h"

namespace moxel {

struct PillModel {
  // Whole seconds since the frame was made.
  int elapsed = 0;
  std::optional<InkTool> tool;
};

// "%d:%02d" of minutes and seconds; minutes are not capped.
std::string pillTimeText(int elapsedSeconds);
// The key hint line while no tool is in hand.
std::string pillIdleHints();
// The other tool's key and the shared ink keys.
std::string pillHints(InkTool tool);

class RecordingFrame {
 public:
  static constexpr int level = 26;
  static constexpr Size pillSize{640, 44};
  static constexpr double pillGap = 8;
  // The pill's dot breathes: its opacity swings between 1 and this, easing in and out over
  // `breatheSeconds` each way, from the moment the frame is shown.
  static constexpr double breatheLow = 0.45;
  static constexpr double breatheSeconds = 1.3;
  // A change of the tool in hand fades the pill's new words in over this long, easing out.
  static constexpr double toolChangeSeconds = 0.2;

  // Builds the panel over the display (the main one when the id matches none); not shown yet.
  RecordingFrame(const Platform& platform, DisplayId display);
  ~RecordingFrame();
  RecordingFrame(const RecordingFrame&) = delete;
  RecordingFrame& operator=(const RecordingFrame&) = delete;

  // Shows the panel and re-reads the area 60 times a second; a zero area leaves the outline.
  void show(std::function<Rect()> area);
  void update(Rect area);
  void close();

  Panel& panel() { return *panel_; }
  const PillModel& model() const { return model_; }
  void setTool(std::optional<InkTool> tool);
  // The outline's rectangle in the panel's own points from its top-left corner, once drawn.
  const std::optional<Rect>& outline() const { return outline_; }
  // The pill's rectangle in the same points.
  Rect pillFrame() const { return pillFrame_; }

 private:
  void redraw();

  Platform platform_;
  Rect display_;  // global display space
  std::unique_ptr<Panel> panel_;
  Rect pillFrame_;
  PillModel model_;
  std::optional<Rect> outline_;
  Date started_;
  // Monotonic seconds: when the frame was shown, and when the tool in hand last changed.
  double shownAt_ = 0;
  std::optional<double> toolChangedAt_;
  TimerHandle timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
