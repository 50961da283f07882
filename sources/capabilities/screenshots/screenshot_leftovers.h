// What a run that ended without its sweep (a crash, a kill) left in the private folder may be
// the only copy of a shot whose card went with that run: the files of the cards it held, and the
// tool's own files of its last seconds. The leftovers are offered back through Restore when the
// capability takes the tool over again.
#pragma once

#include <filesystem>
#include <optional>

#include "capabilities/screenshots/system_screenshot_takeover.h"
#include "core/date.h"
#include "kit/folders.h"
#include "kit/moxel_host.h"
#include "platform/platform.h"

namespace moxel {

class ScreenshotLeftovers {
 public:
  // The platform's services and the takeover must outlive the leftovers.
  ScreenshotLeftovers(const Platform& platform, SystemScreenshotTakeover& takeover);

  // A temporary name the kill caught before or after its final link is first put in place or
  // removed. Every picture is then kept for Restore, all together and the newest on top, so
  // Restore brings back what the killed run held; a tool's file that shows the same pixels as a
  // card's file is the same shot and goes. The files stay for as long as the memory for Restore
  // refers to them and then go by age, with the sweeps. A second copy goes to the Trash.
  void offer(MoxelHost& host);

  // A shot of the user's that landed in the private folder without a session of ours: it goes
  // where the tool would have put it had we not taken it over, under the tool's own name, or
  // the next free dated one when that is taken. Logged either way.
  static void keepUsersShot(const Platform& platform, const std::filesystem::path& file,
                            Date modified);

 private:
  // A capture left under a temporary name: a whole picture that has no other name is put in
  // place under a dated one, which is answered; anything else is removed. Each is logged.
  std::optional<std::filesystem::path> settleTemporary(
      const SystemScreenshotTakeover::Leftover& leftover, bool picture);

  Platform platform_;
  SystemScreenshotTakeover& takeover_;
  Folders folders_;
};

}  // namespace moxel
