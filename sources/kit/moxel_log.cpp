// The debug switch is read once so that a log line costs nothing but a flag test afterwards and
// the log cannot switch on or off in the middle of a run.
#include "kit/moxel_log.h"

#include <string>

namespace moxel {

void logDiagnostic(SystemLog& log, std::string_view message) {
  std::string line;
  line.reserve(kLogPrefix.size() + message.size());
  line.append(kLogPrefix).append(message);
  log.write(line);
}

MoxelLog::MoxelLog(const Environment& environment, SystemLog& systemLog)
    : environment_(environment), systemLog_(systemLog) {}

bool MoxelLog::enabled() const {
  // Everything runs on the main queue, but the guard costs nothing and keeps a stray call from
  // another queue safe.
  std::call_once(decided_, [this] { enabled_ = environment_.variable("MOXEL_DEBUG") == "1"; });
  return enabled_;
}

void MoxelLog::write(std::string_view message) {
  if (enabled()) logDiagnostic(systemLog_, message);
}

}  // namespace moxel
