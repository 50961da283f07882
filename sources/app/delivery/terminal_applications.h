// The applications a card always goes into as a file path, whatever their fields look like:
// the terminals, known by their exact bundle identifiers.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/running_applications.h"

namespace moxel::PasteTarget {

inline constexpr std::array<std::string_view, 12> terminalBundleIDs{
    "com.googlecode.iterm2",  "com.apple.Terminal",   "dev.warp.Warp-Stable", "dev.warp.Warp",
    "com.github.wez.wezterm", "net.kovidgoyal.kitty", "org.alacritty",        "io.alacritty",
    "com.mitchellh.ghostty",  "co.zeit.hyper",        "com.termius-dmg.mac",  "app.tabby"};

// Exact, case-sensitive membership.
bool isTerminalBundleID(std::string_view bundleID);
// Whether the running application with that process id is one of them.
bool isTerminalApplication(const RunningApplications& applications, std::optional<ProcessId> pid);

}  // namespace moxel::PasteTarget
