// The simulated installation: the system's Applications folder is a folder of a sandbox under
// the run's own folders, the Trash is the home's one Trash, and the running bundle is wherever a
// test or a scenario puts it (by default a locally built copy that needs no move). Helper
// programs are played: "codesign" answers the status set for it, "xattr -dr" removes the
// quarantine mark. Nothing here touches this machine's own folders.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/installation.h"
#include "platform/sim/desktop/sim_file_system.h"

namespace moxel::sim {

class SimInstallation final : public Installation {
 public:
  // `sandbox` holds the system's "Applications"; `home` is the user's home (a real folder);
  // `files` keeps the home's Trash, which every deletion shares. `files` must outlive this.
  SimInstallation(std::filesystem::path sandbox, std::filesystem::path home, SimFileSystem& files);

  BundleLocation runningBundle() const override;
  std::optional<std::string> translocatedOriginal(const std::string& path) override;
  bool exists(const std::string& path) const override;
  std::optional<std::string> copyItem(const std::string& from, const std::string& to) override;
  std::optional<std::string> removeItem(const std::string& path) override;
  std::optional<std::string> trashItem(const std::string& path, const std::string& name) override;
  std::optional<std::string> renameNoReplace(const std::string& from,
                                             const std::string& to) override;
  std::optional<std::string> exchange(const std::string& a, const std::string& b) override;
  HelperResult runHelper(const std::vector<std::string>& arguments) override;
  std::optional<std::string> startDetached(const std::vector<std::string>& arguments) override;
  void exitProcess(int status) override;

  // Test controls.

  // Makes a bundle at `path` (the system's path) and runs the application from it.
  void launchFrom(const std::string& path, bool quarantined);
  // The running bundle is a translocated copy of `original`: a read-only copy at a
  // translocation path, which the lookup traces back to `original` (absent: it finds nothing).
  void launchTranslocated(const std::string& original, bool lookupFinds = true);
  // Operations that fail from now on: "copy", "remove", "trash", "rename", "exchange",
  // "relaunch", and "exchange half-way": the swap's last step fails, after the copy in place
  // has moved aside and the other is parked under a name of its own.
  void fail(std::string operation) { failing_.insert(std::move(operation)); }
  // What a helper answers: a status, or absent for a program that cannot be started.
  void setHelper(std::string program, std::optional<int> status) {
    helpers_[std::move(program)] = status;
  }
  bool isQuarantined(const std::string& path) const;
  // The real folder a system path lies in.
  std::filesystem::path real(const std::string& path) const;
  const std::vector<std::vector<std::string>>& helpersRun() const { return helpersRun_; }
  const std::vector<std::vector<std::string>>& started() const { return started_; }
  std::optional<int> exitStatus() const { return exitStatus_; }
  // Told when the process leaves; the platform ends the application there.
  std::function<void(int)> onExit;

 private:
  std::optional<std::string> failure(const std::string& operation) const;

  std::filesystem::path sandbox_;
  std::filesystem::path home_;
  SimFileSystem& files_;
  std::string bundlePath_;
  std::optional<std::string> translocatedOriginal_;
  std::set<std::string> quarantined_;
  std::set<std::string> failing_;
  std::map<std::string, std::optional<int>> helpers_;
  std::vector<std::vector<std::string>> helpersRun_;
  std::vector<std::vector<std::string>> started_;
  std::optional<int> exitStatus_;
};

}  // namespace moxel::sim
