// The stored "asked" flag exists because the system refuses to show its screen-recording prompt
// a second time across runs: without sending the user to the pane, a later request would do
// nothing visible at all.
#include "kit/permissions.h"

namespace moxel {

Permissions::Permissions(PermissionAuthority& authority, UserDefaults& defaults,
                         Workspace& workspace)
    : authority_(authority), defaults_(defaults), workspace_(workspace) {}

bool Permissions::isGranted(Permission permission) const {
  return permission == Permission::accessibility ? accessibility() : screenRecording();
}

bool Permissions::accessibility() const {
  return authority_.isAccessibilityTrusted();
}

bool Permissions::screenRecording() const {
  return authority_.hasScreenCaptureAccess();
}

void Permissions::allow(Permission permission) {
  if (!asked_.insert(permission).second) {
    openSettings(permission);
    return;
  }
  switch (permission) {
    case Permission::accessibility:
      // The system shows its own prompt when the process is not trusted yet; the answer comes
      // later, through polling.
      authority_.checkAccessibilityTrustPrompting();
      break;
    case Permission::screenRecording:
      // Read before the flag is written below, so the very first request ever never opens the
      // pane on top of the system's prompt.
      if (!authority_.requestScreenCaptureAccess() && wasAskedBefore(permission)) {
        openSettings(permission);
      }
      break;
  }
  defaults_.set(askedKey(permission), true);
}

void Permissions::openSettings(Permission permission) {
  workspace_.openURL(std::string(settingsLink(permission)));
}

void Permissions::openAccessibilitySettings() {
  openSettings(Permission::accessibility);
}

void Permissions::openScreenRecordingSettings() {
  openSettings(Permission::screenRecording);
}

std::string Permissions::askedKey(Permission permission) {
  return "permissions.asked." + std::string(rawValue(permission));
}

DefaultsKeys Permissions::defaultsKeys() {
  DefaultsKeys keys;
  for (Permission permission : kAllPermissions)
    keys.push_back({askedKey(permission), DefaultsKind::flag});
  return keys;
}

bool Permissions::wasAskedBefore(Permission permission) const {
  return defaults_.flag(askedKey(permission));
}

}  // namespace moxel
