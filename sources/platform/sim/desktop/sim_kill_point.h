// The application killed at a chosen step of its work on the disk, as SIGKILL at a chosen system
// call would: a run is deterministic, so "the third rename into the notes folder" is the same
// moment every time. Whatever changes the disk asks here first; from the step a test picked on,
// nothing more reaches the disk, and the test then drops the application without its quit path
// and starts a new one on the home that is left.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace moxel::sim {

class SimKillPoint {
 public:
  enum class Step {
    write,   // a file's bytes are written (a temporary file's, or an appended log line)
    rename,  // a file is renamed, replacing what is at `to` or not
    link,    // a second name is made for a file (a name claimed only when free)
    other,   // anything else that changes the disk: a removal, a folder, a date
  };
  struct Event {
    Step step = Step::other;
    std::filesystem::path path;
    // Where a rename or link goes.
    std::filesystem::path to{};
  };
  // Asked before each step; the first step it answers true for is where the process dies.
  using Trigger = std::function<bool(const Event&)>;

  // The reason every refused step gives once the process is dead.
  static constexpr const char* kKilled = "the process was killed";

  void arm(Trigger trigger) { trigger_ = std::move(trigger); }
  // The `n`-th step of this kind (from 1) whose destination (`to`, else `path`) has this file
  // name; an empty name matches every file.
  static Trigger nth(Step step, std::size_t n, std::string fileName = {});

  // Asked by whatever is about to change the disk: false when the process is dead, this step
  // being the one it died at or one after it.
  bool allows(const Event& event);
  bool killed() const { return killed_; }
  // The step it died at.
  const Event& killedAt() const { return killedAt_; }

 private:
  Trigger trigger_;
  bool killed_ = false;
  Event killedAt_;
};

}  // namespace moxel::sim
