// The operating system's side of the two permissions: whether each is granted, and the
// requests that may show the system's own prompts.
#pragma once

namespace moxel {

class PermissionAuthority {
 public:
  virtual ~PermissionAuthority() = default;

  // Whether the process may use accessibility (event taps, other applications' elements).
  virtual bool isAccessibilityTrusted() const = 0;
  // The same test, asking the system to show its prompt when the process is not trusted.
  virtual bool checkAccessibilityTrustPrompting() = 0;
  // Whether the process may capture the screen; shows nothing.
  virtual bool hasScreenCaptureAccess() const = 0;
  // Asks the system for screen capture access; true when it is granted.
  virtual bool requestScreenCaptureAccess() = 0;
};

}  // namespace moxel
