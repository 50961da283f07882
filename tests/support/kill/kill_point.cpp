// The calls are caught by defining the C library's own link and rename functions in the test
// program: the program's definitions come first for every caller, the standard library's file
// functions included, and do the system call themselves. What they count lives in the one
// armed child process only; a process that never arms a point passes every call straight on.
#include "support/kill/kill_point.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace moxel::test {
namespace {

// The point the calls are checked against. A system call has no room for a context of its own,
// so this is the one place the interposed functions can find it; it is set only in the child.
struct Armed {
  const KillPoint* point = nullptr;
  int seen = 0;
  const std::function<std::string()>* lastWords = nullptr;
  int reportFd = -1;
};

Armed& armed() {
  static Armed state;
  return state;
}

std::filesystem::path fullPath(int folder, const char* path) {
  if (!path) return {};
  std::filesystem::path given(path);
  if (given.is_absolute() || folder == AT_FDCWD) return given;
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return given;
  return std::filesystem::path(std::string(target, std::size_t(length))) / given;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(std::size_t(n));
  }
}

[[noreturn]] void die() {
  Armed& state = armed();
  if (state.lastWords && *state.lastWords) writeAll(state.reportFd, (*state.lastWords)());
  ::raise(SIGKILL);
  ::_exit(125);
}

// Whether this call is the point; counts it when it matches.
bool isThePoint(KillPoint::Call call, int fromFolder, const char* from, int toFolder,
                const char* to) {
  Armed& state = armed();
  if (!state.point || state.point->call != call) return false;
  if (state.point->matches &&
      !state.point->matches(fullPath(fromFolder, from), fullPath(toFolder, to)))
    return false;
  return ++state.seen == state.point->ordinal;
}

template <class Call>
int around(KillPoint::Call kind, int fromFolder, const char* from, int toFolder, const char* to,
           Call call) {
  const int savedErrno = errno;
  const bool point = isThePoint(kind, fromFolder, from, toFolder, to);
  errno = savedErrno;
  if (point && armed().point->when == KillPoint::When::before) die();
  const long result = call();
  if (point) die();
  return int(result);
}

}  // namespace

KilledRun runKilledAt(const KillPoint& point, const std::function<void()>& body,
                      const std::function<std::string()>& lastWords) {
  KilledRun run;
  int report[2];
  if (::pipe(report) != 0) {
    run.how = std::string("no pipe: ") + std::strerror(errno);
    return run;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    run.how = std::string("no fork: ") + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return run;
  }
  if (child == 0) {
    ::close(report[0]);
    Armed& state = armed();
    state.point = &point;
    state.lastWords = &lastWords;
    state.reportFd = report[1];
    body();
    // The point never came: an exit without the usual end, so nothing of the parent's runs.
    ::_exit(3);
  }
  ::close(report[1]);
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.lastWords.append(buffer, std::size_t(n));
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.killedAtPoint = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFSIGNALED(status))
    run.how = "killed by signal " + std::to_string(WTERMSIG(status));
  else
    run.how = "exited with status " + std::to_string(WEXITSTATUS(status)) +
              (WEXITSTATUS(status) == 3 ? " (the point was never reached)" : "");
  return run;
}

}  // namespace moxel::test

using moxel::test::KillPoint;

extern "C" int link(const char* from, const char* to) noexcept {
  return moxel::test::around(KillPoint::Call::link, AT_FDCWD, from, AT_FDCWD, to, [&] {
    return ::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0);
  });
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept {
  return moxel::test::around(KillPoint::Call::link, fromFolder, from, toFolder, to, [&] {
    return ::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags);
  });
}

extern "C" int rename(const char* from, const char* to) noexcept {
  return moxel::test::around(KillPoint::Call::rename, AT_FDCWD, from, AT_FDCWD, to, [&] {
    return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
  });
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  return moxel::test::around(KillPoint::Call::rename, fromFolder, from, toFolder, to, [&] {
    return ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0);
  });
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
  return moxel::test::around(KillPoint::Call::rename, fromFolder, from, toFolder, to, [&] {
    return ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags);
  });
}
