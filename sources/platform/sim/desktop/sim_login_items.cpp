// A refused change leaves the status as it was, as the real service does. The file holds one
// word, the status.
#include "platform/sim/desktop/sim_login_items.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/sim/desktop/sim_state_file.h"

namespace moxel::sim {

namespace {

struct StatusName {
  LoginItemStatus status;
  std::string_view name;
};

constexpr std::array<StatusName, 4> kNames{{
    {LoginItemStatus::notRegistered, "not-registered"},
    {LoginItemStatus::enabled, "enabled"},
    {LoginItemStatus::requiresApproval, "requires-approval"},
    {LoginItemStatus::notFound, "not-found"},
}};

}  // namespace

SimLoginItems::SimLoginItems(std::filesystem::path stateFile) : stateFile_(std::move(stateFile)) {
  // Only the first few bytes can name a status; a larger file names none.
  auto word = readStateFile(stateFile_, 32);
  if (!word) return;
  while (!word->empty() && (word->back() == '\n' || word->back() == '\r')) word->pop_back();
  for (const StatusName& known : kNames) {
    if (known.name == *word) status_ = known.status;
  }
}

std::optional<std::string> SimLoginItems::registerApplication() {
  if (failure_) return failure_;
  setStatus(LoginItemStatus::enabled);
  return std::nullopt;
}

std::optional<std::string> SimLoginItems::unregisterApplication() {
  if (failure_) return failure_;
  setStatus(LoginItemStatus::notRegistered);
  return std::nullopt;
}

void SimLoginItems::setStatus(LoginItemStatus status) {
  status_ = status;
  keep();
}

void SimLoginItems::keep() const {
  std::string_view name = kNames.front().name;
  for (const StatusName& known : kNames) {
    if (known.status == status_) name = known.name;
  }
  writeStateFile(stateFile_, std::string(name) + "\n");
}

}  // namespace moxel::sim
