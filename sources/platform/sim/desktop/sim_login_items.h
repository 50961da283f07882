// The simulated login item: registering turns it on unless the test says the system refuses,
// in which case the status stays what it was and the failure is reported.
#pragma once

#include <optional>
#include <string>

#include "platform/login_items.h"

namespace moxel::sim {

class SimLoginItems final : public LoginItems {
 public:
  LoginItemStatus status() const override { return status_; }
  std::optional<std::string> registerApplication() override;
  std::optional<std::string> unregisterApplication() override;

  // Test controls.
  void setStatus(LoginItemStatus status) { status_ = status; }
  // Every later register or unregister fails with this description; absent: they succeed.
  void setFailure(std::optional<std::string> failure) { failure_ = std::move(failure); }

 private:
  LoginItemStatus status_ = LoginItemStatus::notRegistered;
  std::optional<std::string> failure_;
};

}  // namespace moxel::sim
