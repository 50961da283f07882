// Pictures are told apart from other files by decoding them; a tool's file and a card's file of
// one shot are told apart from two shots by their pixels.
#include "capabilities/screenshots/screenshot_leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "capabilities/screenshots/screenshots_capability.h"
#include "kit/moxel_log.h"
#include "kit/system_screenshot_location.h"

namespace moxel {

ScreenshotLeftovers::ScreenshotLeftovers(const Platform& platform,
                                         SystemScreenshotTakeover& takeover)
    : platform_(platform),
      takeover_(takeover),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations) {}

void ScreenshotLeftovers::offer(MoxelHost& host) {
  struct Found {
    std::filesystem::path file;
    Date modified;
    DecodedImage decoded;
  };
  std::vector<Found> cards, tools;
  FileSystem& files = platform_.fileSystem;
  const double now = secondsSince1970(platform_.clock.now());
  for (const SystemScreenshotTakeover::Leftover& leftover : takeover_.leftovers()) {
    // A temporary this young may be a write under way in the tool right now.
    if (leftover.hidden &&
        now - secondsSince1970(leftover.modified) < ScreenshotsCapability::kPurgeAgeSeconds)
      continue;
    const std::optional<std::string> text = files.read(leftover.file);
    std::optional<DecodedImage> decoded =
        text ? platform_.imageCodec.decode(Bytes(text->begin(), text->end())) : std::nullopt;
    const bool picture = decoded && decoded->pointWidth > 0;
    const std::optional<std::filesystem::path> file =
        leftover.hidden ? settleTemporary(leftover, picture) : std::optional(leftover.file);
    if (!file) continue;
    // Looked at here, it is no shot that lands unclaimed later: it goes with the sweeps.
    takeover_.claimFile(*file);
    if (!picture) {
      logDiagnostic(platform_.systemLog,
                    "left by an earlier run, not a picture: " + file->string());
      continue;
    }
    const bool card =
        file->filename().string().starts_with(ScreenshotsCapability::kCaptureFilePrefix);
    (card ? cards : tools).push_back({*file, leftover.modified, std::move(*decoded)});
  }
  for (const Found& tool : tools) {
    const auto same = std::find_if(cards.begin(), cards.end(), [&](const Found& card) {
      return samePixels(card.decoded.image, tool.decoded.image);
    });
    if (same == cards.end()) {
      cards.push_back(tool);
      continue;
    }
    FileResult failure;
    if (files.moveToTrash(tool.file, &failure)) {
      logDiagnostic(
          platform_.systemLog,
          "moved " + tool.file.string() + " to the Trash, the same shot as " + same->file.string());
    } else {
      // Claimed above, it goes with the next sweep.
      logDiagnostic(platform_.systemLog, "could not move " + tool.file.string() +
                                             ", the same shot as " + same->file.string() +
                                             ", to the Trash: " + failure.error);
    }
  }
  std::stable_sort(cards.begin(), cards.end(), [](const Found& a, const Found& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.file < b.file;
  });
  std::vector<StashedCapture> captures;
  for (const Found& found : cards) {
    const Image& image = found.decoded.image;
    captures.push_back(
        {image, double(image.width()) / found.decoded.pointWidth, found.modified, found.file});
  }
  for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
    logDiagnostic(platform_.systemLog,
                  "screenshot left by an earlier run, kept for Restore: " + it->file.string());
  }
  if (!captures.empty()) host.keepForRestore(std::move(captures));
}

std::optional<std::filesystem::path> ScreenshotLeftovers::settleTemporary(
    const SystemScreenshotTakeover::Leftover& leftover, bool picture) {
  if (leftover.links > 1 || !picture) {
    platform_.fileSystem.remove(leftover.file);
    logDiagnostic(platform_.systemLog,
                  std::string(leftover.links > 1
                                  ? "removed a capture's temporary name, the capture is in place: "
                                  : "removed an unfinished capture: ") +
                      leftover.file.string());
    return std::nullopt;
  }
  std::error_code error;
  std::optional<std::filesystem::path> placed = folders_.placeCaptureFile(
      ScreenshotsCapability::kRecoveredBaseName, ScreenshotSaver::kExtension, leftover.modified,
      takeover_.capturesFolder(), leftover.file, error);
  if (!placed) {
    logDiagnostic(platform_.systemLog, "could not recover a finished capture: " +
                                           leftover.file.string() + " (" + error.message() + ")");
    return std::nullopt;
  }
  logDiagnostic(platform_.systemLog, "recovered a finished capture: " + placed->string());
  return placed;
}

void ScreenshotLeftovers::keepUsersShot(const Platform& platform, const std::filesystem::path& file,
                                        Date modified) {
  const std::filesystem::path folder =
      SystemScreenshotLocation(platform.defaults, platform.locations).original();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::optional<std::filesystem::path> placed;
  // A link never replaces what is at its name.
  const std::filesystem::path named = folder / file.filename();
  if (::link(file.c_str(), named.c_str()) == 0) {
    ::unlink(file.c_str());
    placed = named;
  } else if (errno == EEXIST) {
    placed = Folders(platform.clock, platform.workspace, platform.folderChooser, platform.locations)
                 .placeCaptureFile(ScreenshotsCapability::kRecoveredBaseName,
                                   ScreenshotSaver::kExtension, modified, folder, file, error);
  } else {
    error = std::error_code(errno, std::generic_category());
  }
  if (placed) {
    logDiagnostic(platform.systemLog,
                  "a screenshot no session of ours took landed in the private folder; moved to " +
                      placed->string());
  } else {
    logDiagnostic(platform.systemLog, "a screenshot no session of ours took landed in " +
                                          file.string() + " and could not be moved to " +
                                          folder.string() + " (" + error.message() +
                                          "); it stays there");
  }
}

}  // namespace moxel
