// The two operating-system permissions the system needs, in the order every list shows them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace moxel {

enum class Permission { accessibility, screenRecording };

inline constexpr std::array<Permission, 2> kAllPermissions{Permission::accessibility,
                                                           Permission::screenRecording};

constexpr std::string_view rawValue(Permission p) {
  return p == Permission::accessibility ? "accessibility" : "screenRecording";
}

constexpr std::string_view title(Permission p) {
  return p == Permission::accessibility ? "Accessibility" : "Screen recording";
}

// The System Settings privacy pane that grants the permission.
constexpr std::string_view settingsLink(Permission p) {
  return p == Permission::accessibility
             ? "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"
             : "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
}

// Exact, case-sensitive match of the raw value.
constexpr std::optional<Permission> permissionFromRaw(std::string_view raw) {
  for (auto p : kAllPermissions)
    if (rawValue(p) == raw) return p;
  return std::nullopt;
}

}  // namespace moxel
