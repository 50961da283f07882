// Lines are kept exactly as written; the echo shows each as one printable line, so a file name
// with a line break in it cannot split it or act on the terminal.
#include "platform/sim/desktop/sim_system_log.h"

#include <ostream>

#include "core/text/printable.h"

namespace moxel::sim {

void SimSystemLog::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) *echo_ << printable(line) << '\n' << std::flush;
}

}  // namespace moxel::sim
