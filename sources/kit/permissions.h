// Testing and asking for the two permissions. The system prompt for a permission is shown at
// most once per run; asking again in the same run opens the privacy pane instead, where the
// user can actually change the answer.
#pragma once

#include <set>
#include <string>

#include "kit/defaults_keys.h"
#include "kit/permission.h"
#include "platform/permission_authority.h"
#include "platform/user_defaults.h"
#include "platform/workspace.h"

namespace moxel {

// One instance per process, owned by the host and used on the main queue only.
class Permissions {
 public:
  Permissions(PermissionAuthority& authority, UserDefaults& defaults, Workspace& workspace);

  // Neither test shows anything to the user.
  bool isGranted(Permission permission) const;
  bool accessibility() const;
  bool screenRecording() const;

  // Asks for the permission. The first request in a run goes to the system (for accessibility
  // the prompting trust check; for screen recording the access request, plus the pane when that
  // fails and an earlier run had already asked); any later request in the run opens the pane.
  // The outcome is learnt only by testing `isGranted` later.
  void allow(Permission permission);

  // Opens the permission's System Settings pane; whether it opened is not reported.
  void openSettings(Permission permission);
  void openAccessibilitySettings();
  void openScreenRecordingSettings();

  // The user-defaults Boolean that records that the permission was requested in some run:
  // "permissions.asked." followed by its raw value. Written true, never false or removed.
  static std::string askedKey(Permission permission);
  static DefaultsKeys defaultsKeys();

 private:
  bool wasAskedBefore(Permission permission) const;

  PermissionAuthority& authority_;
  UserDefaults& defaults_;
  Workspace& workspace_;
  // Requested in this run; grows only.
  std::set<Permission> asked_;
};

}  // namespace moxel
