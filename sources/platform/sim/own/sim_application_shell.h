// The simulated application shell: this process's activation policy, its status item and menu,
// its launch and termination, and the workspace's notices about other applications. A test or
// the run command plays the user at the menu bar: it opens the status menu (the delegate
// rebuilds it first, as on a real machine) and chooses items by their titles; the chosen action
// runs on the main queue once the menu has closed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application_shell.h"
#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_desktop.h"

namespace moxel::sim {

class SimApplicationShell;

class SimStatusItem final : public StatusItem {
 public:
  ~SimStatusItem() override;

  double length() const override { return length_; }
  void setImage(StatusItemImage image) override;
  void setMenu(MenuItems items) override { menu_ = std::move(items); }
  const MenuItems& menu() const override { return menu_; }
  void setMenuNeedsUpdate(std::function<void(MenuItems&)> update) override {
    update_ = std::move(update);
  }

  const StatusItemImage& image() const { return image_; }

 private:
  friend class SimApplicationShell;
  SimStatusItem(SimApplicationShell& shell, double length) : shell_(&shell), length_(length) {}
  // The menu as it opens: rebuilt by the delegate first.
  const MenuItems& open();

  // Cleared when the shell goes first.
  SimApplicationShell* shell_;
  double length_;
  StatusItemImage image_;
  MenuItems menu_;
  std::function<void(MenuItems&)> update_;
};

class SimApplicationShell final : public ApplicationShell {
 public:
  // What came of choosing a menu item by its titles.
  enum class Choice {
    chosen,        // the item's action runs on the main queue
    noStatusItem,  // the application has no status item
    notFound,      // no item has that title on that level
    disabled,      // the item is there but cannot be chosen
    noAction,      // the item opens a submenu or does nothing
  };

  // `resourcesFolder` stands for the bundle's resources; empty: a bundle without any.
  SimApplicationShell(Scheduler& scheduler, SimDesktop& desktop, ProcessId ownPid,
                      std::filesystem::path resourcesFolder);
  ~SimApplicationShell() override;
  SimApplicationShell(const SimApplicationShell&) = delete;
  SimApplicationShell& operator=(const SimApplicationShell&) = delete;

  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setActivationPolicy(ActivationPolicy policy) override;
  ActivationPolicy activationPolicy() const override { return policy_; }
  void run() override;
  void terminate() override;
  void activate() override;
  std::unique_ptr<StatusItem> makeStatusItem(double length) override;
  std::unique_ptr<Observation> observeApplicationLaunches(ApplicationNotice notice) override;
  std::unique_ptr<Observation> observeApplicationTerminations(ApplicationNotice notice) override;
  // The subfolder's name is matched without regard to case, as on the Mac's usual file system,
  // so "Fonts" finds the resources' "fonts" folder. Sorted by name.
  std::optional<std::vector<std::filesystem::path>> bundledResources(
      std::string_view subfolder, std::string_view extension) const override;
  void registerFonts(const std::vector<std::filesystem::path>& files) override;

  // Test controls.

  // Launches another application on the desktop and announces it to the observers.
  ProcessId launchApplication(RunningApplication application);
  // Quits it and announces that it terminated; false when nothing runs with that pid.
  bool quitApplication(ProcessId pid);
  // A launch notice exactly as given, also one that names no application.
  void postLaunchNotice(std::optional<RunningApplication> application);

  // The status item the application made last and still keeps.
  SimStatusItem* statusItem() const;
  // Clicks the status item: the menu is rebuilt and answered as it shows; absent without an
  // item.
  std::optional<MenuItems> openMenu();
  // Opens the menu and chooses the item found by its titles, one per menu level (a submenu's
  // title, then its item's). Only an enabled item with an action can be chosen. A menu left
  // open closes first. While ⌥ is held the menus show, and offer, each item's alternate in its
  // place; otherwise alternates are hidden. A menu left open by showMenu is chosen from without
  // being told again.
  Choice choose(const std::vector<std::string>& titles);
  // Opens the menu and the submenus named by their titles, one per level, and leaves them open
  // on the screen until closeMenu or a choice: `chosen` when all of them opened. A title that
  // is missing, disabled or without a submenu leaves the menu closed.
  Choice showMenu(const std::vector<std::string>& submenuTitles);
  void closeMenu();
  bool isMenuShown() const { return shownMenu_.has_value(); }

  bool hasLaunched() const { return launched_; }
  bool hasTerminated() const { return terminated_; }
  int activationCount() const { return activationCount_; }
  // Every font file registered so far, in order.
  const std::vector<std::filesystem::path>& registeredFonts() const { return registeredFonts_; }
  // Receives the files as they are registered, for the fonts that draw our views.
  void setFontRegistrar(std::function<void(const std::vector<std::filesystem::path>&)> registrar) {
    fontRegistrar_ = std::move(registrar);
  }
  // Receives a line for everything the shell does that a person at the screen would see (the
  // menu opening, an item chosen, the application ending), for the run command's transcript.
  void setEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

 private:
  friend class SimStatusItem;
  class NoticeObservation;

  void forget(SimStatusItem* item);
  // Tells the window server what the menu bar shows of this process now.
  void publishMenuBar();
  std::unique_ptr<Observation> observe(std::map<std::uint64_t, ApplicationNotice>& observers,
                                       ApplicationNotice notice);
  void announce(const std::map<std::uint64_t, ApplicationNotice>& observers,
                std::optional<RunningApplication> application);
  void say(const std::string& line) const;
  // While ⌥ is held, a menu shows each item's alternate in its place.
  bool optionHeld() const;

  Scheduler& scheduler_;
  SimDesktop& desktop_;
  ProcessId ownPid_;
  std::filesystem::path resourcesFolder_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  ActivationPolicy policy_ = ActivationPolicy::regular;
  bool launched_ = false;
  bool terminating_ = false;
  bool terminated_ = false;
  int activationCount_ = 0;
  std::vector<SimStatusItem*> statusItems_;
  std::optional<SimOpenMenu> shownMenu_;
  std::map<std::uint64_t, ApplicationNotice> launchObservers_;
  std::map<std::uint64_t, ApplicationNotice> terminationObservers_;
  std::uint64_t nextObserver_ = 1;
  std::vector<std::filesystem::path> registeredFonts_;
  std::function<void(const std::vector<std::filesystem::path>&)> fontRegistrar_;
  std::function<void(const std::string&)> echo_;
  // Notices already posted hold this weakly and are dropped once the shell is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
