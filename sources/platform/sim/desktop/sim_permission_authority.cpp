// Requests are recorded before they are answered, whatever the answer.
#include "platform/sim/desktop/sim_permission_authority.h"

namespace moxel::sim {

bool SimPermissionAuthority::checkAccessibilityTrustPrompting() {
  requests_.push_back(Request::accessibilityPrompt);
  if (!accessibilityTrusted_ && systemSettings_) {
    systemSettings_->showSettingsPane("Privacy_Accessibility");
  }
  return accessibilityTrusted_;
}

bool SimPermissionAuthority::requestScreenCaptureAccess() {
  requests_.push_back(Request::screenCaptureRequest);
  if (!screenCaptureAccess_ && systemSettings_) {
    systemSettings_->showSettingsPane("Privacy_ScreenCapture");
  }
  return screenCaptureAccess_;
}

}  // namespace moxel::sim
