// The double-click decision table and the two confirmations made once the mouse button is up.
#include "core/drop_policy.h"

#include "core/canvas_policy.h"

namespace moxel::DropPolicy {

std::string_view toString(Action action) {
  switch (action) {
    case Action::ignore:
      return "ignore";
    case Action::saveToFinder:
      return "saveToFinder";
    case Action::paste:
      return "paste";
    case Action::checkFocusAfterMouseUp:
      return "checkFocusAfterMouseUp";
  }
  return "ignore";
}

Action decide(const DoubleClick& click) {
  if (!click.isHolding || click.hiddenForCapture || click.busy || click.clickCount != 2 ||
      click.targetIsOwnProcess) {
    return Action::ignore;
  }
  // In the Finder only a drop spot counts; an editable name field there is not a paste target.
  if (click.isFinder) return click.finderDropSpot ? Action::saveToFinder : Action::ignore;
  if (click.editableUnderCursor || click.silentTerminal) return Action::paste;
  return Action::checkFocusAfterMouseUp;
}

bool confirmAfterMouseUp(Point point, bool hitEditable, bool focusedEditable,
                         std::optional<Rect> focusedFrame, bool nearbyEditable) {
  if (hitEditable || nearbyEditable) return true;
  if (!focusedEditable || !focusedFrame) return false;
  return focusedFrame->insetBy(-focusedFieldSlop, -focusedFieldSlop).contains(point);
}

bool confirmCanvasDrop(Point /*point*/, bool canvasSpot, bool knownCanvasApp, bool focusedEditable,
                       std::optional<Rect> focusedFrame) {
  if (!canvasSpot) return false;
  // Canvas applications keep a focused text field around (a layer name, a search box); it never
  // wins over the canvas there.
  if (knownCanvasApp) return true;
  if (!focusedEditable || !focusedFrame) return true;
  // Elsewhere a visible focused field takes the paste; a tiny or off-screen one is a leftover.
  return !CanvasPolicy::isVisibleField(*focusedFrame);
}

}  // namespace moxel::DropPolicy
