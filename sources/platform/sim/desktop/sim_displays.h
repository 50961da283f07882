// The simulated desktop's displays. Tests and fixtures set them up; the system only reads them
// through Displays.
#pragma once

#include <vector>

#include "platform/displays.h"

namespace moxel::sim {

class SimDisplays final : public Displays {
 public:
  std::vector<DisplayInfo> displays() const override { return displays_; }

  // Adds a display; the first one added becomes primary unless a later one claims it. Its
  // visible bounds default to its bounds less a 24-point menu bar when it is primary.
  DisplayInfo add(DisplayInfo display);
  // Makes the display with that id the primary one (and the first in the list).
  void makePrimary(DisplayId id);
  void remove(DisplayId id);
  void clear() { displays_.clear(); }

 private:
  std::vector<DisplayInfo> displays_;
};

}  // namespace moxel::sim
