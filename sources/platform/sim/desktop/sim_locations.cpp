// The home is read through its canonical path, so that paths the system builds compare equal
// to the ones a test builds even when the temporary folder is reached through a symbolic link.
// Whether a path lies on the disk is decided after following its links the way the kernel
// would, dangling ones included: a link that leads nowhere yet still makes a file where it
// points when something is written through it.
#include "platform/sim/desktop/sim_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace moxel::sim {

namespace fs = std::filesystem;

namespace {

// The most links followed along one path, as the kernel's limit before it says "Too many
// levels of symbolic links".
constexpr int kMostLinks = 40;

bool isWithin(const fs::path& path, const fs::path& folder) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

fs::path followedPath(const fs::path& path) {
  // The parts still to walk, the next one last.
  std::vector<fs::path> pending(path.begin(), path.end());
  std::reverse(pending.begin(), pending.end());
  fs::path done = "/";
  int links = 0;
  while (!pending.empty()) {
    const fs::path part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == "/" || part == ".") continue;
    if (part == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / part;
    struct stat status {};
    if (::lstat(next.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      done = std::move(next);
      continue;
    }
    // A loop ends where the kernel would end it; nothing can be opened through it anyway.
    if (++links > kMostLinks) return next;
    std::string target(std::size_t(status.st_size > 0 ? status.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
    if (length < 0) return next;
    target.resize(std::size_t(length));
    const fs::path leadsTo(target);
    if (leadsTo.is_absolute()) done = "/";
    std::vector<fs::path> parts(leadsTo.begin(), leadsTo.end());
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  }
  return done;
}

// A home that cannot be written is the application's to find and report, as on a real machine:
// the folders that cannot be made are simply missing.
SimLocations::SimLocations(const fs::path& home, const fs::path& disk) {
  std::error_code error;
  std::filesystem::create_directories(home, error);
  home_ = std::filesystem::weakly_canonical(home, error);
  if (error) home_ = std::filesystem::absolute(home, error);
  disk_ = disk.empty() ? home_ : followedPath(fs::absolute(disk, error));
  for (const auto& folder : {desktopFolder(), picturesFolder(), applicationSupportFolder(),
                             logsFolder(), preferencesFolder(), temporaryFolder()}) {
    if (whyOutOfReach(folder)) continue;
    std::filesystem::create_directories(folder, error);
  }
}

std::optional<std::string> SimLocations::whyOutOfReach(const fs::path& path) const {
  if (!path.is_absolute()) return "it is not an absolute path";
  if (isWithin(followedPath(path), disk_)) return std::nullopt;
  return "it lies outside this machine's disk, " + disk_.string();
}

std::optional<std::string> SimLocations::whyEntryOutOfReach(const fs::path& path) const {
  if (!path.is_absolute()) return "it is not an absolute path";
  const fs::path normal = path.lexically_normal();
  fs::path name = normal.filename();
  if (name.empty() || name == "..") return whyOutOfReach(path);
  if (isWithin(followedPath(normal.parent_path()) / name, disk_)) return std::nullopt;
  return "it lies outside this machine's disk, " + disk_.string();
}

}  // namespace moxel::sim
