// The window of every note, remembered apart from the notes' files in one JSON file shared by
// all notes folders: its frame and whether it is open, keyed by the note's id.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/geometry.h"
#include "core/uuid.h"

namespace moxel {

struct WindowState {
  // In the window system's space.
  Rect frame;
  bool isOpen = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

using WindowStates = std::map<Uuid, WindowState>;

struct DecodedWindowStates {
  WindowStates states;
  // The whole file decoded; false when anything in it was unreadable (its readable entries
  // are still in `states`).
  bool intact = true;
};

// A JSON object keyed by the ids' text, each value {"frame": [[x, y], [w, h]], "isOpen": b}.
std::string encodeWindowStates(const WindowStates& states);
// Never fails: a damaged file gives whatever entries can still be read.
DecodedWindowStates decodeWindowStates(std::string_view text);

}  // namespace moxel
