// What the cursor-event loop needs of the application it serves: the companion's state, the
// shake gesture, the log and the capabilities' drop zones. The application object provides it
// and owns the delivery pieces, so delivery never reaches back into the host.
#pragma once

#include <optional>

#include "app/companion/moxel_state.h"
#include "core/geometry.h"
#include "core/shake_gate.h"
#include "kit/drop_zone.h"
#include "kit/moxel_log.h"

namespace moxel {

class CursorEventHost {
 public:
  virtual ~CursorEventHost() = default;

  virtual MoxelState& state() = 0;
  virtual ShakeGate& shake() = 0;
  virtual MoxelLog& log() = 0;
  // The first registered zone that contains the point (window-system space); absent when none
  // does.
  virtual std::optional<DropZone> dropZone(Point point) const = 0;
};

}  // namespace moxel
