// Which files a note's picture links may show or open. A note file can be written by any
// program, so a link is followed only into the notes folder's "attachments" folder: absolute
// paths, "..", "~", schemes and symbolic links that lead out of it are refused.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace moxel {

// The real path of an existing file (symbolic links followed), absent when there is none.
using RealPathLookup =
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

// The file `target` (as written in the note, UTF-8) names inside `notesFolder`'s attachments
// folder, or absent when it names nothing there.
std::optional<std::filesystem::path> resolveAttachmentLink(std::string_view target,
                                                           const std::filesystem::path& notesFolder,
                                                           const RealPathLookup& realPath);

}  // namespace moxel
