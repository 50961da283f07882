// A refused change leaves the status as it was, as the real service does. The file holds one
// word, the status, and is replaced whole through a temporary name, so a run killed while
// writing it leaves the old status or the new one.
#include "platform/sim/desktop/sim_login_items.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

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
  std::ifstream in(stateFile_, std::ios::binary);
  if (!in) return;
  std::string word;
  // Only the first few bytes can name a status; a larger file names none.
  word.resize(32);
  in.read(word.data(), std::streamsize(word.size()));
  word.resize(std::size_t(in.gcount()));
  while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
  for (const StatusName& known : kNames) {
    if (known.name == word) status_ = known.status;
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
  std::error_code error;
  std::filesystem::create_directories(stateFile_.parent_path(), error);
  if (error) return;
  std::filesystem::path temporary = stateFile_;
  temporary += ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << name << '\n';
    if (!out.flush()) {
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, stateFile_, error);
  if (error) std::filesystem::remove(temporary, error);
}

}  // namespace moxel::sim
