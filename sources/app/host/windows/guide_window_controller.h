// The welcome guide: a paper card that welcomes the user, lists the permissions the enabled
// capabilities need with a button for each, and then pages through one animated scene per
// feature. It shows itself at launch while a needed permission is missing, and once on the
// very first launch; the status menu's "Welcome Guide…" shows it at any time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "app/host/capability_registry.h"
#include "core/guide_steps.h"
#include "kit/defaults_keys.h"
#include "kit/permission.h"
#include "kit/permissions.h"
#include "kit/ui/kit_window.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"

namespace moxel {

class GuideModel {
 public:
  // Starts with nothing granted and on the first page; both must outlive the model.
  GuideModel(CapabilityRegistry& capabilities, Permissions& permissions);

  CapabilityRegistry& capabilities() { return capabilities_; }
  Permissions& permissions() { return permissions_; }
  const std::set<Permission>& granted() const { return granted_; }
  int page() const { return page_; }
  void setPage(int page) { page_ = page; }

  // The permissions the enabled capabilities need, in the order every list shows them.
  std::vector<Permission> needed() const;
  // The feature steps of the enabled capabilities.
  std::vector<GuideStep> steps() const;
  // The page drawn: never past the last step.
  int current() const { return GuidePages::current(page_, int(steps().size())); }
  // Takes the permissions granted now; the set is assigned only when it changed, so the guide
  // redraws only then. True when it changed.
  bool refresh();

 private:
  CapabilityRegistry& capabilities_;
  Permissions& permissions_;
  std::set<Permission> granted_;
  int page_ = 0;
};

class GuideWindowController {
 public:
  // The user-defaults Boolean that records that the guide was shown on a first launch.
  static constexpr std::string_view kSeenKey = "guide.seen";
  static DefaultsKeys defaultsKeys() { return {{std::string(kSeenKey), DefaultsKind::flag}}; }
  static constexpr const char* kTitle = "Welcome to Moxel Dazuvu";
  static constexpr Size kContentSize{576, 556};
  static constexpr double kTickSeconds = 1.0;
  // A playing scene is drawn anew on every frame of the display.
  static constexpr double kFrameSeconds = KitWindow::kDisplayFrameSeconds;
  // A page change eases out over this long: the page going fades out as the page coming fades
  // in, while the page dots follow on a spring.
  static constexpr double kPageFadeSeconds = 0.2;
  static Animation dotSpring() { return Animation::spring(0.32, 0.8); }

  GuideWindowController(GuideModel model, const Platform& platform);

  GuideModel& model() { return model_; }
  bool hasWindow() const { return window_ != nullptr; }
  KitWindow* window() { return window_.get(); }
  int shownCount() const { return shownCount_; }
  // Whether the permissions are being polled: only while the guide is on the screen.
  bool isPolling() const { return tick_.isActive(); }

  // Refreshes the model, returns to the first page, makes the window on first use, activates
  // the application and brings the window to the front.
  void show();
  // Shows the guide when a needed permission is missing; otherwise, on the first launch only
  // (the guide was never seen), marks it seen and shows it.
  void showOnLaunchIfNeeded();
  // Moves by one page (+1 or −1), held within the pages.
  void go(int delta);
  // Puts the window away and stops polling.
  void close();

  ViewPtr body(ViewContext& context, ViewActions& actions);

  // Told after each show(), for whoever follows what the application puts on the screen.
  std::function<void()> onShown;
  // Told when the shown window is put away: by close(), Escape or its close button.
  std::function<void()> onClosed;

 private:
  // An animated change cross-fades the pages and springs the dots; show() jumps.
  void setPage(int page, bool animated = true);
  // Whether a page change is still fading or its dots still settling.
  bool isTransitioning() const;
  ViewPtr pageView(int page, const std::vector<GuideStep>& steps, ViewContext& context,
                   ViewActions& actions, double sceneStarted);
  // Looks at the permissions again; answers whether anything changed.
  bool tick();
  void updateTimers();
  ViewPtr welcomePage(ViewContext& context, ViewActions& actions);
  ViewPtr stepPage(const GuideStep& step, double sceneStarted);
  ViewPtr footer(ViewContext& context, ViewActions& actions, int current, int stepCount);

  GuideModel model_;
  const Platform& platform_;
  std::unique_ptr<KitWindow> window_;
  TimerHandle tick_;
  TimerHandle frames_;
  double sceneStarted_ = 0;
  int shownCount_ = 0;
  // The page a change left and its scene's start, shown fading out until the change is over.
  std::optional<int> leftPage_;
  double leftSceneStarted_ = 0;
  double pageChangedAt_ = 0;
  // False from show() until its first drawing, so the dots of a fresh showing do not spring.
  bool dotsMove_ = false;
};

}  // namespace moxel
