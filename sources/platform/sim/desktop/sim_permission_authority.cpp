// Requests are recorded before they are answered, whatever the answer. The state file names
// each granted permission on a line of its own. A file that names nothing it knows grants
// nothing, but is still what the machine remembers.
#include "platform/sim/desktop/sim_permission_authority.h"

#include <sstream>
#include <string>

#include "platform/sim/desktop/sim_state_file.h"

namespace moxel::sim {

namespace {

constexpr std::string_view kAccessibility = "accessibility";
constexpr std::string_view kScreenRecording = "screen-recording";
// A file of grants is a few words; anything larger is not one, and is read only this far.
constexpr std::size_t kMostStateBytes = 256;

}  // namespace

SimPermissionAuthority::SimPermissionAuthority(bool accessibilityTrusted, bool screenCaptureAccess,
                                               std::filesystem::path stateFile)
    : accessibilityTrusted_(accessibilityTrusted),
      screenCaptureAccess_(screenCaptureAccess),
      stateFile_(std::move(stateFile)) {
  if (stateFile_.empty()) return;
  const auto text = readStateFile(stateFile_, kMostStateBytes);
  if (!text) return;
  accessibilityTrusted_ = screenCaptureAccess_ = false;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kAccessibility) accessibilityTrusted_ = true;
    if (line == kScreenRecording) screenCaptureAccess_ = true;
  }
}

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

void SimPermissionAuthority::setAccessibilityTrusted(bool trusted) {
  accessibilityTrusted_ = trusted;
  keep();
}

void SimPermissionAuthority::setScreenCaptureAccess(bool granted) {
  screenCaptureAccess_ = granted;
  keep();
}

void SimPermissionAuthority::keep() const {
  if (stateFile_.empty()) return;
  std::string text;
  if (accessibilityTrusted_) text.append(kAccessibility).append("\n");
  if (screenCaptureAccess_) text.append(kScreenRecording).append("\n");
  writeStateFile(stateFile_, text);
}

}  // namespace moxel::sim
