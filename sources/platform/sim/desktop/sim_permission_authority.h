// The simulated operating system's side of the two permissions. A test decides what is granted
// and may change it later, as a user does in System Settings; the requests that would show the
// system's prompts are recorded, since the system must not ask more often than it should. A
// prompt for a permission not yet granted is answered as a user answers it on a Mac: with its
// default button, which opens the permission's pane of System Settings. As a Mac keeps its
// privacy settings across restarts, what is granted can be kept in a file of the home's
// Library, so a run started on that home finds the permissions as the last run left them.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/permission_authority.h"
#include "platform/sim/desktop/sim_workspace.h"

namespace moxel::sim {

class SimPermissionAuthority final : public PermissionAuthority {
 public:
  enum class Request {
    accessibilityPrompt,   // a trust check that may show the system's prompt
    screenCaptureRequest,  // a request for screen capture access
  };

  // Starts with what `stateFile` keeps, when it keeps anything; otherwise with the two grants
  // given. Every later change is kept there. Empty: nothing is kept.
  SimPermissionAuthority(bool accessibilityTrusted, bool screenCaptureAccess,
                         std::filesystem::path stateFile = {});

  bool isAccessibilityTrusted() const override { return accessibilityTrusted_; }
  bool checkAccessibilityTrustPrompting() override;
  bool hasScreenCaptureAccess() const override { return screenCaptureAccess_; }
  // Answers the access as it stands: the system's prompt does not grant anything by itself,
  // the user does that later in System Settings (setScreenCaptureAccess).
  bool requestScreenCaptureAccess() override;

  // Where the prompts' default button, "Open System Settings", leads: the pane of the
  // permission asked for, shown through this workspace. Without one the prompts open nothing.
  void setSystemSettings(SimWorkspace* workspace) { systemSettings_ = workspace; }

  void setAccessibilityTrusted(bool trusted);
  void setScreenCaptureAccess(bool granted);
  // Every prompting request so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  // Writes what is granted whole to the state file; a home that cannot be written keeps it in
  // memory only.
  void keep() const;

  bool accessibilityTrusted_;
  bool screenCaptureAccess_;
  std::filesystem::path stateFile_;
  std::vector<Request> requests_;
  SimWorkspace* systemSettings_ = nullptr;
};

}  // namespace moxel::sim
