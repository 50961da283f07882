// The shared diagnostic log of the host and the capabilities. It stays silent unless the
// environment switches it on, so a user's system log is not filled by an ordinary run.
#pragma once

#include <mutex>
#include <string_view>

#include "platform/environment.h"
#include "platform/system_log.h"

namespace moxel {

// Every line the system writes to the system log starts with this.
inline constexpr std::string_view kLogPrefix = "[MoxelCursor] ";

// Writes "[MoxelCursor] " + message to the system log whatever MOXEL_DEBUG says. This is the
// writer for the always-on diagnostics (failed deliveries, Finder scripting errors); code that
// only has the platform's SystemLog uses it directly. The message is written verbatim, never
// read as a format.
void logDiagnostic(SystemLog& log, std::string_view message);

// The switchable log. One instance is made by the host and shared by reference.
class MoxelLog {
 public:
  MoxelLog(const Environment& environment, SystemLog& systemLog);
  MoxelLog(const MoxelLog&) = delete;
  MoxelLog& operator=(const MoxelLog&) = delete;

  // True exactly when MOXEL_DEBUG is "1". Read from the environment once, on first use, and
  // never again: setting the variable later does not change a running process.
  bool enabled() const;
  // When enabled, writes "[MoxelCursor] " + message, verbatim; otherwise does nothing.
  void write(std::string_view message);

 private:
  const Environment& environment_;
  SystemLog& systemLog_;
  mutable std::once_flag decided_;
  mutable bool enabled_ = false;
};

}  // namespace moxel
