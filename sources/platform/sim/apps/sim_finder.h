// The simulated Finder: the desktop behind every window and its folder windows, each with a
// toolbar and a file list, as the Finder's element trees show them. The scripted Finder answers
// for the same windows: the front folder window is its insertion location and front window
// target, and a click on another folder window makes that one the front.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

class SimFinder final : public SimApp {
 public:
  static constexpr const char* kBundleIdentifier = "com.apple.finder";

  // Launches the Finder with the desktop window over the primary display.
  SimFinder(SimAppServices services, bool frontmost = false);

  struct FolderWindow {
    WindowId window = 0;
    SimNodeId node = 0;
    SimNodeId toolbar = 0;
    // The file list: the spot where files may be dropped.
    SimNodeId list = 0;
    std::filesystem::path folder;
    // The names the window lists, oldest first, as of its last look at the folder.
    std::vector<std::string> files{};
  };
  // A window on `folder`, in front of the other windows.
  const FolderWindow& openFolder(std::filesystem::path folder, Rect bounds);
  void closeFolder(WindowId window);
  WindowId desktopWindow() const { return windowId(); }
  // Looks at each folder again, as the Finder does when a folder changes: a window lists what
  // its folder holds now, hidden files left out, the newest last.
  void refresh();
  // The names the window lists now, after a fresh look; empty for an unknown window.
  std::vector<std::string> files(WindowId window);

  void prepareToDraw() override { refresh(); }

 private:
  void mouseDown(const InputEvent& event, WindowId window) override;
  // The scripted Finder's answers follow the front folder window.
  void bringForward(WindowId window);
  void updateScriptedFinder();
  void list(FolderWindow& window, bool force);

  // The insertion location with no folder window open.
  std::optional<std::filesystem::path> desktopFolder_;
  // Front last.
  std::vector<FolderWindow> folders_;
};

}  // namespace moxel::sim
