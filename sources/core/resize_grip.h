// A window without a resize border of its own is resized from a grip in its bottom-right corner;
// the kit's edge resizing moves those two edges.
#pragma once

#include "core/geometry.h"

namespace moxel {

// The smallest window the grip can make.
inline constexpr Size resizeGripMinimum{278, 208};

}  // namespace moxel
