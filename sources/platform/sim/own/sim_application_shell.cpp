// The shell's notices go through the main queue, as the platform delivers them, so a delegate
// never hears of its launch or of another application inside the call that caused it.
#include "platform/sim/own/sim_application_shell.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace moxel::sim {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string policyName(ActivationPolicy policy) {
  switch (policy) {
    case ActivationPolicy::regular:
      return "regular";
    case ActivationPolicy::accessory:
      return "accessory";
    case ActivationPolicy::prohibited:
      return "prohibited";
  }
  return "unknown";
}

// The rows a menu shows: an alternate takes the place of the item before it while ⌥ is held
// and is hidden otherwise, as the system's menus track the modifier while they are open.
MenuItems shownItems(const MenuItems& items, bool optionHeld) {
  MenuItems shown;
  for (const auto& item : items) {
    if (!item->isAlternate) {
      shown.push_back(item);
    } else if (optionHeld && !shown.empty() && !shown.back()->isAlternate &&
               !shown.back()->separator) {
      shown.back() = item;
    }
  }
  return shown;
}

// A menu of more items than this (a submenu of every note) is told by its first items and how
// many it holds, so opening it costs the telling what a short menu does.
constexpr std::size_t kMostMenuItemsTold = 24;

std::string describe(const MenuItems& items) {
  std::string line;
  const std::size_t told = std::min(items.size(), kMostMenuItemsTold);
  for (std::size_t i = 0; i < told; ++i) {
    const MenuItem& item = *items[i];
    if (!line.empty()) line += " | ";
    if (item.separator) {
      line += "---";
    } else {
      if (item.checked) line += "✓ ";
      line += item.title;
      if (!item.enabled) line += " (disabled)";
      if (!item.submenu.empty()) line += " ▸";
    }
  }
  if (told < items.size())
    line += " | … " + std::to_string(items.size() - told) + " more, " +
            std::to_string(items.size()) + " items in all";
  return line;
}

std::vector<SimMenuEntry> entriesOf(const MenuItems& items) {
  std::vector<SimMenuEntry> entries;
  for (const auto& item : items) {
    entries.push_back({.title = item->title,
                       .enabled = item->enabled,
                       .separator = item->separator,
                       .checked = item->checked,
                       .hasSubmenu = !item->submenu.empty(),
                       .image = item->image.value_or(Image{})});
  }
  return entries;
}

}  // namespace

class SimApplicationShell::NoticeObservation final : public Observation {
 public:
  NoticeObservation(std::weak_ptr<bool> alive, std::map<std::uint64_t, ApplicationNotice>& map,
                    std::uint64_t id)
      : alive_(std::move(alive)), map_(map), id_(id) {}
  ~NoticeObservation() override {
    if (alive_.lock()) map_.erase(id_);
  }

 private:
  std::weak_ptr<bool> alive_;
  std::map<std::uint64_t, ApplicationNotice>& map_;
  std::uint64_t id_;
};

SimStatusItem::~SimStatusItem() {
  if (shell_) shell_->forget(this);
}

void SimStatusItem::setImage(StatusItemImage image) {
  image_ = std::move(image);
  if (shell_) shell_->publishMenuBar();
}

const MenuItems& SimStatusItem::open() {
  // The delegate gets the menu itself, as a menu delegate does, and may keep nothing of the
  // items it found there.
  if (update_) update_(menu_);
  return menu_;
}

SimApplicationShell::SimApplicationShell(Scheduler& scheduler, SimDesktop& desktop,
                                         ProcessId ownPid, std::filesystem::path resourcesFolder)
    : scheduler_(scheduler),
      desktop_(desktop),
      ownPid_(ownPid),
      resourcesFolder_(std::move(resourcesFolder)) {
  if (const auto own = desktop_.applications().application(ownPid_))
    policy_ = own->activationPolicy;
  desktop_.applications().setFrontmostObserver([this](ProcessId pid) {
    if (pid != ownPid_) return;
    // The notice comes on the main queue, never from inside whatever brought it forward.
    scheduler_.mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.lock() || !launched_ || terminated_) return;
      say("application became active");
      if (auto delegate = delegate_.lock()) delegate->applicationDidBecomeActive();
    });
  });
}

SimApplicationShell::~SimApplicationShell() {
  desktop_.applications().setFrontmostObserver({});
  for (SimStatusItem* item : statusItems_) item->shell_ = nullptr;
  // The process is gone, and its items with it.
  desktop_.windowServer().setMenuBar({});
}

void SimApplicationShell::setActivationPolicy(ActivationPolicy policy) {
  policy_ = policy;
  desktop_.applications().setActivationPolicy(ownPid_, policy);
  say("activation policy: " + policyName(policy));
}

void SimApplicationShell::run() {
  if (launched_) return;
  launched_ = true;
  scheduler_.mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    say("application launched");
    if (auto delegate = delegate_.lock()) delegate->applicationDidFinishLaunching();
  });
}

void SimApplicationShell::terminate() {
  if (terminating_ || terminated_) return;
  terminating_ = true;
  scheduler_.mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    say("application will terminate");
    if (auto delegate = delegate_.lock()) delegate->applicationWillTerminate();
    terminated_ = true;
    say("application terminated");
  });
}

void SimApplicationShell::activate() {
  ++activationCount_;
  desktop_.applications().activate(ownPid_);
}

std::unique_ptr<StatusItem> SimApplicationShell::makeStatusItem(double length) {
  std::unique_ptr<SimStatusItem> item(new SimStatusItem(*this, length));
  // A menu open from the item that was last is closed by the new one taking its place.
  shownMenu_.reset();
  statusItems_.push_back(item.get());
  publishMenuBar();
  say("status item added");
  return item;
}

void SimApplicationShell::forget(SimStatusItem* item) {
  if (!statusItems_.empty() && statusItems_.back() == item) shownMenu_.reset();
  std::erase(statusItems_, item);
  publishMenuBar();
}

void SimApplicationShell::publishMenuBar() {
  SimMenuBar bar;
  for (const SimStatusItem* item : statusItems_) {
    const StatusItemImage& image = item->image();
    bar.statusItems.push_back({image.image, image.scale, image.pointSize, item->length()});
  }
  bar.openMenu = shownMenu_;
  desktop_.windowServer().setMenuBar(std::move(bar));
}

SimStatusItem* SimApplicationShell::statusItem() const {
  return statusItems_.empty() ? nullptr : statusItems_.back();
}

std::unique_ptr<Observation> SimApplicationShell::observe(
    std::map<std::uint64_t, ApplicationNotice>& observers, ApplicationNotice notice) {
  const std::uint64_t id = nextObserver_++;
  observers.emplace(id, std::move(notice));
  return std::make_unique<NoticeObservation>(alive_, observers, id);
}

std::unique_ptr<Observation> SimApplicationShell::observeApplicationLaunches(
    ApplicationNotice notice) {
  return observe(launchObservers_, std::move(notice));
}

std::unique_ptr<Observation> SimApplicationShell::observeApplicationTerminations(
    ApplicationNotice notice) {
  return observe(terminationObservers_, std::move(notice));
}

void SimApplicationShell::announce(const std::map<std::uint64_t, ApplicationNotice>& observers,
                                   std::optional<RunningApplication> application) {
  std::vector<std::uint64_t> ids;
  ids.reserve(observers.size());
  for (const auto& [id, notice] : observers) ids.push_back(id);
  scheduler_.mainQueue().async([&observers, ids = std::move(ids),
                                application = std::move(application),
                                alive = std::weak_ptr<bool>(alive_)] {
    // Looked up one by one: an observer may stop another, or itself, when it hears the notice.
    for (std::uint64_t id : ids) {
      if (!alive.lock()) return;
      const auto found = observers.find(id);
      if (found == observers.end()) continue;
      const ApplicationNotice notice = found->second;
      notice(application);
    }
  });
}

ProcessId SimApplicationShell::launchApplication(RunningApplication application) {
  const ProcessId pid = desktop_.launch(std::move(application));
  postLaunchNotice(desktop_.applications().application(pid));
  return pid;
}

bool SimApplicationShell::quitApplication(ProcessId pid) {
  const auto application = desktop_.applications().application(pid);
  if (!application) return false;
  desktop_.quit(pid);
  announce(terminationObservers_, application);
  return true;
}

void SimApplicationShell::postLaunchNotice(std::optional<RunningApplication> application) {
  announce(launchObservers_, std::move(application));
}

std::optional<std::vector<std::filesystem::path>> SimApplicationShell::bundledResources(
    std::string_view subfolder, std::string_view extension) const {
  if (resourcesFolder_.empty()) return std::nullopt;
  std::error_code error;
  std::optional<std::filesystem::path> folder;
  for (std::filesystem::directory_iterator it(resourcesFolder_, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_directory(error) && sameIgnoringCase(it->path().filename().string(), subfolder)) {
      folder = it->path();
      break;
    }
  }
  if (!folder) return std::nullopt;
  std::vector<std::filesystem::path> found;
  const std::string wanted = "." + std::string(extension);
  for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && sameIgnoringCase(it->path().extension().string(), wanted))
      found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void SimApplicationShell::registerFonts(const std::vector<std::filesystem::path>& files) {
  registeredFonts_.insert(registeredFonts_.end(), files.begin(), files.end());
  if (fontRegistrar_) fontRegistrar_(files);
}

std::optional<MenuItems> SimApplicationShell::openMenu() {
  SimStatusItem* item = statusItem();
  if (!item) return std::nullopt;
  const MenuItems& shown = item->open();
  say("status menu: " + describe(shownItems(shown, optionHeld())));
  return shown;
}

SimApplicationShell::Choice SimApplicationShell::showMenu(
    const std::vector<std::string>& submenuTitles) {
  closeMenu();
  const auto menu = openMenu();
  if (!menu) return Choice::noStatusItem;
  SimOpenMenu shown;
  MenuItems level = shownItems(*menu, optionHeld());
  for (const std::string& title : submenuTitles) {
    const auto it = std::find_if(level.begin(), level.end(), [&title](const auto& item) {
      return !item->separator && item->title == title;
    });
    if (it == level.end()) return Choice::notFound;
    if (!(*it)->enabled) return Choice::disabled;
    if ((*it)->submenu.empty()) return Choice::noAction;
    shown.levels.push_back(entriesOf(level));
    shown.openedAt.push_back(std::size_t(it - level.begin()));
    level = shownItems((*it)->submenu, optionHeld());
    say("submenu \"" + title + "\": " + describe(level));
  }
  shown.levels.push_back(entriesOf(level));
  shownMenu_ = std::move(shown);
  publishMenuBar();
  return Choice::chosen;
}

void SimApplicationShell::closeMenu() {
  if (!shownMenu_) return;
  shownMenu_.reset();
  publishMenuBar();
  say("status menu closed");
}

SimApplicationShell::Choice SimApplicationShell::choose(const std::vector<std::string>& titles) {
  // A menu left open is chosen from as it stands: it was told when it opened.
  const bool alreadyOpen = shownMenu_.has_value();
  if (alreadyOpen) {
    shownMenu_.reset();
    publishMenuBar();
  }
  SimStatusItem* statusItem = this->statusItem();
  const auto menu =
      alreadyOpen && statusItem ? std::optional<MenuItems>(statusItem->open()) : openMenu();
  if (!menu) return Choice::noStatusItem;
  MenuItems level = shownItems(*menu, optionHeld());
  std::shared_ptr<MenuItem> found;
  for (const std::string& title : titles) {
    const auto it = std::find_if(level.begin(), level.end(), [&title](const auto& item) {
      return !item->separator && item->title == title;
    });
    if (it == level.end()) return Choice::notFound;
    found = *it;
    // Items of a disabled submenu cannot be reached.
    if (!found->enabled) return Choice::disabled;
    level = shownItems(found->submenu, optionHeld());
    if (!level.empty()) say("submenu \"" + found->title + "\": " + describe(level));
  }
  if (!found) return Choice::notFound;
  if (!found->action || !found->submenu.empty()) return Choice::noAction;
  say("chose \"" + found->title + "\"");
  // The menu closes first; the action is sent afterwards, on the main queue.
  scheduler_.mainQueue().async([found, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) found->action();
  });
  return Choice::chosen;
}

bool SimApplicationShell::optionHeld() const {
  return (desktop_.input().heldFlags() & modifier::option) != 0;
}

void SimApplicationShell::say(const std::string& line) const {
  if (echo_) echo_(line);
}

}  // namespace moxel::sim
