// Where screenshots pasted into terminals are kept: a terminal takes a path, so the file has to
// outlive the paste.
#pragma once

#include <filesystem>
#include <optional>

#include "kit/held_screenshot.h"
#include "platform/locations.h"

namespace moxel {
class FinderTarget;
}

namespace moxel::PasteTarget {

// "Moxel Dazuvu" in the user's Pictures folder.
std::filesystem::path pastedFolder(const Locations& locations);

// Saves a screenshot card for a terminal paste: makes the pasted folder (with any missing
// parents; an error there shows as the save failing) and writes the card into it under a
// dated, clash-free name. Absent when no file was written.
std::optional<std::filesystem::path> saveForTerminal(const HeldScreenshot& card,
                                                     FinderTarget& finderTarget,
                                                     const Locations& locations);

}  // namespace moxel::PasteTarget
