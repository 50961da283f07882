// Pictures are told apart from other files by decoding them; a tool's file and a card's file of
// one shot are told apart from two shots by their pixels.
#include "capabilities/screenshots/screenshot_leftovers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "capabilities/screenshots/screenshots_capability.h"
#include "kit/moxel_log.h"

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
    files.remove(tool.file);
    logDiagnostic(platform_.systemLog,
                  "removed " + tool.file.string() + ", the same shot as " + same->file.string());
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

}  // namespace moxel
