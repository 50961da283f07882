// Where the system screenshot tool saves its files. While the screenshots capability runs, the
// tool is pointed at a private folder that is swept and emptied; the folder the tool used before
// that is the default captures folder, so kept files land where the user is used to them.
#pragma once

#include <filesystem>
#include <string_view>

#include "kit/defaults_keys.h"
#include "platform/locations.h"
#include "platform/user_defaults.h"

namespace moxel {

class SystemScreenshotLocation {
 public:
  // User-defaults Boolean, true while the takeover of the tool's location is in effect.
  static constexpr std::string_view savedKey = "takeover.saved";
  // User-defaults text: the tool's "location" as it was before the takeover (absent: Desktop).
  static constexpr std::string_view originalLocationKey = "takeover.originalLocation";
  // The tool's own preference, in UserDefaults::kScreenCapture: a path, perhaps starting "~".
  static constexpr std::string_view locationKey = "location";
  // The keys of ours; the tool's own domain is the tool's.
  static DefaultsKeys defaultsKeys() {
    return {{std::string(savedKey), DefaultsKind::flag},
            {std::string(originalLocationKey), DefaultsKind::text}};
  }

  SystemScreenshotLocation(const UserDefaults& defaults, const Locations& locations);

  // Application Support + "Moxel Dazuvu/Captures": where the tool saves during the takeover.
  // Only a name; the screenshots capability creates it when it takes the location over.
  const std::filesystem::path& privateFolder() const { return privateFolder_; }

  // The folder the tool saved into before any takeover, read afresh on every call: during a
  // takeover the stored original location, otherwise the tool's current "location". The
  // Desktop when that value is missing, not text, empty or not an absolute path, and whenever
  // it names the private folder or a folder inside it (however it is spelt: trailing slash,
  // "." or "..", symbolic links), since that folder's contents are swept away. Whether the
  // folder exists is not checked.
  std::filesystem::path original() const;

  // True when `folder` is the private folder or lies inside it, compared after normalising
  // both. Anything that lets the user set a captures folder should refuse such a folder.
  bool isInsidePrivateFolder(const std::filesystem::path& folder) const;

  // "Desktop" in the user's home folder.
  std::filesystem::path desktop() const;

  // The user's folders these are found in.
  const Locations& locations() const { return locations_; }

 private:
  const UserDefaults& defaults_;
  const Locations& locations_;
  std::filesystem::path privateFolder_;
};

}  // namespace moxel
