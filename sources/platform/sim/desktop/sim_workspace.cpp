// A refused request is still recorded: the system did ask, which is what tests look for.
#include "platform/sim/desktop/sim_workspace.h"

namespace moxel::sim {

bool SimWorkspace::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  requests_.push_back({"open", {url}, {}});
  if (opensURLs_ && url.starts_with(kSettingsScheme)) {
    // The pane is named after the query: "…security?Privacy_Accessibility".
    const auto query = url.find('?');
    showSettingsPane(query == std::string::npos ? url.substr(kSettingsScheme.size())
                                                : url.substr(query + 1));
  }
  return opensURLs_;
}

std::string SimWorkspace::settingsPaneTitle(const std::string& pane) {
  if (pane == "Privacy_Accessibility") return "Privacy & Security › Accessibility";
  if (pane == "Privacy_ScreenCapture")
    return "Privacy & Security › Screen & System Audio Recording";
  return pane;
}

std::optional<std::string> SimWorkspace::applicationPath(const std::string& bundleID) {
  const auto it = applications_.find(bundleID);
  if (it == applications_.end()) return std::nullopt;
  return it->second;
}

bool SimWorkspace::openURLs(const std::vector<std::string>& urls,
                            const std::string& applicationPath) {
  requests_.push_back({"open-with", urls, applicationPath});
  return opensURLs_;
}

bool SimWorkspace::openApplication(const std::string& applicationPath) {
  requests_.push_back({"launch", {}, applicationPath});
  return opensURLs_;
}

std::optional<Image> SimWorkspace::iconForFile(const std::string& path) {
  const auto it = icons_.find(path);
  if (it == icons_.end()) return std::nullopt;
  return it->second;
}

void SimWorkspace::revealInFinder(const std::string& path) {
  requests_.push_back({"reveal", {path}, {}});
}

}  // namespace moxel::sim
