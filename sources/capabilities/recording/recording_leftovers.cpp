// A leftover is put in place by a link, which never replaces what is at its name; a name taken
// meanwhile, or a hidden one, sends the movie to the next free dated name instead. Recovering a
// file needs no permission, so it happens as the application launches.
#include "capabilities/recording/recording_leftovers.h"

#include <string>
#include <system_error>

#include "capabilities/recording/recording_capability.h"
#include "capabilities/recording/recording_poster.h"
#include "kit/moxel_log.h"

namespace moxel {

RecordingLeftovers::RecordingLeftovers(const Platform& platform)
    : platform_(platform),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations) {}

void RecordingLeftovers::recover(MoxelHost& host) {
  const auto folder = host.capturesFolder();
  for (const UnfinishedMovie& left : platform_.movies.unfinishedMovies(folder)) {
    const auto movie = place(left, folder);
    if (!movie) continue;
    const auto shown =
        recordingPoster(platform_.movies, *movie, RecordingCapability::posterMaxSide);
    logDiagnostic(platform_.systemLog,
                  "recording left by an earlier run, kept for Restore: " + movie->string());
    if (shown) {
      host.keepRecordingForRestore(*movie, shown->image, RecordingCapability::posterScale,
                                   shown->durationSeconds, platform_.clock.now());
    }
  }
}

std::optional<std::filesystem::path> RecordingLeftovers::place(
    const UnfinishedMovie& left, const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::equivalent(left.file, left.destination, error)) {
    // Stopped between the final link and the removal of the temporary name.
    std::filesystem::remove(left.file, error);
    return left.destination;
  }
  if (!platform_.movies.salvage(left.file)) {
    const std::string what = "recording left by an earlier run holds nothing that plays";
    FileResult failure;
    if (platform_.fileSystem.moveToTrash(left.file, &failure)) {
      logDiagnostic(platform_.systemLog, what + ", moved to the Trash: " + left.file.string());
    } else {
      // Hidden, it would stay unseen for good.
      std::filesystem::remove(left.file, error);
      logDiagnostic(platform_.systemLog, what + ", removed (the Trash refused it: " +
                                             failure.error + "): " + left.file.string());
    }
    return std::nullopt;
  }
  // A name that is itself hidden ("..mov") would keep the movie out of sight.
  if (!left.destination.filename().string().starts_with('.')) {
    // A link never replaces what is at its name.
    std::filesystem::create_hard_link(left.file, left.destination, error);
    if (!error) {
      std::filesystem::remove(left.file, error);
      return left.destination;
    }
  }
  // Its name was taken meanwhile, or is no name to show: the movie takes the next free one.
  auto movie = folders_.placeCaptureFile(RecordingCapability::movieBaseName,
                                         RecordingCapability::movieExtension, platform_.clock.now(),
                                         folder, left.file, error);
  if (!movie) {
    logDiagnostic(platform_.systemLog, "recording left by an earlier run could not be put in " +
                                           folder.string() + " (" + error.message() +
                                           "); it stays as " + left.file.string());
  }
  return movie;
}

}  // namespace moxel
