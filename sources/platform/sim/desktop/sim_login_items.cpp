// A refused change leaves the status as it was, as the real service does.
#include "platform/sim/desktop/sim_login_items.h"

namespace moxel::sim {

std::optional<std::string> SimLoginItems::registerApplication() {
  if (failure_) return failure_;
  status_ = LoginItemStatus::enabled;
  return std::nullopt;
}

std::optional<std::string> SimLoginItems::unregisterApplication() {
  if (failure_) return failure_;
  status_ = LoginItemStatus::notRegistered;
  return std::nullopt;
}

}  // namespace moxel::sim
