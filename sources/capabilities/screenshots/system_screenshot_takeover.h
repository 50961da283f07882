// While the screenshots capability runs, the system screenshot tool keeps writing its own image
// files next to the capture we carry. The takeover keeps those files out of the user's way: it
// points the tool at a private folder of ours, switches off the tool's floating thumbnail,
// sweeps that folder after every session and puts the user's own two settings back when the
// capability stops. The user's values are saved once, in our own preferences, and stay there
// until they are put back, so a crash in between never loses them: the next activation keeps
// them and the default captures folder still reads them. What the tool wrote into the private
// folder before such a crash stays until it is old enough to sweep, so it can be offered back.
//
// The sweep deletes only what the application answers for: its own files of the cards, and the
// tool's files that a session whose capture it took claimed. Anything else the tool wrote there
// is a shot of the user's (one taken while the capability was off, written late, when the
// tool's thumbnail went), which is never swept away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "kit/defaults_keys.h"
#include "kit/system_screenshot_location.h"
#include "platform/clock.h"
#include "platform/locations.h"
#include "platform/system_log.h"
#include "platform/user_defaults.h"

namespace moxel {

class SystemScreenshotTakeover {
 public:
  // The tool's thumbnail switch, in UserDefaults::kScreenCapture.
  static constexpr std::string_view kShowThumbnailKey = "show-thumbnail";
  // Our copy of the tool's thumbnail switch as the user had it; absent when they had none.
  static constexpr std::string_view kOriginalThumbnailKey = "takeover.originalShowThumbnail";
  // Left by an older version; only ever removed.
  static constexpr std::string_view kLegacyEnabledKey = "takeover.enabled";
  // The start of the names of the application's own files in the private folder, which hold the
  // cards' pictures; every other file there is the tool's.
  static constexpr std::string_view kCaptureFilePrefix = "Capture ";
  // The keys of ours it reads; the location's, which it shares, are the host's to list, and the
  // legacy key is never read.
  static DefaultsKeys defaultsKeys() {
    return {{std::string(kOriginalThumbnailKey), DefaultsKind::boolean}};
  }

  // A file left in the private folder by a run that ended without its sweep.
  struct Leftover {
    std::filesystem::path file;
    Date modified;
    // Under a temporary name ("."): a write stopped before, or just after, its final link.
    bool hidden = false;
    // Names the file has; more than one means it is in place under another name as well.
    std::uint64_t links = 1;
  };

  // All four must outlive the takeover.
  SystemScreenshotTakeover(UserDefaults& defaults, const Clock& clock, const Locations& locations,
                           SystemLog& log);
  SystemScreenshotTakeover(const SystemScreenshotTakeover&) = delete;
  SystemScreenshotTakeover& operator=(const SystemScreenshotTakeover&) = delete;

  // "Moxel Dazuvu/Captures" in Application Support, where the tool saves while we run.
  const std::filesystem::path& capturesFolder() const { return location_.privateFolder(); }
  // True while the user's values are saved and not yet put back, across launches too.
  bool isInForce() const;

  // Creates the private folder, saves the user's "location" and "show-thumbnail" unless a
  // takeover that was never put back already saved them (as values of the kinds the tool keeps;
  // saved copies of other kinds are saved again from the tool), and points the tool at the private
  // folder without a thumbnail. Nothing in the folder is removed: whatever is there was left by
  // a run that never put the tool back, and goes only by age, as every other capture does.
  // When the private folder's path holds something other than a folder, the tool is never
  // pointed at it: that is logged, and the user's own settings stay (or, when an earlier
  // takeover is still in force, are put back). Answers whether the tool is now taken over.
  bool activate();
  // Puts the user's two values back (a value they never had is removed again, so the system's
  // default applies), forgets the saved copies and empties the private folder. A saved copy of
  // another kind than the tool keeps is never written into the tool's settings. Does nothing at
  // all when nothing is saved.
  void restore();
  // Removes every entry directly inside the private folder whose modification date is at least
  // `olderThanSeconds` before now by the wall clock, a folder with everything in it, except the
  // files in `inUse` (captures that a card or the memory for Restore still holds) and the tool's
  // visible files that nothing claimed, which go to `keepUsersShot` instead. Only the private
  // folder's own entries are ever touched: a symbolic link is removed as a link and never
  // followed, and when the private folder itself is not a real folder (a link to elsewhere)
  // nothing is removed. Failures are ignored.
  void purge(double olderThanSeconds, const std::vector<std::filesystem::path>& inUse = {});
  // The tool's files dated from `from` to `until` are the application's: a session whose
  // capture it took was open then, or had just ended.
  void claimWrittenBetween(Date from, Date until);
  // A file of the tool's found in the private folder that the application answers for (one a
  // killed run left, offered back through Restore).
  void claimFile(const std::filesystem::path& file);
  // Handed each of the tool's files that nothing claimed, with its modification date, when a
  // purge comes to it; without it such a file stays where it is.
  std::function<void(const std::filesystem::path& file, Date modified)> keepUsersShot;
  // The regular files directly inside the private folder, hidden ones included, oldest first:
  // what a run that ended without its sweep left there.
  std::vector<Leftover> leftovers() const;

 private:
  // The tool's "location" as a folder, "~" expanded; absent when it is not text or not an
  // absolute path.
  std::optional<std::filesystem::path> locationFolder(const DefaultsValue& value) const;
  // A saved location that names the private folder would, once put back, send the user's own
  // screenshots into the folder we sweep.
  bool namesPrivateFolder(const std::optional<DefaultsValue>& location) const;
  // A saved copy may be written back into the tool: it is absent, of the kind the tool keeps
  // (its location as text, its thumbnail switch as a Boolean), or what this run read from the
  // tool.
  bool savedLocationTrusted() const;
  bool savedThumbnailTrusted() const;
  // A visible file of the tool's that neither a session nor the leftovers claimed.
  bool isUsersShot(const std::string& name, Date modified) const;

  struct ToolValues {
    std::optional<DefaultsValue> location;
    std::optional<DefaultsValue> thumbnail;
  };

  UserDefaults& defaults_;
  const Clock& clock_;
  const Locations& locations_;
  SystemLog& log_;
  SystemScreenshotLocation location_;
  // The tool's two values as this run read and saved them, until they are put back.
  std::optional<ToolValues> readFromTool_;
  struct Claim {
    Date from;
    Date until;
  };
  std::vector<Claim> claims_;
  std::set<std::string> claimedNames_;
};

}  // namespace moxel
