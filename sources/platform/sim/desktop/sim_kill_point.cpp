#include "platform/sim/desktop/sim_kill_point.h"

#include <memory>
#include <utility>

namespace moxel::sim {

SimKillPoint::Trigger SimKillPoint::nth(Step step, std::size_t n, std::string fileName) {
  auto seen = std::make_shared<std::size_t>(0);
  return [step, n, seen, fileName = std::move(fileName)](const Event& event) {
    if (event.step != step) return false;
    const std::filesystem::path& destination = event.to.empty() ? event.path : event.to;
    if (!fileName.empty() && destination.filename() != fileName) return false;
    return ++*seen == n;
  };
}

bool SimKillPoint::allows(const Event& event) {
  if (killed_) return false;
  if (!trigger_ || !trigger_(event)) return true;
  killed_ = true;
  killedAt_ = event;
  trigger_ = nullptr;
  return false;
}

}  // namespace moxel::sim
