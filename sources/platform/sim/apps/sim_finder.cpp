// Folder windows are kept in the order they came to the front, so closing the front one hands
// the scripted Finder's answers to the one that was behind it.
#include "platform/sim/apps/sim_finder.h"

#include <algorithm>
#include <utility>

#include "platform/sim/desktop/sim_apple_script.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

constexpr double kToolbarHeight = 52;

}  // namespace

SimFinder::SimFinder(SimAppServices services, bool frontmost)
    : SimApp(services, kBundleIdentifier, "Finder", frontmost) {
  desktopFolder_ = services_.appleScript.finder().insertionLocation;
  Rect screen{0, 0, 1440, 900};
  if (const auto primary = services_.desktop.displays().primaryDisplay()) {
    screen = primary->bounds;
  }
  openWindow(screen, std::nullopt, window_layer::desktop);
  add(windowNode(), "AXScrollArea", screen);
}

const SimFinder::FolderWindow& SimFinder::openFolder(std::filesystem::path folder, Rect bounds) {
  FolderWindow window;
  window.window = openWindow(bounds, folder.filename().string());
  window.node = *ax_.windowNode(window.window);
  window.toolbar =
      add(window.node, "AXToolbar", Rect{bounds.x, bounds.y, bounds.width, kToolbarHeight});
  const Rect content{bounds.x, bounds.y + kToolbarHeight, bounds.width,
                     bounds.height - kToolbarHeight};
  window.list = add(add(window.node, "AXScrollArea", content), "AXOutline", content);
  window.folder = std::move(folder);
  folders_.push_back(std::move(window));
  updateScriptedFinder();
  return folders_.back();
}

void SimFinder::closeFolder(WindowId window) {
  const auto found = std::find_if(folders_.begin(), folders_.end(),
                                  [window](const FolderWindow& f) { return f.window == window; });
  if (found == folders_.end()) return;
  ax_.removeElement(found->node);
  services_.desktop.windowServer().close(window);
  folders_.erase(found);
  updateScriptedFinder();
}

void SimFinder::mouseDown(const InputEvent&, WindowId window) {
  if (window == desktopWindow()) {
    // A click on the desktop makes the desktop where new things go, as the Finder has it; the
    // front folder window stays the front window.
    services_.appleScript.finder().insertionLocation = desktopFolder_;
    return;
  }
  bringForward(window);
}

void SimFinder::bringForward(WindowId window) {
  const auto found = std::find_if(folders_.begin(), folders_.end(),
                                  [window](const FolderWindow& f) { return f.window == window; });
  if (found == folders_.end()) return;
  std::rotate(found, found + 1, folders_.end());
  updateScriptedFinder();
}

void SimFinder::updateScriptedFinder() {
  SimScriptedFinder& finder = services_.appleScript.finder();
  if (folders_.empty()) {
    finder.frontWindowTarget.reset();
    finder.insertionLocation = desktopFolder_;
  } else {
    finder.frontWindowTarget = folders_.back().folder;
    finder.insertionLocation = folders_.back().folder;
  }
}

}  // namespace moxel::sim
