// The menu's rows. Wording depends on whether every held card was also saved: then letting go
// loses nothing, otherwise the cards are discarded for good.
#include "app/host/status_menu.h"

#include <algorithm>

#include "kit/action_menu_item.h"

namespace moxel {

namespace {

// Runs `work` with the host while it exists.
template <class Work>
std::function<void()> withHost(const std::shared_ptr<AppDelegate>& app, Work work) {
  return [weak = std::weak_ptr<AppDelegate>(app), work = std::move(work)] {
    if (auto strong = weak.lock()) work(*strong);
  };
}

std::function<void()> orNothing(std::function<void()> action) {
  return action ? std::move(action) : [] {};
}

}  // namespace

std::string StatusMenu::heldTitle(std::size_t activeCards) {
  if (activeCards == 0) return "Nothing held";
  if (activeCards == 1) return "Holding 1 screenshot";
  return "Holding " + std::to_string(activeCards) + " screenshots";
}

std::string StatusMenu::allowTitle(Permission permission) {
  return "Allow " + std::string(title(permission)) + "…";
}

MenuItems StatusMenu::items(const std::shared_ptr<AppDelegate>& app, const Actions& actions) {
  MenuItems menu;
  const auto active = app->state().pile().active();
  const std::size_t n = active.size();
  const bool allKept = n > 0 && std::all_of(active.begin(), active.end(),
                                            [](const auto& card) { return card.kept(); });

  menu.push_back(makeActionMenuItem(heldTitle(n), false, [] {}));
  if (n >= 1) {
    menu.push_back(
        makeActionMenuItem(allKept ? kLetGoTop : kDiscardTop, true,
                           withHost(app, [](AppDelegate& host) { host.state().dissolve(); })));
  }
  if (n >= 2) {
    menu.push_back(
        makeActionMenuItem(allKept ? kLetGoAll : kDiscardAll, true,
                           withHost(app, [](AppDelegate& host) { host.state().discardAll(); })));
  }
  if (app->state().pile().canRestore()) {
    menu.push_back(makeActionMenuItem(
        kRestore, true, withHost(app, [](AppDelegate& host) { host.state().restoreLast(); })));
  }

  // Asked whether or not the capability is active yet: what it offers before watching starts
  // is its own affair.
  for (const auto& capability : app->capabilities().enabled()) {
    MenuItems own = capability->menuItems();
    if (own.empty()) continue;
    menu.push_back(MenuItem::makeSeparator());
    menu.insert(menu.end(), own.begin(), own.end());
  }

  menu.push_back(MenuItem::makeSeparator());
  const std::set<Permission> needed = app->capabilities().neededPermissions();
  for (Permission permission : kAllPermissions) {
    if (!needed.contains(permission) || app->permissions().isGranted(permission)) continue;
    menu.push_back(makeActionMenuItem(
        allowTitle(permission), true,
        withHost(app, [permission](AppDelegate& host) { host.permissions().allow(permission); })));
  }
  menu.push_back(makeActionMenuItem(kWelcomeGuide, true, orNothing(actions.showGuide)));
  menu.push_back(makeActionMenuItem(kSettings, true, orNothing(actions.showSettings)));
  menu.push_back(makeActionMenuItem(kQuit, true, orNothing(actions.quit)));
  return menu;
}

}  // namespace moxel
