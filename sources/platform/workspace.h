// The workspace: opening links and folders in the programs the user has for them.
#pragma once

#include <string>

namespace moxel {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Opens a URL ("file:///...", "x-apple.systempreferences:..."); false when nothing opened it.
  virtual bool openURL(const std::string& url) = 0;
};

}  // namespace moxel
