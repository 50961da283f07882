// The welcome guide's controller and model as the launch and the status menu use them: the
// guide shows itself at launch while a needed permission is missing, and once on the very
// first launch. Its pages arrive with the guide window itself.
#pragma once

#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "app/host/capability_registry.h"
#include "kit/permission.h"
#include "kit/permissions.h"
#include "platform/application_shell.h"
#include "platform/user_defaults.h"

namespace moxel {

class GuideModel {
 public:
  // Starts with nothing granted and on the first page; both must outlive the model.
  GuideModel(CapabilityRegistry& capabilities, const Permissions& permissions);

  CapabilityRegistry& capabilities() { return capabilities_; }
  const std::set<Permission>& granted() const { return granted_; }
  int page() const { return page_; }
  void setPage(int page) { page_ = page; }

  // The permissions the enabled capabilities need, in the order every list shows them.
  std::vector<Permission> needed() const;
  // Takes the permissions granted now; the set is assigned only when it changed, so the guide
  // redraws only then.
  void refresh();

 private:
  CapabilityRegistry& capabilities_;
  const Permissions& permissions_;
  std::set<Permission> granted_;
  int page_ = 0;
};

class GuideWindowController {
 public:
  // The user-defaults Boolean that records that the guide was shown on a first launch.
  static constexpr std::string_view kSeenKey = "guide.seen";

  GuideWindowController(GuideModel model, ApplicationShell& shell, UserDefaults& defaults);

  GuideModel& model() { return model_; }
  bool hasWindow() const { return hasWindow_; }
  int shownCount() const { return shownCount_; }

  // Refreshes the model, returns to the first page, makes the window on first use, activates
  // the application and brings the window to the front.
  void show();
  // Shows the guide when a needed permission is missing; otherwise, on the first launch only
  // (the guide was never seen), marks it seen and shows it.
  void showOnLaunchIfNeeded();

  // Told after each show(), for whoever follows what the application puts on the screen.
  std::function<void()> onShown;

 private:
  GuideModel model_;
  ApplicationShell& shell_;
  UserDefaults& defaults_;
  bool hasWindow_ = false;
  int shownCount_ = 0;
};

}  // namespace moxel
