// The simulated workspace opens nothing: it records each link the system asks it to open (a
// folder in the Finder, a privacy pane of System Settings) and gives the answer the test chose.
#pragma once

#include <string>
#include <vector>

#include "platform/workspace.h"

namespace moxel::sim {

class SimWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override;

  // What openURL answers from now on; true at first. The link is recorded either way.
  void setOpensURLs(bool opens) { opensURLs_ = opens; }
  // Every link asked for so far, oldest first.
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

 private:
  bool opensURLs_ = true;
  std::vector<std::string> openedURLs_;
};

}  // namespace moxel::sim
