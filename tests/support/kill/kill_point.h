// A run killed with SIGKILL at a chosen system call, as a user's machine kills a process: the
// body runs in a child process, every link and rename it makes (ours, the simulated desktop's
// and the standard library's alike) is counted, and the child is killed right before or right
// after the chosen one. Nothing of it unwinds: no destructor, no quit path, no queued work. Only
// what reached the disk is left for the parent, which starts again on the same home.
//
// A run is deterministic, so the n-th matching call is the same point every time.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace moxel::test {

struct KillPoint {
  enum class Call { link, rename };
  enum class When { before, after };

  Call call = Call::link;
  // The n-th call of that kind, counting from 1, among those `matches` accepts.
  int ordinal = 1;
  When when = When::before;
  // Which calls count, by their two paths; every call when empty.
  std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> matches{};
};

struct KilledRun {
  // The child died of SIGKILL at the point; false when it ended any other way.
  bool killedAtPoint = false;
  // How the child ended, for a failure message.
  std::string how;
  // What `lastWords` gave just before the kill.
  std::string lastWords;
};

// Runs `body` in a child process that is killed at `point`; `lastWords`, when given, runs in
// the child right before the kill, and what it answers is handed back to the parent (the
// child's clock, for example). A body that returns without reaching the point ends the child
// without the kill, and `killedAtPoint` is false.
KilledRun runKilledAt(const KillPoint& point, const std::function<void()>& body,
                      const std::function<std::string()>& lastWords = {});

}  // namespace moxel::test
