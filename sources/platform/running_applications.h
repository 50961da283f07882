// The applications the workspace knows to be running. Other programs' identities (bundle
// identifier, name) decide how the system treats the spot under the pointer, and an
// application can quit between two questions, so every lookup may come back absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"

namespace moxel {

using ProcessId = std::int32_t;

enum class ActivationPolicy {
  regular,     // has a Dock icon and may have a menu bar
  accessory,   // no Dock icon; may show windows (menu-bar utilities like this one)
  prohibited,  // background only
};

struct RunningApplication {
  ProcessId pid = 0;
  // Absent for a process without a bundle (a plain executable).
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  // Where the application bundle lies; absent for a process without one.
  std::optional<std::filesystem::path> bundlePath;
  ActivationPolicy activationPolicy = ActivationPolicy::regular;
  // The application whose menu bar is shown and which receives key events.
  bool isFrontmost = false;
  // When the process started: with the pid, it tells a new process that was given the id of
  // one that quit from that one. Absent when the system does not say.
  std::optional<Date> launchDate;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplications {
 public:
  virtual ~RunningApplications() = default;

  // Applications in the order they were launched.
  virtual std::vector<RunningApplication> applications() const = 0;
  // Absent when no running application has that process id (never launched, or quit).
  virtual std::optional<RunningApplication> application(ProcessId pid) const = 0;
  virtual std::optional<RunningApplication> frontmostApplication() const = 0;
  // This process's own id, so the system can leave its own windows out of what it reports.
  virtual ProcessId currentProcessId() const = 0;
  // Asks for the application to come to the front. It happens later, or never (the system may
  // decline to hand the focus over), so the caller watches `frontmostApplication`. False when
  // the request itself was refused: no such application, or one that cannot be activated.
  virtual bool activate(ProcessId pid) = 0;
};

}  // namespace moxel
