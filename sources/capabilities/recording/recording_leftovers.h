// A run that ended without its quit path (a crash, a kill) may have left a movie under its
// temporary name: the pieces written until then, or a movie finished but not yet in place.
// Each is put under its visible name, never over another file, and kept for Restore; one that
// holds nothing that plays goes to the Trash. Every outcome is logged.
#pragma once

#include <filesystem>
#include <optional>

#include "kit/folders.h"
#include "kit/moxel_host.h"
#include "platform/platform.h"

namespace moxel {

class RecordingLeftovers {
 public:
  // The platform's services must outlive the leftovers.
  explicit RecordingLeftovers(const Platform& platform);

  // Every movie left unfinished in the host's captures folder.
  void recover(MoxelHost& host);

 private:
  // The movie's path once it is under a visible name; absent when it was removed or stays.
  std::optional<std::filesystem::path> place(const UnfinishedMovie& left,
                                             const std::filesystem::path& folder);

  Platform platform_;
  Folders folders_;
};

}  // namespace moxel
