// The settings window: a resizable paper card where the user switches capabilities on and off
// with their own options under each switch, chooses the captures folder, turns launch at
// login on or off and grants the permissions the enabled capabilities need. The window is made
// on its first showing and kept; closing only puts it away.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/host/app_settings.h"
#include "app/host/capability_registry.h"
#include "kit/folders.h"
#include "kit/permission.h"
#include "kit/permissions.h"
#include "kit/settings_row.h"
#include "kit/ui/kit_window.h"
#include "platform/platform.h"

namespace moxel {

// The window's model over the shared settings and the registry.
class SettingsModel {
 public:
  static constexpr const char* kLaunchAtLoginLogPrefix = "[MoxelCursor] launch at login: ";
  static constexpr const char* kChooserPrompt = "Use for captures";
  static constexpr const char* kCapturesFolderLogPrefix = "[MoxelCursor] captures folder: ";

  // Reads the login item and the permissions at once. Everything must outlive the model.
  SettingsModel(const Platform& platform, AppSettings& settings, CapabilityRegistry& capabilities,
                Permissions& permissions);

  AppSettings& settings() { return settings_; }
  CapabilityRegistry& capabilities() { return capabilities_; }
  Permissions& permissions() { return permissions_; }
  bool launchAtLogin() const { return launchAtLogin_; }
  const std::set<Permission>& granted() const { return granted_; }

  // Reads the login item's status and the permissions afresh, since the user may have changed
  // them in System Settings meanwhile.
  void refresh();
  // Registers or unregisters the login item; a failure is logged and the switch then shows
  // the status actually in effect.
  void setLaunchAtLogin(bool on);
  // Lets the user pick the captures folder; cancelling changes nothing. A folder the settings
  // refuse leaves the folder as it was; why is logged and kept for the row to show.
  void chooseCapturesFolder();
  // Why the captures folder last picked was refused, or why the stored one was passed over;
  // absent after a pick that was taken, or a cancel with nothing stored passed over.
  const std::optional<std::string>& capturesFolderProblem() const { return capturesFolderProblem_; }
  // The capability's switch: the registry starts or stops it and stores the choice.
  void setEnabled(const std::string& id, bool on);
  // "Captures folder" and "Launch at login", as the capabilities describe their options.
  SettingsRows generalRows();

  Folders& folders() { return folders_; }

 private:
  const Platform& platform_;
  AppSettings& settings_;
  CapabilityRegistry& capabilities_;
  Permissions& permissions_;
  Folders folders_;
  bool launchAtLogin_ = false;
  std::set<Permission> granted_;
  std::optional<std::string> capturesFolderProblem_;
};

class SettingsWindowController {
 public:
  static constexpr const char* kTitle = "Moxel Dazuvu Settings";
  static constexpr Size kMinimumSize{416, 356};
  static constexpr double kWidth = 496;
  static constexpr double kTallest = 776;
  // The scroll view that holds the sections under the header.
  static constexpr const char* kScrollTag = "SettingsView.scroll";
  // Between the option rows under one capability's switch.
  static constexpr double kOptionSpacing = 14;

  SettingsWindowController(const Platform& platform, std::unique_ptr<SettingsModel> model);

  SettingsModel& model() { return *model_; }
  // The window exists from the first show() on.
  bool hasWindow() const { return window_ != nullptr; }
  KitWindow* window() { return window_.get(); }
  int shownCount() const { return shownCount_; }

  // Refreshes the model, makes the window on first use (sized to the main display and
  // centred), activates the application and brings the window to the front. A window that
  // exists keeps its size and place.
  void show();
  // The application became active again: permissions granted in System Settings meanwhile
  // show at once.
  void applicationBecameActive();

  // The card as it stands, for the window and for tests.
  ViewPtr body(ViewContext& context, ViewActions& actions);

  // The content size of a first showing for the main display's visible height (absent: no
  // display).
  static Size firstSize(std::optional<double> visibleHeight);

  // Told after each show(), for whoever follows what the application puts on the screen.
  std::function<void()> onShown;

 private:
  ViewPtr capabilityRow(ViewContext& context, ViewActions& actions, Capability& capability);
  // Settings rows as views, their clicks in `actions`: the General section's and each
  // capability's options alike.
  std::vector<ViewPtr> rowViews(ViewContext& context, ViewActions& actions,
                                const SettingsRows& rows);

  const Platform& platform_;
  std::unique_ptr<SettingsModel> model_;
  std::unique_ptr<KitWindow> window_;
  int shownCount_ = 0;
};

// The state of one permission in a row: "Allowed" with a check, or a button that asks for it.
ViewPtr permissionState(ViewContext& context, ViewActions& actions, Permission permission,
                        bool granted, std::function<void()> open);

}  // namespace moxel
