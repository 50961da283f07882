// The folder a run writes into: its snapshots, its simulated home and the system's sandbox.
// A run marks the folder as its own, so that a later run given the same folder knows it may
// replace what is there, and knows that a folder without the mark is someone else's and must
// not be touched.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace moxel::cli {

// The name of the file that marks a folder as a run's output.
inline constexpr std::string_view kOutputMarkName = ".moxel-dazuvu-run";

// Makes `folder` ready for a new run and marks it: created when missing, used as it is when
// empty, emptied when it holds an earlier run's output and nothing but what a run writes.
// Answers why it cannot be used otherwise (not a folder, someone else's files, naming the
// first of them); a folder that is not a run's output is never changed.
std::optional<std::string> claimOutputFolder(const std::filesystem::path& folder);

// A new folder of its own in the temporary folder, claimed; or why none could be made.
std::variant<std::filesystem::path, std::string> freshOutputFolder();

// Writes `bytes` to a hidden file beside `path` and renames it into place, so a run stopped
// part way never leaves a half file under the name. The reason when it fails.
std::optional<std::string> writeWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace moxel::cli
