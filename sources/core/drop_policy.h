// What a double-click with held cards means: the router gathers the facts about the click and
// asks here, so the decision can be exercised without a window server or another application.
#pragma once

#include <optional>
#include <string_view>

#include "core/geometry.h"

namespace moxel::DropPolicy {

// The facts about one double-click, as the router measured them.
struct DoubleClick {
  bool isHolding = false;         // at least one active card is held
  bool hiddenForCapture = false;  // a capture interface is up and the companion is hidden
  bool busy = false;              // an earlier double-click is still being delivered
  int clickCount = 0;             // 0 when the event carries none
  bool targetIsOwnProcess = false;
  bool isFinder = false;
  bool finderDropSpot = false;       // by FinderDropPolicy::isDropSpot
  bool editableUnderCursor = false;  // editable text that is not a password field
  bool silentTerminal = false;       // no role, and the application is a known terminal
};

enum class Action { ignore, saveToFinder, paste, checkFocusAfterMouseUp };

// The case's own name, as the router's log line shows it.
std::string_view toString(Action action);

// A focused field counts for a double-click this close to its frame: users aim at the text, not
// at the field's edge.
inline constexpr double focusedFieldSlop = 6;

Action decide(const DoubleClick& click);

// Whether a click that was unclear at mouse-down goes into a text field after all.
bool confirmAfterMouseUp(Point point, bool hitEditable, bool focusedEditable,
                         std::optional<Rect> focusedFrame, bool nearbyEditable);

// Whether a canvas takes the paste; `point` is unused and kept beside confirmAfterMouseUp's.
bool confirmCanvasDrop(Point point, bool canvasSpot, bool knownCanvasApp, bool focusedEditable,
                       std::optional<Rect> focusedFrame);

}  // namespace moxel::DropPolicy
