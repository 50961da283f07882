// What the move into the Applications folder needs of the system: where the running bundle
// is and whether it is quarantined or translocated, file operations on bundles (copy, remove,
// move to the Trash, rename without replacing, swap two in one step), running a helper
// program and waiting for its exit status, starting a program without waiting, and leaving the
// process. Paths are the system's own ("/Applications/…"). Every operation that can fail says
// why in its answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/relocation_flow.h"

namespace moxel {

class Installation {
 public:
  virtual ~Installation() = default;

  // The running bundle: as launched, with links resolved, the user's home and whether the
  // quarantine attribute is on it (an unreadable attribute counts as absent).
  virtual BundleLocation runningBundle() const = 0;
  // The bundle the user started, for a translocated one; absent when the lookup is unavailable
  // or finds nothing.
  virtual std::optional<std::string> translocatedOriginal(const std::string& path) = 0;

  virtual bool exists(const std::string& path) const = 0;
  // Each answers absent on success, otherwise the failure's description.
  virtual std::optional<std::string> copyItem(const std::string& from, const std::string& to) = 0;
  virtual std::optional<std::string> removeItem(const std::string& path) = 0;
  // Moves the item to the user's Trash, where it takes `name` (numbered before its extension
  // when the Trash holds one already), so the user finds it by a name they know.
  virtual std::optional<std::string> trashItem(const std::string& path,
                                               const std::string& name) = 0;
  // Fails when `to` exists.
  virtual std::optional<std::string> renameNoReplace(const std::string& from,
                                                     const std::string& to) = 0;
  // Both exist; afterwards each holds what the other held. On failure each holds what it held
  // before, and nothing of the attempt is left beside them.
  virtual std::optional<std::string> exchange(const std::string& a, const std::string& b) = 0;

  struct HelperResult {
    // Set when the program could not be started.
    std::optional<std::string> error;
    int exitStatus = 0;
  };
  // Runs the argument vector (the program first) and waits for it to exit.
  virtual HelperResult runHelper(const std::vector<std::string>& arguments) = 0;
  // Starts the argument vector and does not wait; absent when it started.
  virtual std::optional<std::string> startDetached(const std::vector<std::string>& arguments) = 0;
  // Leaves the process at once with that status: no orderly termination.
  virtual void exitProcess(int status) = 0;
};

}  // namespace moxel
