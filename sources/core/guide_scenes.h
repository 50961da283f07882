// The welcome guide's five looping scenes as functions of the time alone: where the drawn
// cursor is, how it leans and presses, where the carried card hangs, and what each scene's own
// props show at that moment. Nothing here keeps animation state, so a frame at any time (a
// still frame included) is one call; drawing the frame is the window's business.
//
// Canvas points, 440 × 210, origin at the top-left corner, y downward; angles in degrees.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/guide_steps.h"

namespace moxel {

inline constexpr Size kGuideCanvas{440, 210};

// Easing curves: `settle` overshoots a touch before it comes to rest; `inOut` is the plain
// cubic ease-in-out.
struct Ease {
  static double settle(double x);
  static double inOut(double x);
};

// Keyframes in ascending time; every segment between two of them is eased with `settle`.
class Track {
 public:
  struct Key {
    double time = 0;
    Point point;
  };
  Track(std::initializer_list<Key> keys) : keys_(keys) {}
  explicit Track(std::vector<Key> keys) : keys_(std::move(keys)) {}
  // Before the first keyframe its point, after the last that one's.
  Point at(double t) const;

 private:
  std::vector<Key> keys_;
};

struct SceneCursor {
  Point tip{};       // the arrow's tip; its 26 × 26 box stands at tip − (3, 3)
  double lean = 0;   // degrees, about the tip
  double scale = 1;  // 0.84 (0.86 while dragging a selection) while pressed
};

// The carried card, or the note card, placed by its top-left corner.
struct SceneCard {
  Point topLeft{};
  Size size{};
  double tilt = 0;  // degrees about the top-left corner
  double opacity = 1;
  double blur = 0;
  double scale = 1;  // about the top-left corner
};

struct ScreenshotFrame {
  SceneCursor cursor;
  std::optional<Rect> selection;
  double selectionOpacity = 0;
  std::optional<SceneCard> card;
};

struct DropFrame {
  SceneCursor cursor;
  SceneCard card;
  double caretX = 14;
  bool caretShown = true;
};

struct ShakeFrame {
  SceneCursor cursor;
  SceneCard card;
};

struct NoteFrame {
  SceneCursor cursor;
  std::optional<SceneCard> note;  // from 1.3 s on
  double chipOpacity = 0;
  std::string typed;
  bool caretShown = true;
};

struct RecordFrame {
  Point point;         // the arrow's tip or the pen's centre
  bool pen = false;    // the pen dot replaces the arrow
  SceneCursor cursor;  // meaningful while !pen
  Rect outline;
  double outlineOpacity = 0;  // the outline's and the pill's
  // The timer pill's top-left corner, set by the whole screen's outline: a zoom of the recorded
  // area never moves the pill.
  Point pill;
  double pillDotOpacity = 0;
  std::string pillTime;
  double leftEye = 0;  // progress 0…1 of each eye's stroke
  double rightEye = 0;
  std::vector<Point> smile;  // the smile's polyline so far (empty before it starts)
  double inkOpacity = 1;
};

struct GuideScenes {
  static double duration(GuideSceneKind scene);
  // The opacity of a playing loop at `t`: fading in over the first 0.3 s, out over the last
  // 0.35 s.
  static double loopOpacity(double t, double duration);
  // The frame shown still when the system asks for reduced motion.
  static double stillTime(GuideSceneKind scene) { return 0.55 * duration(scene); }

  static ScreenshotFrame screenshot(double t);
  static DropFrame drop(double t);
  static ShakeFrame shake(double t);
  static NoteFrame note(double t);
  static RecordFrame record(double t);
};

}  // namespace moxel
