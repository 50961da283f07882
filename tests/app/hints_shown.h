// What the companion said under its cards while the clock ran.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/companion/moxel_state.h"
#include "platform/sim/desktop/sim_scheduler.h"

namespace moxel {

// Runs the clock for `seconds` in small steps and answers every hint shown meanwhile, in order,
// each once for as long as it stays.
inline std::vector<std::string> hintsShown(sim::SimScheduler& scheduler, const MoxelState& state,
                                           double seconds, double step = 0.01) {
  std::vector<std::string> seen;
  std::optional<std::string> last = state.hint();
  for (double t = 0; t < seconds; t += step) {
    scheduler.advance(step);
    const auto& hint = state.hint();
    if (hint != last && hint) seen.push_back(*hint);
    last = hint;
  }
  return seen;
}

}  // namespace moxel
