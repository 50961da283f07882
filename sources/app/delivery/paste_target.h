// The shared vocabulary of pasting a card into another application: the kind of spot it goes
// to, how it went in, what a paste reports, which applications are always terminals, where
// screenshots pasted into terminals are kept, and the user's clipboard as it was at the last
// click. The acceptance probe belongs here too.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "app/delivery/acceptance_probe.h"
#include "app/delivery/pasteboard_snapshot.h"
#include "kit/held_screenshot.h"
#include "platform/locations.h"
#include "platform/pasteboard.h"
#include "platform/running_applications.h"

namespace moxel {
class FinderTarget;
}

namespace moxel::PasteTarget {

enum class Surface { field, terminal, canvas, document };

// How a card went in.
struct Delivery {
  enum class Kind {
    path,   // into a terminal, as the path of `file`
    image,  // any other paste
  };
  Kind kind = Kind::image;
  std::filesystem::path file;  // meaningful for `path` only

  static Delivery image() { return {}; }
  static Delivery path(std::filesystem::path file) { return {Kind::path, std::move(file)}; }
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// What a paste job reports, once.
struct Outcome {
  enum class Kind { accepted, rejected, failed };
  Kind kind = Kind::failed;
  Delivery delivery;  // meaningful for `accepted` only

  static Outcome accepted(Delivery delivery) { return {Kind::accepted, std::move(delivery)}; }
  static Outcome rejected() { return {Kind::rejected, {}}; }
  static Outcome failed() { return {Kind::failed, {}}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Applications treated as terminals whatever their fields look like.
inline constexpr std::array<std::string_view, 12> terminalBundleIDs{
    "com.googlecode.iterm2",  "com.apple.Terminal",   "dev.warp.Warp-Stable", "dev.warp.Warp",
    "com.github.wez.wezterm", "net.kovidgoyal.kitty", "org.alacritty",        "io.alacritty",
    "com.mitchellh.ghostty",  "co.zeit.hyper",        "com.termius-dmg.mac",  "app.tabby"};

// Exact, case-sensitive membership.
bool isTerminalBundleID(std::string_view bundleID);
// Whether the running application with that process id is one of them.
bool isTerminalApplication(const RunningApplications& applications, std::optional<ProcessId> pid);

// "Moxel Dazuvu" in the user's Pictures folder: screenshots pasted into terminals are saved
// there, since a terminal takes a path and the file has to outlive the paste.
std::filesystem::path pastedFolder(const Locations& locations);

// Saves a screenshot card for a terminal paste: makes the pasted folder (with any missing
// parents; an error there shows as the save failing) and writes the card into it under a
// dated, clash-free name. Absent when no file was written.
std::optional<std::filesystem::path> saveForTerminal(const HeldScreenshot& card,
                                                     FinderTarget& finderTarget,
                                                     const Locations& locations);

// The label of the serial queue on which acceptance probes are made and compared.
inline constexpr std::string_view probeQueueLabel = "moxel.paste-probe";

// The user's clipboard taken at a single click while cards are held. The host keeps the last
// one, on the main queue, for the router to use when the double-click follows.
struct Remembered {
  PasteboardSnapshot snapshot;
  PasteboardChangeCount count = 0;  // the pasteboard's change count then
  double at = 0;                    // monotonic seconds then
};

}  // namespace moxel::PasteTarget
