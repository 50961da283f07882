// The system's frame-resize cursors as the simulated window server shows them: a black double
// arrow with a white edge, along the axis its edge moves (diagonal at a corner), its hot spot in
// the middle.
#pragma once

#include "platform/sim/desktop/sim_window_server.h"
#include "platform/window.h"

namespace moxel::sim {

SimPointerImage resizeCursorImage(ResizeCursor cursor);

}  // namespace moxel::sim
