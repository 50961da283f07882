// The application's own login item: whether the system starts it when the user logs in. On a
// real machine this is the main-app service of the service-management framework; registering
// and unregistering can each fail (the user must approve it, the bundle is not where the
// system expects), and the status then says what is actually in effect.
#pragma once

#include <optional>
#include <string>

namespace moxel {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItems {
 public:
  virtual ~LoginItems() = default;

  virtual LoginItemStatus status() const = 0;
  // Absent on success; otherwise the failure's description.
  virtual std::optional<std::string> registerApplication() = 0;
  virtual std::optional<std::string> unregisterApplication() = 0;
};

}  // namespace moxel
