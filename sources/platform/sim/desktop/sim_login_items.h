// The simulated login item: registering turns it on unless the test says the system refuses,
// in which case the status stays what it was and the failure is reported. As the system keeps
// its login items across restarts, the status lives in a file of the home's Library, so a run
// started on that home finds the switch as the last run left it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/login_items.h"

namespace moxel::sim {

class SimLoginItems final : public LoginItems {
 public:
  // Reads the status kept in `stateFile`; a missing or unreadable file, or one holding
  // anything else, is an item never registered.
  explicit SimLoginItems(std::filesystem::path stateFile);

  LoginItemStatus status() const override { return status_; }
  std::optional<std::string> registerApplication() override;
  std::optional<std::string> unregisterApplication() override;

  // Test controls.
  void setStatus(LoginItemStatus status);
  // Every later register or unregister fails with this description; absent: they succeed.
  void setFailure(std::optional<std::string> failure) { failure_ = std::move(failure); }
  const std::filesystem::path& stateFile() const { return stateFile_; }

 private:
  // Writes the status whole to the state file; a home that cannot be written keeps it in
  // memory only, as nothing of the application depends on the file.
  void keep() const;

  std::filesystem::path stateFile_;
  LoginItemStatus status_ = LoginItemStatus::notRegistered;
  std::optional<std::string> failure_;
};

}  // namespace moxel::sim
