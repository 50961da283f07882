#include "capabilities/notes/note_placement.h"

#include <algorithm>

namespace moxel {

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
