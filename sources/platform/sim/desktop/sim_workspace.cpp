// A refused link is still recorded: the system did ask, which is what tests look for.
#include "platform/sim/desktop/sim_workspace.h"

namespace moxel::sim {

bool SimWorkspace::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  return opensURLs_;
}

}  // namespace moxel::sim
