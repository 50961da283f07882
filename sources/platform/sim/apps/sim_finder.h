// The simulated Finder: the desktop behind every window, with an icon for each item in the
// Desktop folder, and its folder windows, each with a toolbar and a file list, as the Finder's
// element trees show them. A list keeps the one order its view sorts by, by name or by the
// date each item was added, so an item that changes stays where it was. The scripted Finder
// answers for the same windows: the front folder window is its insertion location and front
// window target, and a click on another folder window makes that one the front.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

// What a folder window's view sorts by. Names sort as the Finder compares them: letters
// without regard to case and runs of digits by their number ("Shot 9" before "Shot 10").
enum class SimFinderSort {
  name,
  // The newest last; what was there when the window first looked counts as added then, oldest
  // changed first.
  dateAdded,
};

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
    SimFinderSort sort = SimFinderSort::name;
    // The names the window lists, in its order, as of its last look at the folder.
    std::vector<std::string> files{};
    // Every name the window has seen, in the order it first saw them.
    std::vector<std::string> added{};
  };
  // A window on `folder`, in front of the other windows.
  const FolderWindow& openFolder(std::filesystem::path folder, Rect bounds,
                                 SimFinderSort sort = SimFinderSort::name);
  void closeFolder(WindowId window);
  WindowId desktopWindow() const { return windowId(); }
  // Looks at each folder again, as the Finder does when a folder changes: a window lists what
  // its folder holds now, hidden files left out, and the desktop shows what the Desktop folder
  // holds.
  void refresh();
  // The names the window lists now, after a fresh look; empty for an unknown window.
  std::vector<std::string> files(WindowId window);
  // The names the desktop shows an icon for now, after a fresh look, in the order they are
  // placed.
  std::vector<std::string> desktopFiles();
  // Where the desktop shows the icon of `name`, with its label under it; absent when there is
  // none.
  std::optional<Rect> desktopIconFrame(std::string_view name) const;

  void prepareToDraw() override { refresh(); }

 private:
  void mouseDown(const InputEvent& event, WindowId window) override;
  // The scripted Finder's answers follow the front folder window.
  void bringForward(WindowId window);
  void updateScriptedFinder();
  void list(FolderWindow& window, bool force);
  void showDesktop(bool force);

  // The insertion location with no folder window open.
  std::optional<std::filesystem::path> desktopFolder_;
  Rect screen_;
  // The display's part below the menu bar, where the desktop's icons go.
  Rect visible_;
  // The names the desktop shows, in the order they are placed.
  std::vector<std::string> desktopFiles_;
  // Front last.
  std::vector<FolderWindow> folders_;
};

}  // namespace moxel::sim
