#pragma once

// The chord most tests press: ⌘⇧ with a digit takes a screenshot or starts a recording.

#include "platform/event_tap.h"

namespace moxel {

inline constexpr ModifierFlags kCommandShift = modifier::command | modifier::shift;

}  // namespace moxel
