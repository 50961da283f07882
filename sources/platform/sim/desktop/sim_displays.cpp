// Display bookkeeping: keeping exactly one primary display, listed first, as the platform does.
#include "platform/sim/desktop/sim_displays.h"

#include <algorithm>

namespace moxel::sim {

namespace {
constexpr double kMenuBarHeight = 24;
}

DisplayInfo SimDisplays::add(DisplayInfo display) {
  if (display.id == 0) {
    DisplayId highest = 0;
    for (const auto& d : displays_) highest = std::max(highest, d.id);
    display.id = highest + 1;
  }
  const bool primary = displays_.empty() || display.isPrimary;
  if (display.visibleBounds.isEmpty()) {
    display.visibleBounds = display.bounds;
    if (primary) {
      display.visibleBounds.y += kMenuBarHeight;
      display.visibleBounds.height -= kMenuBarHeight;
    }
  }
  display.isPrimary = false;
  displays_.push_back(display);
  const DisplayId id = display.id;
  if (primary) makePrimary(id);
  return *this->display(id);
}

void SimDisplays::makePrimary(DisplayId id) {
  auto it = std::find_if(displays_.begin(), displays_.end(),
                         [id](const DisplayInfo& d) { return d.id == id; });
  if (it == displays_.end()) return;
  for (auto& d : displays_) d.isPrimary = false;
  it->isPrimary = true;
  std::rotate(displays_.begin(), it, it + 1);
}

void SimDisplays::remove(DisplayId id) {
  const bool wasPrimary = display(id) && display(id)->isPrimary;
  std::erase_if(displays_, [id](const DisplayInfo& d) { return d.id == id; });
  if (wasPrimary && !displays_.empty()) makePrimary(displays_.front().id);
}

}  // namespace moxel::sim
