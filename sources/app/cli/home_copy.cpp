// The copy walks the given home itself rather than asking the standard library to copy it:
// that copy makes separate files of hard links, dates every file now, and keeps a link to the
// given home pointing there, so a run on the copy could change the home it was given. Where a
// link leads is judged by its text alone: the given home is never followed through a link.
#include "app/cli/home_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <utility>

namespace moxel::cli {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& path, int error) {
  return path.string() + ": " + std::error_code(error, std::generic_category()).message();
}

// `path` is `folder` or lies below it; both absolute and lexically normal.
bool isWithin(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

class HomeCopier {
 public:
  HomeCopier(fs::path from, fs::path to, std::vector<LinkLeftOut>* leftOut)
      : from_(std::move(from)), to_(std::move(to)), leftOut_(leftOut) {
    std::error_code ignored;
    const fs::path real = fs::canonical(from_, ignored);
    if (!real.empty()) realFrom_ = real;
  }

  std::optional<std::string> copy() { return copyFolder(from_, to_); }

 private:
  struct Times {
    struct timespec access, modified;
  };

  static Times timesOf(const struct stat& status) { return {status.st_atim, status.st_mtim}; }

  std::optional<std::string> copyEntry(const fs::path& source, const fs::path& target) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return failure(source, errno);
    if (S_ISDIR(status.st_mode)) return copyFolder(source, target);
    if (S_ISLNK(status.st_mode)) return copyLink(source, target, status);
    // Pipes, sockets and devices hold nothing to copy, and opening a pipe would wait forever.
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_nlink > 1) {
      const auto key = std::make_pair(status.st_dev, status.st_ino);
      if (const auto seen = copied_.find(key); seen != copied_.end()) {
        if (::link(seen->second.c_str(), target.c_str()) != 0) return failure(target, errno);
        return std::nullopt;
      }
      copied_.emplace(key, target);
    }
    return copyFile(source, target, status);
  }

  std::optional<std::string> copyFolder(const fs::path& source, const fs::path& target) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return failure(source, errno);
    if (::mkdir(target.c_str(), 0700) != 0) return failure(target, errno);
    std::error_code error;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
      if (auto problem = copyEntry(it->path(), target / it->path().filename())) return problem;
    }
    if (error) return source.string() + ": " + error.message();
    // Dated and closed last, since filling a folder changes its date.
    const Times times = timesOf(status);
    const struct timespec both[2] = {times.access, times.modified};
    ::utimensat(AT_FDCWD, target.c_str(), both, AT_SYMLINK_NOFOLLOW);
    if (::chmod(target.c_str(), status.st_mode & 07777) != 0) return failure(target, errno);
    return std::nullopt;
  }

  static std::optional<std::string> copyFile(const fs::path& source, const fs::path& target,
                                             const struct stat& status) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return failure(source, errno);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
      const int error = errno;
      ::close(in);
      return failure(target, error);
    }
    int error = 0;
    char buffer[1 << 16];
    while (error == 0) {
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      for (ssize_t done = 0; done < got && error == 0;) {
        const ssize_t put = ::write(out, buffer + done, std::size_t(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) error = put < 0 ? errno : EIO;
        if (put > 0) done += put;
      }
    }
    const Times times = timesOf(status);
    const struct timespec both[2] = {times.access, times.modified};
    if (error == 0 && ::futimens(out, both) != 0) error = errno;
    if (error == 0 && ::fchmod(out, status.st_mode & 07777) != 0) error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) return failure(target, error);
    return std::nullopt;
  }

  // What a link led to inside the given home, it now leads to inside the copy; a link that led
  // anywhere else is left out.
  std::optional<std::string> copyLink(const fs::path& source, const fs::path& target,
                                      const struct stat& status) {
    std::string text(std::size_t(status.st_size > 0 ? status.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(source.c_str(), text.data(), text.size());
    if (length < 0) return failure(source, errno);
    text.resize(std::size_t(length));
    const fs::path written(text);
    const fs::path leadsTo =
        (written.is_absolute() ? written : source.parent_path() / written).lexically_normal();
    fs::path link;
    for (const fs::path* home : {&from_, &realFrom_}) {
      if (!home->empty() && isWithin(leadsTo, *home)) {
        link = (to_ / leadsTo.lexically_relative(*home)).lexically_normal();
        break;
      }
    }
    if (link.empty()) {
      if (leftOut_) leftOut_->push_back({source.lexically_relative(from_), written});
      return std::nullopt;
    }
    if (::symlink(link.c_str(), target.c_str()) != 0) return failure(target, errno);
    const Times times = timesOf(status);
    const struct timespec both[2] = {times.access, times.modified};
    ::utimensat(AT_FDCWD, target.c_str(), both, AT_SYMLINK_NOFOLLOW);
    return std::nullopt;
  }

  fs::path from_;
  fs::path realFrom_;
  fs::path to_;
  std::vector<LinkLeftOut>* leftOut_;
  // The copy of each file that has more than one name, by its device and inode.
  std::map<std::pair<dev_t, ino_t>, fs::path> copied_;
};

}  // namespace

std::optional<std::string> whyNoHome(const fs::path& home) {
  if (home.empty()) return std::nullopt;
  std::error_code error;
  if (fs::is_directory(home, error)) return std::nullopt;
  return "cannot start on the home " + home.string() + ": " +
         (error ? error.message() : "it is not a folder");
}

std::optional<std::string> copyHome(const fs::path& from, const fs::path& to,
                                    std::vector<LinkLeftOut>* leftOut) {
  std::error_code error;
  const fs::path source = fs::absolute(from, error).lexically_normal();
  if (error) return from.string() + ": " + error.message();
  const fs::path target = fs::absolute(to, error).lexically_normal();
  if (error) return to.string() + ": " + error.message();
  return HomeCopier(source, target, leftOut).copy();
}

}  // namespace moxel::cli
