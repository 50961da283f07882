// The application's place in the window system: how it shows itself (its activation policy and
// its status item with a menu), the notices the system gives it about its own launch and
// termination and about other applications starting and ending, and the resources and fonts its
// bundle ships. On a real machine this is the application object, the status bar and the
// workspace's notification centre; every notice arrives on the main queue.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/menu_item.h"
#include "platform/running_applications.h"

namespace moxel {

// The application's own life-cycle notices, on the main queue. The application holds its
// delegate weakly, as the platform does, so the process keeps the delegate alive itself.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  // Launching is complete: the event loop runs and the status bar is there.
  virtual void applicationDidFinishLaunching() = 0;
  // The application is about to end; nothing runs after this returns.
  virtual void applicationWillTerminate() = 0;
  // The application became the active one: the user came back to it (from System Settings,
  // say) by clicking one of its windows, or it activated itself. Not told again while it stays
  // active.
  virtual void applicationDidBecomeActive() {}
};

// What a status item shows in the menu bar.
struct StatusItemImage {
  // Drawn at `scale` pixels per point.
  Image image;
  double scale = 1;
  Size pointSize;
  // A template is only a shape: the system tints it to suit the menu bar.
  bool isTemplate = false;
  // What assistive technologies read for the image-only item.
  std::string accessibilityDescription;
};

// This application's item in the system status bar. Dropping it takes it off the menu bar.
class StatusItem {
 public:
  virtual ~StatusItem() = default;

  virtual double length() const = 0;
  // The button shows the image alone, without a title.
  virtual void setImage(StatusItemImage image) = 0;
  // The menu a click on the item opens.
  virtual void setMenu(MenuItems items) = 0;
  virtual const MenuItems& menu() const = 0;
  // Called every time the menu is about to open, with its items, before anything is shown: the
  // menu's delegate rebuilds them in place, so what is shown is never stale.
  virtual void setMenuNeedsUpdate(std::function<void(MenuItems&)> update) = 0;
};

// Keeps an observation going; dropping it stops the notices.
class Observation {
 public:
  virtual ~Observation() = default;
};

class ApplicationShell {
 public:
  // Another application's launch or termination, as the notice carries it: absent when the
  // notice names no running application.
  using ApplicationNotice = std::function<void(const std::optional<RunningApplication>&)>;

  virtual ~ApplicationShell() = default;

  virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual ActivationPolicy activationPolicy() const = 0;

  // Starts the application: the delegate hears that launching finished, on the main queue. On a
  // real machine this runs the event loop and returns only when the process ends; in the
  // simulation it returns at once and whoever drives the scheduler plays the loop.
  virtual void run() = 0;
  // The terminate action: on the main queue the delegate hears that the application will
  // terminate, and then the process ends. Asking again while it ends changes nothing.
  virtual void terminate() = 0;
  // Makes this application the active one, in front of the others, so its windows come
  // forward even though it has no Dock icon.
  virtual void activate() = 0;

  // A new item in the system status bar, `length` points wide; null when there is no status bar
  // to put it in.
  virtual std::unique_ptr<StatusItem> makeStatusItem(double length) = 0;

  // Notices of applications launched or terminated from now on, each on the main queue.
  [[nodiscard]] virtual std::unique_ptr<Observation> observeApplicationLaunches(
      ApplicationNotice notice) = 0;
  [[nodiscard]] virtual std::unique_ptr<Observation> observeApplicationTerminations(
      ApplicationNotice notice) = 0;

  // The bundle's resources with that file extension (without the dot) in that subfolder of its
  // resources; absent when the bundle has no such subfolder.
  virtual std::optional<std::vector<std::filesystem::path>> bundledResources(
      std::string_view subfolder, std::string_view extension) const = 0;
  // Makes the font files available to this process only. Whether each one took is not reported:
  // text asking for a missing face is drawn with a stand-in.
  virtual void registerFonts(const std::vector<std::filesystem::path>& files) = 0;
};

}  // namespace moxel
