// The simulated workspace opens nothing: it records each thing the system asks it to open or
// show (a folder in the Finder, a privacy pane of System Settings, a note's document in its
// application) and gives the answer the test chose, so a test can assert what was opened and,
// as much, what was not.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image.h"

#include "platform/workspace.h"

namespace moxel::sim {

class SimWorkspace final : public Workspace {
 public:
  // One request, as recorded: "open", "open-with", "launch" or "reveal".
  struct Request {
    std::string action;
    std::vector<std::string> targets;
    std::string application;
    friend bool operator==(const Request&, const Request&) = default;
  };

  bool openURL(const std::string& url) override;
  std::optional<std::string> applicationPath(const std::string& bundleID) override;
  bool openURLs(const std::vector<std::string>& urls, const std::string& applicationPath) override;
  bool openApplication(const std::string& applicationPath) override;
  std::optional<Image> iconForFile(const std::string& path) override;
  void revealInFinder(const std::string& path) override;

  // What the open calls answer from now on; true at first. The request is recorded either way.
  void setOpensURLs(bool opens) { opensURLs_ = opens; }
  // Makes an application with this bundle identifier installed at `path`, showing `icon` as
  // its icon; without one the bundle has no picture of its own.
  void installApplication(const std::string& bundleID, const std::string& path,
                          std::optional<Image> icon = std::nullopt) {
    applications_[bundleID] = path;
    if (icon)
      icons_[path] = std::move(*icon);
    else
      icons_.erase(path);
  }
  // Every link asked for through openURL so far, oldest first.
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  // System Settings, as far as this system reaches it: the privacy panes it is asked to show.
  // A settings link opened here shows its pane, and so does the system's own permission prompt,
  // whose default button opens System Settings where the permission is granted.
  static constexpr std::string_view kSettingsScheme = "x-apple.systempreferences:";
  void showSettingsPane(std::string pane) { settingsPanes_.push_back(std::move(pane)); }
  // The panes shown so far, oldest first, by their identifier ("Privacy_Accessibility").
  const std::vector<std::string>& settingsPanes() const { return settingsPanes_; }
  // The name System Settings shows for a pane ("Privacy & Security › Accessibility"); the
  // identifier itself for a pane it does not know.
  static std::string settingsPaneTitle(const std::string& pane);
  // Every request of any kind so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  bool opensURLs_ = true;
  std::vector<std::string> openedURLs_;
  std::vector<std::string> settingsPanes_;
  std::vector<Request> requests_;
  std::map<std::string, std::string> applications_;
  std::map<std::string, Image> icons_;
};

}  // namespace moxel::sim
