// The simulated operating system's side of the two permissions. A test decides what is granted
// and may change it later, as a user does in System Settings; the requests that would show the
// system's prompts are recorded, since the system must not ask more often than it should.
#pragma once

#include <vector>

#include "platform/permission_authority.h"

namespace moxel::sim {

class SimPermissionAuthority final : public PermissionAuthority {
 public:
  enum class Request {
    accessibilityPrompt,   // a trust check that may show the system's prompt
    screenCaptureRequest,  // a request for screen capture access
  };

  SimPermissionAuthority(bool accessibilityTrusted, bool screenCaptureAccess)
      : accessibilityTrusted_(accessibilityTrusted), screenCaptureAccess_(screenCaptureAccess) {}

  bool isAccessibilityTrusted() const override { return accessibilityTrusted_; }
  bool checkAccessibilityTrustPrompting() override;
  bool hasScreenCaptureAccess() const override { return screenCaptureAccess_; }
  // Answers the access as it stands: the system's prompt does not grant anything by itself,
  // the user does that later in System Settings (setScreenCaptureAccess).
  bool requestScreenCaptureAccess() override;

  void setAccessibilityTrusted(bool trusted) { accessibilityTrusted_ = trusted; }
  void setScreenCaptureAccess(bool granted) { screenCaptureAccess_ = granted; }
  // Every prompting request so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  bool accessibilityTrusted_;
  bool screenCaptureAccess_;
  std::vector<Request> requests_;
};

}  // namespace moxel::sim
