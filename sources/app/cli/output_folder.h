// The folder a run writes into: its snapshots, its simulated home and the system's sandbox.
// A run marks the folder as its own, so that a later run given the same folder knows it may
// replace what is there, and knows that a folder without the mark is someone else's and must
// not be touched. A run holds the folder while it plays, so a second run given it is refused
// rather than wiping the first one's home under its feet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace moxel::cli {

// The name of the file that marks a folder as a run's output.
inline constexpr std::string_view kOutputMarkName = ".moxel-dazuvu-run";

// A run's hold on its output folder: an exclusive lock on the folder itself, which the system
// lets go when the process ends, however it ends, so a killed run never leaves a folder locked.
class OutputFolderHold {
 public:
  OutputFolderHold() = default;
  explicit OutputFolderHold(int fd) : fd_(fd) {}
  OutputFolderHold(OutputFolderHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OutputFolderHold& operator=(OutputFolderHold&& other) noexcept;
  OutputFolderHold(const OutputFolderHold&) = delete;
  OutputFolderHold& operator=(const OutputFolderHold&) = delete;
  ~OutputFolderHold();

 private:
  int fd_ = -1;
};

// Holds `folder`, then makes it ready for a new run and marks it: created when missing, used
// as it is when empty, emptied when it holds an earlier run's output and nothing but what a
// run writes. Answers why it cannot be used otherwise (another run holds it, not a folder,
// someone else's files, naming the first of them); a folder that is not a run's output, or
// that another run holds, is never changed.
std::variant<OutputFolderHold, std::string> claimOutputFolder(const std::filesystem::path& folder);

// Why a run could not claim `folder`, looked at without changing anything; absent when it could.
std::optional<std::string> checkOutputFolder(const std::filesystem::path& folder);

struct FreshOutputFolder {
  std::filesystem::path folder;
  OutputFolderHold hold;
};

// A new folder of its own in the temporary folder, claimed; or why none could be made.
std::variant<FreshOutputFolder, std::string> freshOutputFolder();

// Writes `bytes` to a hidden file beside `path` and renames it into place, so a run stopped
// part way never leaves a half file under the name. The reason when it fails.
std::optional<std::string> writeWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace moxel::cli
