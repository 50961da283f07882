// The sweep deletes files, so it works on open folder descriptors rather than on paths: every
// entry is reached relative to the folder it was listed in and links are never followed, so
// nothing outside the private folder can be reached, whatever is renamed or replaced by a link
// while the sweep runs.
#include "capabilities/screenshots/system_screenshot_takeover.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "kit/moxel_log.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLocationKey = SystemScreenshotLocation::locationKey;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Stores `value` under `key` in `domain`; an absent value removes the key, as the preferences
// system does when it is handed nothing.
void store(UserDefaults& defaults, std::string_view key, const std::optional<DefaultsValue>& value,
           std::string_view domain) {
  if (value)
    defaults.set(key, *value, domain);
  else
    defaults.remove(key, domain);
}

// The names inside an open folder, "." and ".." left out, hidden ones included. Takes over
// `folder`'s descriptor only through a duplicate, so the caller keeps its own.
std::optional<std::vector<std::string>> entryNames(int folder) {
  const int listing = ::dup(folder);
  if (listing < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes the folder `name` inside `parent` with everything in it. A link inside is removed as
// a link; a folder that turns out to be a link by the time it is opened is left alone.
void removeTree(int parent, const std::string& name) {
  const int folder = ::openat(parent, name.c_str(), kOpenFolder);
  if (folder >= 0) {
    if (const auto names = entryNames(folder)) {
      for (const std::string& inner : *names) {
        struct stat status {};
        if (::fstatat(folder, inner.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode)) {
          removeTree(folder, inner);
        } else {
          ::unlinkat(folder, inner.c_str(), 0);
        }
      }
    }
    ::close(folder);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

double secondsOf(const struct timespec& time) {
  return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

Date dateOf(const struct timespec& time) {
  const auto sinceEpoch =
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(sinceEpoch));
}

}  // namespace

SystemScreenshotTakeover::SystemScreenshotTakeover(UserDefaults& defaults, const Clock& clock,
                                                   const Locations& locations, SystemLog& log)
    : defaults_(defaults),
      clock_(clock),
      locations_(locations),
      log_(log),
      location_(defaults, locations) {}

bool SystemScreenshotTakeover::isInForce() const {
  return defaults_.flag(SystemScreenshotLocation::savedKey);
}

std::optional<fs::path> SystemScreenshotTakeover::locationFolder(const DefaultsValue& value) const {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return std::nullopt;
  fs::path path;
  if (*text == "~") {
    path = locations_.homeFolder();
  } else if (text->starts_with("~/")) {
    path = locations_.homeFolder();
    const auto rest = text->find_first_not_of('/', 1);
    if (rest != std::string::npos) path /= text->substr(rest);
  } else {
    path = *text;
  }
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

bool SystemScreenshotTakeover::namesPrivateFolder(
    const std::optional<DefaultsValue>& location) const {
  if (!location) return false;
  const auto folder = locationFolder(*location);
  return folder && location_.isInsidePrivateFolder(*folder);
}

bool SystemScreenshotTakeover::activate() {
  defaults_.remove(kLegacyEnabledKey);
  std::error_code error;
  fs::create_directories(capturesFolder(), error);
  // Pointed at a file, the tool would fall back to the Desktop and our private captures would
  // pile up there; pointed through a link, they would pile up wherever it leads, unswept.
  if (fs::symlink_status(capturesFolder(), error).type() != fs::file_type::directory) {
    logDiagnostic(log_, "the private captures folder " + capturesFolder().string() +
                            " is not a folder; the screenshot tool keeps the user's settings");
    restore();
    return false;
  }

  const bool inForce = isInForce();
  const bool trusted = savedLocationTrusted() && savedThumbnailTrusted();
  // A saved copy of another kind than the tool keeps, that this run did not read from the tool,
  // was not written by us: written back, it would break the user's settings. The tool's own
  // values are then the best record of what the user had.
  if (inForce && !trusted)
    logDiagnostic(log_,
                  "the saved screenshot tool settings are not of the kinds the tool keeps; they "
                  "are saved again from the tool's own");
  if (!inForce || !trusted) {
    // The tool already pointing at our folder means our own earlier takeover was never put
    // back and its record is gone: that is not the user's choice, and handing it back later
    // would send their screenshots into the folder we empty. The system default stands in.
    ToolValues read{defaults_.value(kLocationKey, UserDefaults::kScreenCapture),
                    defaults_.value(kShowThumbnailKey, UserDefaults::kScreenCapture)};
    if (namesPrivateFolder(read.location)) read.location.reset();
    store(defaults_, SystemScreenshotLocation::originalLocationKey, read.location,
          UserDefaults::kStandard);
    store(defaults_, kOriginalThumbnailKey, read.thumbnail, UserDefaults::kStandard);
    defaults_.set(SystemScreenshotLocation::savedKey, true);
    readFromTool_ = std::move(read);
  }

  defaults_.set(kLocationKey, capturesFolder().string(), UserDefaults::kScreenCapture);
  defaults_.set(kShowThumbnailKey, false, UserDefaults::kScreenCapture);
  return true;
}

bool SystemScreenshotTakeover::savedLocationTrusted() const {
  const auto saved = defaults_.value(SystemScreenshotLocation::originalLocationKey);
  return !saved || std::holds_alternative<std::string>(*saved) ||
         (readFromTool_ && readFromTool_->location == saved);
}

bool SystemScreenshotTakeover::savedThumbnailTrusted() const {
  const auto saved = defaults_.value(kOriginalThumbnailKey);
  return !saved || std::holds_alternative<bool>(*saved) ||
         (readFromTool_ && readFromTool_->thumbnail == saved);
}

void SystemScreenshotTakeover::restore() {
  if (!isInForce()) return;
  std::optional<DefaultsValue> location =
      defaults_.value(SystemScreenshotLocation::originalLocationKey);
  // Whatever wrote it, a saved location inside our folder is never put back (see activate).
  if (namesPrivateFolder(location)) location.reset();
  // A saved value that was not read from the tool (see activate) is never written back. The
  // tool keeps its own value then, unless that is our folder, which goes.
  if (savedLocationTrusted()) {
    store(defaults_, kLocationKey, location, UserDefaults::kScreenCapture);
  } else if (namesPrivateFolder(defaults_.value(kLocationKey, UserDefaults::kScreenCapture))) {
    defaults_.remove(kLocationKey, UserDefaults::kScreenCapture);
  }
  if (savedThumbnailTrusted()) {
    store(defaults_, kShowThumbnailKey, defaults_.value(kOriginalThumbnailKey),
          UserDefaults::kScreenCapture);
  }
  readFromTool_.reset();
  defaults_.remove(SystemScreenshotLocation::savedKey);
  defaults_.remove(SystemScreenshotLocation::originalLocationKey);
  defaults_.remove(kOriginalThumbnailKey);
  purge(0);
}

void SystemScreenshotTakeover::claimWrittenBetween(Date from, Date until) {
  claims_.push_back({from, until});
}

void SystemScreenshotTakeover::claimFile(const fs::path& file) {
  if (file.parent_path() == capturesFolder()) claimedNames_.insert(file.filename().string());
}

void SystemScreenshotTakeover::purge(double olderThanSeconds, const std::vector<fs::path>& inUse) {
  // A relative path would be read against whatever the working folder happens to be.
  if (!capturesFolder().is_absolute()) return;
  std::set<std::string> kept;
  for (const fs::path& file : inUse) {
    if (file.parent_path() == capturesFolder()) kept.insert(file.filename().string());
  }
  const int folder = ::open(capturesFolder().c_str(), kOpenFolder);
  if (folder < 0) return;
  const double now = secondsSince1970(clock_.now());
  std::vector<std::pair<fs::path, Date>> usersShots;
  if (const auto names = entryNames(folder)) {
    for (const std::string& name : *names) {
      if (kept.contains(name)) continue;
      struct stat status {};
      const bool known = ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
      // A date that cannot be read counts as the distant past.
      if (known && now - secondsOf(status.st_mtim) < olderThanSeconds) continue;
      if (known && S_ISREG(status.st_mode) && isUsersShot(name, dateOf(status.st_mtim))) {
        usersShots.emplace_back(capturesFolder() / name, dateOf(status.st_mtim));
        continue;
      }
      if (known && S_ISDIR(status.st_mode))
        removeTree(folder, name);
      else
        ::unlinkat(folder, name.c_str(), 0);
    }
  }
  ::close(folder);
  for (const auto& [file, modified] : usersShots) {
    if (keepUsersShot) keepUsersShot(file, modified);
  }
}

bool SystemScreenshotTakeover::isUsersShot(const std::string& name, Date modified) const {
  // Hidden names are the tool's writes under way or cut short, never a shot by themselves.
  if (name.starts_with('.') || name.starts_with(kCaptureFilePrefix)) return false;
  if (claimedNames_.contains(name)) return false;
  return std::none_of(claims_.begin(), claims_.end(), [modified](const Claim& claim) {
    return claim.from <= modified && modified <= claim.until;
  });
}

std::vector<SystemScreenshotTakeover::Leftover> SystemScreenshotTakeover::leftovers() const {
  std::vector<Leftover> found;
  if (!capturesFolder().is_absolute()) return found;
  const int folder = ::open(capturesFolder().c_str(), kOpenFolder);
  if (folder < 0) return found;
  if (const auto names = entryNames(folder)) {
    for (const std::string& name : *names) {
      struct stat status {};
      if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(status.st_mode))
        continue;
      found.push_back({capturesFolder() / name, dateOf(status.st_mtim), name.starts_with('.'),
                       std::uint64_t(status.st_nlink)});
    }
  }
  ::close(folder);
  std::sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.file < b.file;
  });
  return found;
}

}  // namespace moxel
