// Lookups in the configured environment; an unset variable is absent, not empty.
#include "platform/sim/desktop/sim_environment.h"

namespace moxel::sim {

std::optional<std::string> SimEnvironment::variable(std::string_view name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

void SimEnvironment::setVariable(std::string name, std::string value) {
  variables_.insert_or_assign(std::move(name), std::move(value));
}

void SimEnvironment::removeVariable(std::string_view name) {
  const auto found = variables_.find(name);
  if (found != variables_.end()) variables_.erase(found);
}

}  // namespace moxel::sim
