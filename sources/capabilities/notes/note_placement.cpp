#include "capabilities/notes/note_placement.h"

#include <algorithm>

#include "ui/view_animation.h"

namespace moxel {
namespace {

constexpr double kSmallCornerRadius = 12;
constexpr double kGrownCornerRadius = 18;

Animation growSpring() {
  return Animation::spring(0.34, 0.78);
}

}  // namespace

NotePlate notePlateAt(Size card, double elapsedSeconds) {
  const AnimatedValue width(notePlateStartSize.width, card.width, 0, growSpring());
  const AnimatedValue height(notePlateStartSize.height, card.height, 0, growSpring());
  const AnimatedValue radius(kSmallCornerRadius, kGrownCornerRadius, 0, growSpring());
  return {
      {std::max(0.0, width.valueAt(elapsedSeconds)), std::max(0.0, height.valueAt(elapsedSeconds))},
      radius.valueAt(elapsedSeconds)};
}

double notePlateGrowSeconds() {
  return growSpring().durationSeconds;
}

Rect clampedToVisibleFrame(Rect frame, Rect visibleFrame) {
  const Rect bounds = visibleFrame.insetBy(-noteCardMargin, -noteCardMargin);
  frame.x = std::min(bounds.maxX() - frame.width, std::max(bounds.minX(), frame.x));
  frame.y = std::min(bounds.maxY() - frame.height, std::max(bounds.minY(), frame.y));
  return frame;
}

Rect newNoteFrame(Point click, const std::vector<ScreenArea>& screens,
                  std::optional<ScreenArea> mainScreen) {
  const Rect frame{click.x - 67, click.y - 251, newNoteSize.width, newNoteSize.height};
  const auto holding = std::find_if(screens.begin(), screens.end(),
                                    [&](const ScreenArea& s) { return s.frame.contains(click); });
  if (holding != screens.end()) return clampedToVisibleFrame(frame, holding->visibleFrame);
  if (mainScreen) return clampedToVisibleFrame(frame, mainScreen->visibleFrame);
  return frame;
}

Rect restoredNoteFrame(Rect stored, const std::vector<ScreenArea>& screens,
                       std::optional<ScreenArea> mainScreen) {
  const ScreenArea* best = nullptr;
  double bestArea = 0;
  for (const ScreenArea& s : screens) {
    const Rect overlap = s.frame.intersection(stored);
    const double area = overlap.width * overlap.height;
    if (area > bestArea) best = &s, bestArea = area;
  }
  if (best) return clampedToVisibleFrame(stored, best->visibleFrame);
  if (mainScreen) return clampedToVisibleFrame(stored, mainScreen->visibleFrame);
  return stored;
}

}  // namespace moxel
