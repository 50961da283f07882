// The workspace: opening links, documents and applications in the programs the user has for
// them, and showing items in the Finder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/image.h"

namespace moxel {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Opens a URL ("file:///...", "x-apple.systempreferences:..."); false when nothing opened it.
  virtual bool openURL(const std::string& url) = 0;

  // The path of the installed application with this bundle identifier; absent when none is.
  virtual std::optional<std::string> applicationPath(const std::string& bundleID) = 0;
  // Opens `urls` with the application at `applicationPath`; false when it could not.
  virtual bool openURLs(const std::vector<std::string>& urls,
                        const std::string& applicationPath) = 0;
  // Launches (or brings forward) the application at `applicationPath`.
  virtual bool openApplication(const std::string& applicationPath) = 0;
  // The icon the Finder shows for the item at `path`, an application bundle's own picture for
  // an application; absent when the item has none.
  virtual std::optional<Image> iconForFile(const std::string& path) = 0;
  // Shows the item at `path` selected in a Finder window; opens and runs nothing.
  virtual void revealInFinder(const std::string& path) = 0;
};

}  // namespace moxel
