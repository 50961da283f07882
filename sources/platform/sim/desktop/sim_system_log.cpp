// Lines are kept exactly as written; the echo adds only the line break a terminal needs.
#include "platform/sim/desktop/sim_system_log.h"

#include <ostream>

namespace moxel::sim {

void SimSystemLog::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) *echo_ << line << '\n' << std::flush;
}

}  // namespace moxel::sim
