// Folder windows are kept in the order they came to the front, so closing the front one hands
// the scripted Finder's answers to the one that was behind it.
#include "platform/sim/apps/sim_finder.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "platform/sim/desktop/sim_apple_script.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

namespace {

constexpr double kFinderToolbarHeight = 52;
// The list's column header, which names what the list is sorted by.
constexpr double kHeaderHeight = 22;
constexpr double kFinderRowHeight = 24;
constexpr double kListTop = 4;
constexpr Size kIconSize{18, 20};
constexpr std::uint32_t kHeaderColour = 0x6E6E73;
// The desktop's grid: icons are placed from the top right corner down, then leftwards column
// by column, each with its name under it in up to two lines.
constexpr Size kDesktopCell{96, 100};
constexpr double kDesktopMargin = 12;
constexpr Size kDesktopIconSize{44, 52};
constexpr double kDesktopLabelGap = 4;
constexpr double kDesktopLabelLineHeight = 15;
constexpr int kDesktopLabelLines = 2;

struct Listed {
  std::string name;
  bool isFolder = false;
  std::filesystem::file_time_type changed{};
};

// What the folder holds, hidden items left out, in no particular order.
std::vector<Listed> folderListing(const std::filesystem::path& folder) {
  std::vector<Listed> entries;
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
        {std::move(name), isFolder, timeError ? std::filesystem::file_time_type{} : changed});
  }
  return entries;
}

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether `a` comes before `b` in a list sorted by name.
bool nameBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      std::string_view numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
      while (numberA.size() > 1 && numberA.front() == '0') numberA.remove_prefix(1);
      while (numberB.size() > 1 && numberB.front() == '0') numberB.remove_prefix(1);
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
      continue;
    }
    const auto lowerA = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
    const auto lowerB = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[j])));
    if (lowerA != lowerB) return lowerA < lowerB;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Names the Finder holds equal still get one order.
  return a < b;
}

// Puts `listed` in the window's order, and remembers when each name was first seen.
void arrange(std::vector<Listed>& listed, SimFinderSort sort, std::vector<std::string>& added) {
  if (sort == SimFinderSort::name) {
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return nameBefore(a.name, b.name); });
    return;
  }
  // What went away is forgotten: brought back, it counts as added anew.
  std::erase_if(added, [&listed](const std::string& name) {
    return std::none_of(listed.begin(), listed.end(),
                        [&name](const Listed& entry) { return entry.name == name; });
  });
  // What is new since the last look joins at the end, the oldest changed first.
  std::vector<const Listed*> fresh;
  for (const Listed& entry : listed) {
    if (std::find(added.begin(), added.end(), entry.name) == added.end()) fresh.push_back(&entry);
  }
  std::sort(fresh.begin(), fresh.end(), [](const Listed* a, const Listed* b) {
    return a->changed != b->changed ? a->changed < b->changed : nameBefore(a->name, b->name);
  });
  for (const Listed* entry : fresh) added.push_back(entry->name);
  const auto rank = [&added](const Listed& entry) {
    return std::find(added.begin(), added.end(), entry.name) - added.begin();
  };
  std::sort(listed.begin(), listed.end(),
            [&rank](const Listed& a, const Listed& b) { return rank(a) < rank(b); });
}

std::vector<std::string> namesOf(const std::vector<Listed>& listed) {
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (const Listed& entry : listed) names.push_back(entry.name);
  return names;
}

}  // namespace

SimFinder::SimFinder(SimAppServices services, bool frontmost)
    : SimApp(services, kBundleIdentifier, "Finder", frontmost) {
  desktopFolder_ = services_.appleScript.finder().insertionLocation;
  screen_ = {0, 0, 1440, 900};
  if (const auto primary = services_.desktop.displays().primaryDisplay()) {
    screen_ = primary->bounds;
    visible_ = primary->visibleBounds;
  } else {
    visible_ = screen_;
  }
  openWindow(screen_, std::nullopt, window_layer::desktop);
  add(windowNode(), "AXScrollArea", screen_);
  showDesktop(true);
}

const SimFinder::FolderWindow& SimFinder::openFolder(std::filesystem::path folder, Rect bounds,
                                                     SimFinderSort sort) {
  FolderWindow window;
  window.window = openWindow(bounds, folder.filename().string());
  window.node = *ax_.windowNode(window.window);
  window.toolbar =
      add(window.node, "AXToolbar", Rect{bounds.x, bounds.y, bounds.width, kFinderToolbarHeight});
  const Rect content{bounds.x, bounds.y + kFinderToolbarHeight, bounds.width,
                     bounds.height - kFinderToolbarHeight};
  window.list = add(add(window.node, "AXScrollArea", content), "AXOutline", content);
  window.folder = std::move(folder);
  window.sort = sort;
  folders_.push_back(std::move(window));
  list(folders_.back(), true);
  updateScriptedFinder();
  return folders_.back();
}

void SimFinder::refresh() {
  for (FolderWindow& window : folders_) list(window, false);
  showDesktop(false);
}

std::vector<std::string> SimFinder::files(WindowId window) {
  for (FolderWindow& folder : folders_) {
    if (folder.window != window) continue;
    list(folder, false);
    return folder.files;
  }
  return {};
}

std::vector<std::string> SimFinder::desktopFiles() {
  showDesktop(false);
  return desktopFiles_;
}

void SimFinder::list(FolderWindow& window, bool force) {
  std::vector<Listed> listed = folderListing(window.folder);
  arrange(listed, window.sort, window.added);
  std::vector<std::string> files = namesOf(listed);
  if (!force && files == window.files) return;
  window.files = std::move(files);
  SimWindowAppearance appearance;
  appearance.fill = 0xFFFFFF;
  appearance.chromeHeight = kFinderToolbarHeight;
  appearance.marks.push_back(
      {.kind = SimWindowMark::Kind::text,
       .frame = {40, kFinderToolbarHeight, 0, kHeaderHeight},
       .text = window.sort == SimFinderSort::name ? "Name  \u2303" : "Date Added  \u2304",
       .colour = kHeaderColour});
  double top = kFinderToolbarHeight + kHeaderHeight + kListTop;
  for (const Listed& entry : listed) {
    appearance.marks.push_back(
        {.kind = entry.isFolder ? SimWindowMark::Kind::folderIcon : SimWindowMark::Kind::fileIcon,
         .frame = {12, top + (kFinderRowHeight - kIconSize.height) / 2, kIconSize.width,
                   kIconSize.height}});
    appearance.marks.push_back({.kind = SimWindowMark::Kind::text,
                                .frame = {40, top, 0, kFinderRowHeight},
                                .text = entry.name});
    top += kFinderRowHeight;
  }
  services_.desktop.windowServer().setAppearance(window.window, std::move(appearance));
}

std::optional<Rect> SimFinder::desktopIconFrame(std::string_view name) const {
  const auto found = std::find(desktopFiles_.begin(), desktopFiles_.end(), name);
  if (found == desktopFiles_.end()) return std::nullopt;
  const int rows = std::max(1, int((visible_.height - kDesktopMargin) / kDesktopCell.height));
  const auto index = int(found - desktopFiles_.begin());
  const int column = index / rows, row = index % rows;
  const double right = visible_.maxX() - kDesktopMargin - kDesktopCell.width * column;
  const double top = visible_.y + kDesktopMargin + kDesktopCell.height * row;
  return Rect{right - kDesktopCell.width, top, kDesktopCell.width, kDesktopCell.height};
}

void SimFinder::showDesktop(bool force) {
  std::vector<Listed> listed;
  if (desktopFolder_) listed = folderListing(*desktopFolder_);
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return nameBefore(a.name, b.name); });
  std::vector<std::string> files = namesOf(listed);
  if (!force && files == desktopFiles_) return;
  desktopFiles_ = std::move(files);
  // Only the icons are drawn; the desktop picture shows through everywhere else.
  SimWindowAppearance appearance{.transparent = true};
  for (const Listed& entry : listed) {
    const Rect cell = *desktopIconFrame(entry.name);
    const Rect local{cell.x - screen_.x, cell.y - screen_.y, cell.width, cell.height};
    appearance.marks.push_back(
        {.kind = entry.isFolder ? SimWindowMark::Kind::folderIcon : SimWindowMark::Kind::fileIcon,
         .frame = {local.midX() - kDesktopIconSize.width / 2, local.y, kDesktopIconSize.width,
                   kDesktopIconSize.height}});
    appearance.marks.push_back(
        {.kind = SimWindowMark::Kind::text,
         .frame = {local.x, local.y + kDesktopIconSize.height + kDesktopLabelGap, local.width,
                   kDesktopLabelLineHeight * kDesktopLabelLines},
         .text = entry.name,
         .colour = 0xFFFFFF,
         .centred = true,
         .lines = kDesktopLabelLines});
  }
  services_.desktop.windowServer().setAppearance(windowId(), std::move(appearance));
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
