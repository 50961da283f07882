// POSIX underneath: renameat2 with RENAME_NOREPLACE (link and unlink where the file system lacks
// it) so that no move ever replaces a file, statx for creation dates where they exist. A
// temporary file is made readable by its owner alone while its bytes go in and opened to others
// once all of them are written, so a temporary left by a kill says by its mode whether it is
// whole.
#include "platform/sim/desktop/sim_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace moxel::sim {
namespace fs = std::filesystem;
namespace {

FileResult failure(int error) {
  return {std::strerror(error)};
}
FileResult success() {
  return {};
}

// A temporary file's mode while its bytes are written, and once all of them are.
constexpr mode_t kWritingMode = 0600;
constexpr mode_t kWrittenMode = 0644;

// ".NAME.N.tmp", the name `writeTemporary` gives: NAME, or empty for any other name.
std::string targetOfTemporary(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return {};
  const std::string_view inner = name.substr(1, name.size() - 1 - kSuffix.size());
  const std::size_t dot = inner.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == inner.size()) return {};
  for (const char c : inner.substr(dot + 1))
    if (c < '0' || c > '9') return {};
  return std::string(inner.substr(0, dot));
}

Date dateFrom(const struct statx_timestamp& t) {
  using namespace std::chrono;
  return Date{duration_cast<microseconds>(seconds{t.tv_sec} + nanoseconds{t.tv_nsec})};
}

// `name` is looked up in the folder open as `folder` (AT_FDCWD: the path as given), so a listing
// does not walk the folder's path once for every entry.
std::optional<FileEntry> statEntry(int folder, const char* name, fs::path path) {
  struct statx info {};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME |
                  STATX_INO,
              &info) != 0)
    return std::nullopt;
  FileEntry entry;
  entry.path = std::move(path);
  entry.isFolder = S_ISDIR(info.stx_mode);
  entry.isSymbolicLink = S_ISLNK(info.stx_mode);
  entry.isExecutable = (info.stx_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  entry.size = info.stx_size;
  if (info.stx_mask & STATX_MTIME) entry.modified = dateFrom(info.stx_mtime);
  if (info.stx_mask & STATX_BTIME) entry.created = dateFrom(info.stx_btime);
  std::uint64_t version = info.stx_ino;
  for (std::uint64_t part :
       {std::uint64_t(info.stx_size), std::uint64_t(info.stx_mtime.tv_sec),
        std::uint64_t(info.stx_mtime.tv_nsec), std::uint64_t(info.stx_ctime.tv_sec),
        std::uint64_t(info.stx_ctime.tv_nsec)})
    version = version * 1099511628211ULL ^ part;
  entry.version = version;
  return entry;
}

FileResult writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    bytes.remove_prefix(std::size_t(written));
  }
  return success();
}

struct timespec timespecFrom(Date at) {
  using namespace std::chrono;
  const auto sinceEpoch = at.time_since_epoch();
  const auto whole = floor<seconds>(sinceEpoch);
  struct timespec spec {};
  spec.tv_sec = time_t(whole.count());
  spec.tv_nsec = long(duration_cast<nanoseconds>(sinceEpoch - whole).count());
  return spec;
}

}  // namespace

SimFileSystem::SimFileSystem(const Clock& clock, fs::path home, SimKillPoint& killPoint,
                             const SimLocations& locations)
    : clock_(clock),
      home_(std::move(home)),
      killPoint_(killPoint),
      locations_(locations),
      offTheDisk_("it lies outside this machine's disk, " + locations.disk().string()) {}

fs::path SimFileSystem::trashFolder() const {
  return home_ / ".Trash";
}

void SimFileSystem::refuse(const fs::path& path, std::string reason) {
  refusals_[path.lexically_normal()] = std::move(reason);
}

void SimFileSystem::allow(const fs::path& path) {
  refusals_.erase(path.lexically_normal());
}

bool SimFileSystem::offTheDisk(const fs::path& path, bool followed) const {
  return (followed ? locations_.whyOutOfReach(path) : locations_.whyEntryOutOfReach(path))
      .has_value();
}

const std::string* SimFileSystem::refusal(const fs::path& path, bool followed) const {
  if (offTheDisk(path, followed)) return &offTheDisk_;
  const fs::path normal = path.lexically_normal();
  for (const auto& [refused, reason] : refusals_) {
    const auto [end, _] =
        std::mismatch(refused.begin(), refused.end(), normal.begin(), normal.end());
    if (end == refused.end()) return &reason;
  }
  return nullptr;
}

FileResult SimFileSystem::stepAllowed(SimKillPoint::Step step, const fs::path& path,
                                      const fs::path& to) {
  if (killPoint_.allows({step, path, to})) return success();
  return {SimKillPoint::kKilled};
}

std::optional<std::vector<FileEntry>> SimFileSystem::list(const fs::path& folder,
                                                          bool includeHidden) const {
  if (offTheDisk(folder, true)) return std::nullopt;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FileEntry> entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (!includeHidden && name.starts_with('.')) continue;
    if (auto entry = statEntry(::dirfd(dir), item->d_name, folder / name))
      entries.push_back(std::move(*entry));
  }
  ::closedir(dir);
  return entries;
}

std::optional<FileEntry> SimFileSystem::entry(const fs::path& path) const {
  if (offTheDisk(path, false)) return std::nullopt;
  return statEntry(AT_FDCWD, path.c_str(), path);
}

std::optional<fs::path> SimFileSystem::realPath(const fs::path& path) const {
  if (offTheDisk(path, true)) return std::nullopt;
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

std::optional<std::string> SimFileSystem::read(const fs::path& file) const {
  ++reads_;
  if (offTheDisk(file, true)) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return bytes;
}

FileSystem::BoundedRead SimFileSystem::readAtMost(const fs::path& file,
                                                  std::uint64_t maxBytes) const {
  ++reads_;
  BoundedRead result;
  if (offTheDisk(file, true)) {
    result.error = offTheDisk_;
    return result;
  }
  // Not blocking: a pipe would otherwise hold the open until a writer came.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return result;
  }
  const auto tooLarge = [&] {
    result.tooLarge = true;
    result.error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return result;
  };
  if (std::uint64_t(info.st_size) > maxBytes) return tooLarge();
  // The file may grow while it is read: one byte past the limit is enough to know.
  std::string bytes(std::size_t(info.st_size), '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > maxBytes) return tooLarge();
      bytes.resize(std::min<std::uint64_t>(maxBytes + 1, std::max<std::size_t>(2 * have, 65536)));
    }
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      result.error = std::strerror(errno);
      ::close(fd);
      return result;
    }
    if (got == 0) break;
    have += std::size_t(got);
  }
  ::close(fd);
  if (have > maxBytes) return tooLarge();
  bytes.resize(have);
  result.bytes = std::move(bytes);
  return result;
}

FileResult SimFileSystem::writeTemporary(const fs::path& file, std::string_view bytes,
                                         fs::path& temporary) {
  if (const auto* reason = refusal(file)) return {*reason};
  if (killPoint_.killed()) return {SimKillPoint::kKilled};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = file.parent_path() / ("." + file.filename().string() + "." +
                                      std::to_string(++temporaryCounter_) + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kWritingMode);
    if (fd < 0 && errno != EEXIST) return failure(errno);
  }
  if (fd < 0) return failure(EEXIST);
  if (FileResult killed = stepAllowed(SimKillPoint::Step::write, temporary, file); !killed) {
    // Killed in the middle of the write: the first half of the bytes went in.
    (void)writeAll(fd, bytes.substr(0, bytes.size() / 2));
    ::close(fd);
    return killed;
  }
  FileResult result = writeAll(fd, bytes);
  if (result && ::fchmod(fd, kWrittenMode) != 0) result = failure(errno);
  if (result) {
    const struct timespec times[2] = {timespecFrom(clock_.now()), timespecFrom(clock_.now())};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0 && result) result = failure(errno);
  if (!result) ::unlink(temporary.c_str());
  return result;
}

FileResult SimFileSystem::writeAtomically(const fs::path& file, std::string_view bytes) {
  fs::path temporary;
  if (FileResult result = writeTemporary(file, bytes, temporary); !result) return result;
  if (FileResult killed = stepAllowed(SimKillPoint::Step::rename, temporary, file); !killed)
    return killed;
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure(error);
  }
  return success();
}

FileResult SimFileSystem::createExclusively(const fs::path& file, std::string_view bytes) {
  fs::path temporary;
  if (FileResult result = writeTemporary(file, bytes, temporary); !result) return result;
  if (FileResult killed = stepAllowed(SimKillPoint::Step::link, temporary, file); !killed)
    return killed;
  // The link claims the name only when it is free; the content is complete before it appears.
  const int linked = ::link(temporary.c_str(), file.c_str());
  const int error = errno;
  if (FileResult killed = stepAllowed(SimKillPoint::Step::other, temporary); !killed) return killed;
  ::unlink(temporary.c_str());
  return linked == 0 ? success() : failure(error);
}

FileResult SimFileSystem::append(const fs::path& file, std::string_view bytes) {
  if (const auto* reason = refusal(file, true)) return {*reason};
  if (FileResult killed = stepAllowed(SimKillPoint::Step::write, file); !killed) return killed;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return failure(errno);
  FileResult result = writeAll(fd, bytes);
  if (result) {
    const struct timespec times[2] = {timespecFrom(clock_.now()), timespecFrom(clock_.now())};
    ::futimens(fd, times);
  }
  ::close(fd);
  return result;
}

FileResult SimFileSystem::createFolders(const fs::path& folder) {
  if (const auto* reason = refusal(folder, true)) return {*reason};
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    if (FileResult killed = stepAllowed(SimKillPoint::Step::other, folder); !killed) return killed;
  }
  fs::create_directories(folder, error);
  if (error) return {error.message()};
  if (!fs::is_directory(folder, error)) return failure(ENOTDIR);
  return success();
}

FileResult SimFileSystem::moveNoReplace(const fs::path& from, const fs::path& to) {
  if (const auto* reason = refusal(from)) return {*reason};
  if (const auto* reason = refusal(to)) return {*reason};
  if (FileResult killed = stepAllowed(SimKillPoint::Step::rename, from, to); !killed) return killed;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return success();
  if (errno != EINVAL && errno != ENOSYS) return failure(errno);
  // File systems without the flag: a hard link claims the name only when it is free.
  if (::link(from.c_str(), to.c_str()) != 0) return failure(errno);
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return failure(error);
  }
  return success();
}

FileResult SimFileSystem::copyNoReplace(const fs::path& from, const fs::path& to) {
  if (const auto* reason = refusal(to)) return {*reason};
  if (offTheDisk(from, true)) return {offTheDisk_};
  const auto source = statEntry(AT_FDCWD, from.c_str(), from);
  if (!source) return failure(ENOENT);
  if (source->isFolder) return failure(EISDIR);
  const auto bytes = read(from);
  if (!bytes) return failure(EACCES);
  if (FileResult result = createExclusively(to, *bytes); !result) return result;
  if (source->modified) setModified(to, *source->modified);
  return success();
}

FileResult SimFileSystem::remove(const fs::path& file) {
  if (const auto* reason = refusal(file)) return {*reason};
  if (FileResult killed = stepAllowed(SimKillPoint::Step::other, file); !killed) return killed;
  if (::unlink(file.c_str()) != 0) return failure(errno);
  return success();
}

FileResult SimFileSystem::setModified(const fs::path& file, Date at) {
  if (const auto* reason = refusal(file)) return {*reason};
  if (FileResult killed = stepAllowed(SimKillPoint::Step::other, file); !killed) return killed;
  const struct timespec times[2] = {{0, UTIME_OMIT}, timespecFrom(at)};
  if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno);
  return success();
}

FileResult SimFileSystem::setCreated(const fs::path& file, Date) {
  if (const auto* reason = refusal(file)) return {*reason};
  return {"creation dates cannot be set on this file system"};
}

std::optional<fs::path> SimFileSystem::moveToTrash(const fs::path& item, FileResult* outcome) {
  return moveToTrashAs(item, item.filename().string(), outcome);
}

std::optional<fs::path> SimFileSystem::moveToTrashAs(const fs::path& item, const std::string& name,
                                                     FileResult* outcome) {
  const auto fail = [&](FileResult result) -> std::optional<fs::path> {
    if (outcome) *outcome = std::move(result);
    return std::nullopt;
  };
  if (const auto* reason = refusal(item)) return fail({*reason});
  if (!statEntry(AT_FDCWD, item.c_str(), item)) return fail(failure(ENOENT));
  const fs::path wanted(name);
  if (name.empty() || wanted.has_parent_path() || name == "." || name == "..")
    return fail(failure(EINVAL));
  const fs::path trash = trashFolder();
  if (FileResult result = createFolders(trash); !result) return fail(result);
  const std::string stem = wanted.stem().string(), extension = wanted.extension().string();
  for (int n = 1; n < 10000; ++n) {
    std::string numbered = n == 1 ? name : stem;
    if (n > 1) numbered.append(" ").append(std::to_string(n)).append(extension);
    const fs::path candidate = trash / numbered;
    // The move claims the name: it never replaces what an earlier deletion left there.
    const FileResult moved = moveNoReplace(item, candidate);
    if (moved) return candidate;
    if (killPoint_.killed() || !exists(candidate)) return fail(moved);
  }
  return fail(failure(EEXIST));
}

std::optional<std::vector<LeftoverWrite>> SimFileSystem::leftoverWrites(
    const fs::path& folder) const {
  if (offTheDisk(folder, true)) return std::nullopt;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<LeftoverWrite> found;
  while (const dirent* item = ::readdir(dir)) {
    const std::string target = targetOfTemporary(item->d_name);
    if (target.empty()) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    auto entry = statEntry(::dirfd(dir), item->d_name, folder / item->d_name);
    if (!entry) continue;
    found.push_back(LeftoverWrite{entry->path, folder / target,
                                  (info.st_mode & 07777) == kWrittenMode, std::move(*entry)});
  }
  ::closedir(dir);
  // The order of the folder's listing is the file system's; the names' order is stable.
  std::sort(found.begin(), found.end(), [](const LeftoverWrite& a, const LeftoverWrite& b) {
    return a.temporary < b.temporary;
  });
  return found;
}

}  // namespace moxel::sim
