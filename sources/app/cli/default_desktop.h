// The desktop the run command starts on: one display with a text editor, a terminal, a Finder
// window on a folder, a canvas application and a browser page, laid out so that each can be
// reached by a scenario at well-known points.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "platform/sim/apps/sim_apps.h"
#include "platform/sim/sim_platform.h"

namespace moxel::cli {

// One application window as a scenario author needs to know it.
struct DesktopPlace {
  std::string name;
  // Global display space.
  Rect frame;
  // A point inside the part that takes a paste or a drop.
  Point target;
};

struct DefaultDesktop {
  // The applications, for watching what they receive.
  sim::SimDefaultDesktop apps;
  std::vector<DesktopPlace> places;
};

// Opens the applications and their windows, the text editor in front, and answers where they
// are.
DefaultDesktop buildDefaultDesktop(sim::SimPlatform& sim);

// "text editor  (60, 80) 520 x 360, target (300, 260)", one line per place.
void describeDesktop(const std::vector<DesktopPlace>& places, std::ostream& out);

}  // namespace moxel::cli
