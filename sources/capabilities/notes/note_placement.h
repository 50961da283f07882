// Where a note window goes: a new note's card takes over from the summon pill at the click
// point, and every note window keeps its card on a screen's visible area, including a note whose
// stored frame was made on a display that has since moved or gone.
#pragma once

#include <optional>
#include <vector>

#include "core/geometry.h"

namespace moxel {

// A screen in the window system's space (y up).
struct ScreenArea {
  Rect frame;
  Rect visibleFrame;
};

// The transparent margin around a note's card inside its window.
inline constexpr double noteCardMargin = 44;
inline constexpr Size newNoteSize{392, 312};

// Moves `frame` so its card lies on `visibleFrame`; where the screen is too small for the window
// the right and top edges win.
Rect clampedToVisibleFrame(Rect frame, Rect visibleFrame);

// A new note's window for a summon at `click`: its card's first 46 × 34 plate is centred on the
// point, clamped to the screen holding the point, else to the main screen; with no screen at
// all it stays unclamped.
Rect newNoteFrame(Point click, const std::vector<ScreenArea>& screens,
                  std::optional<ScreenArea> mainScreen);

// A new note's card grows in from the summon pill's plate: width and height each follow their
// own spring (response 0.34 s, damping fraction 0.78) from 46 × 34 to the card's size, and the
// corner radius from 12 to 18, so a card whose shape differs from the pill's still opens from
// exactly the pill.
inline constexpr Size notePlateStartSize{46, 34};
struct NotePlate {
  Size size;
  double cornerRadius = 0;
};
NotePlate notePlateAt(Size card, double elapsedSeconds);
// How long the springs take to come to rest.
double notePlateGrowSeconds();

// A stored frame on restore: clamped to the screen it overlaps most, else to the main screen.
Rect restoredNoteFrame(Rect stored, const std::vector<ScreenArea>& screens,
                       std::optional<ScreenArea> mainScreen);

}  // namespace moxel
