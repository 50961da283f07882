// Folder windows are kept in the order they came to the front, so closing the front one hands
// the scripted Finder's answers to the one that was behind it.
#include "platform/sim/apps/sim_finder.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/sim/desktop/sim_apple_script.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

constexpr double kToolbarHeight = 52;
constexpr double kRowHeight = 24;
constexpr double kListTop = 6;
constexpr Size kIconSize{18, 20};

struct Listed {
  std::string name;
  bool isFolder = false;
};

// Oldest first; files changed at the same moment by name.
std::vector<Listed> folderListing(const std::filesystem::path& folder) {
  struct Entry {
    std::filesystem::file_time_type changed;
    Listed listed;
  };
  std::vector<Entry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code timeError;
    const auto changed = it->last_write_time(timeError);
    std::error_code kindError;
    const bool isFolder = it->is_directory(kindError);
    entries.push_back(
        {timeError ? std::filesystem::file_time_type{} : changed, {std::move(name), isFolder}});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.changed != b.changed ? a.changed < b.changed : a.listed.name < b.listed.name;
  });
  std::vector<Listed> listed;
  listed.reserve(entries.size());
  for (auto& entry : entries) listed.push_back(std::move(entry.listed));
  return listed;
}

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
  services_.desktop.windowServer().setAppearance(windowId(), {.transparent = true});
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
  list(folders_.back(), true);
  updateScriptedFinder();
  return folders_.back();
}

void SimFinder::refresh() {
  for (FolderWindow& window : folders_) list(window, false);
}

std::vector<std::string> SimFinder::files(WindowId window) {
  for (FolderWindow& folder : folders_) {
    if (folder.window != window) continue;
    list(folder, false);
    return folder.files;
  }
  return {};
}

void SimFinder::list(FolderWindow& window, bool force) {
  const std::vector<Listed> listed = folderListing(window.folder);
  std::vector<std::string> files;
  files.reserve(listed.size());
  for (const Listed& entry : listed) files.push_back(entry.name);
  if (!force && files == window.files) return;
  window.files = std::move(files);
  SimWindowAppearance appearance;
  appearance.fill = 0xFFFFFF;
  appearance.chromeHeight = kToolbarHeight;
  double top = kToolbarHeight + kListTop;
  for (const auto& [name, isFolder] : listed) {
    appearance.marks.push_back(
        {.kind = isFolder ? SimWindowMark::Kind::folderIcon : SimWindowMark::Kind::fileIcon,
         .frame = {12, top + (kRowHeight - kIconSize.height) / 2, kIconSize.width,
                   kIconSize.height}});
    appearance.marks.push_back(
        {.kind = SimWindowMark::Kind::text, .frame = {40, top, 0, kRowHeight}, .text = name});
    top += kRowHeight;
  }
  services_.desktop.windowServer().setAppearance(window.window, std::move(appearance));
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
