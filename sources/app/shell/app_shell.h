// The application as the window system sees it: the process entry, the launch sequence, the
// start of watching once Accessibility is granted, the status item with its menu, and the
// orderly shut-down. It owns the host (AppDelegate) and everything that exists only once the
// application has launched; the window system holds it weakly as its delegate, so the process
// keeps it alive for as long as it runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/follower.h"
#include "app/companion/moxel_panel.h"
#include "app/delivery/cursor_event_loop.h"
#include "app/delivery/drop_router.h"
#include "app/host/app_delegate.h"
#include "app/host/windows/guide_window_controller.h"
#include "app/host/windows/settings_window_controller.h"
#include "app/shell/relocation.h"
#include "cursor-monitor/cursor_context.h"
#include "cursor-monitor/cursor_event.h"
#include "cursor-monitor/cursor_monitor.h"
#include "kit/web_accessibility.h"
#include "platform/application_shell.h"
#include "platform/menu_item.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"

namespace moxel {

class AppShell final : public ApplicationDelegate, public std::enable_shared_from_this<AppShell> {
  // Only make() builds one, so callbacks can hold the shell weakly.
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr double kAccessibilityPollSeconds = 1.0;
  // A launched application gets this long to set itself up before its web content is asked to
  // become accessible.
  static constexpr double kLaunchedApplicationDelaySeconds = 3.0;
  static constexpr double kGlyphHeight = 17;
  static constexpr double kGlyphScale = 2;
  static constexpr const char* kFontsFolder = "Fonts";
  // The companion's place beside the pointer and how briskly it follows.
  static constexpr Point kFollowerOffset{14, 18};
  static constexpr double kFollowerStiffness = 16;

  // The process entry: makes the shell over the host, makes it the application's delegate, makes
  // the application an accessory (no Dock icon, no main menu) and runs it. The caller keeps the
  // shell for the life of the process.
  static std::shared_ptr<AppShell> launch(const Platform& platform,
                                          std::shared_ptr<AppDelegate> app);
  // Nothing visible happens until the application finishes launching.
  static std::shared_ptr<AppShell> make(const Platform& platform, std::shared_ptr<AppDelegate> app);

  AppShell(Passkey, const Platform& platform, std::shared_ptr<AppDelegate> app);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // ApplicationDelegate, main queue.
  void applicationDidFinishLaunching() override;
  void applicationWillTerminate() override;
  // The user came back: the settings window, when there is one, shows permissions granted and
  // login-item changes made elsewhere meanwhile.
  void applicationDidBecomeActive() override;
  // The status menu's delegate: rebuilds the menu it is given, just before it opens.
  void menuNeedsUpdate(MenuItems& menu);

  // The status item's picture: the mark, 17 points high, as wide as its proportions ask
  // (rounded up to whole points), black on clear as a template.
  static StatusItemImage menuBarGlyph();

  AppDelegate& app() { return *app_; }
  const std::shared_ptr<AppDelegate>& host() const { return app_; }
  StatusItem* statusItem() const { return statusItem_.get(); }
  // All four present from the launch on.
  MoxelPanel* panel() const { return panel_.get(); }
  Follower* follower() const { return follower_.get(); }
  DropRouter* router() const { return router_.get(); }
  CursorEventLoop* cursorEventLoop() const { return cursorEventLoop_.get(); }
  // Present from the start of watching, also when its event tap was refused.
  CursorMonitor* cursorMonitor() const { return cursorMonitor_.get(); }
  bool isWatching() const { return watching_; }
  bool isWaitingForAccessibility() const { return accessibilityTimer_.isActive(); }
  WebAccessibility& webAccessibility() { return webAccessibility_; }
  // Both made on first use, then kept.
  SettingsWindowController& settingsWindow();
  GuideWindowController& guideWindow();

  // Where the cursor monitor's events go, on the main queue: the cursor-event loop, unless
  // something else is put in its place here.
  void setCursorEventHandler(CursorMonitor::Listener handler) {
    cursorEventHandler_ = std::move(handler);
  }
  // Told, in a few words, what the shell puts in front of the user (the welcome guide, the
  // settings window), for whoever keeps a transcript of a run.
  std::function<void(const std::string&)> echo;

 private:
  // Runs `work` with the shell while it exists; posted and stored callbacks go through here.
  template <class Work>
  auto whileAlive(Work work) {
    return [weak = weak_from_this(), work = std::move(work)](auto&&... args) {
      if (auto self = weak.lock()) work(*self, std::forward<decltype(args)>(args)...);
    };
  }

  void registerBundledFonts();
  void setupStatusItem();
  void waitForAccessibility();
  void startWatching();
  void startCursorMonitor();
  void handleCursorEvent(const CursorEvent& event, const std::optional<CursorContext>& context);
  void say(const std::string& line) const;

  Platform platform_;
  std::shared_ptr<AppDelegate> app_;
  Relocation relocation_;
  WebAccessibility webAccessibility_;
  std::unique_ptr<MoxelPanel> panel_;
  std::unique_ptr<Follower> follower_;
  std::shared_ptr<DropRouter> router_;
  std::shared_ptr<CursorEventLoop> cursorEventLoop_;
  std::unique_ptr<StatusItem> statusItem_;
  std::unique_ptr<SettingsWindowController> settingsWindow_;
  std::unique_ptr<GuideWindowController> guideWindow_;
  std::unique_ptr<CursorMonitor> cursorMonitor_;
  CursorMonitor::Listener cursorEventHandler_;
  TimerHandle accessibilityTimer_;
  // Kept for the life of the process.
  std::unique_ptr<Observation> launchObservation_;
  bool watching_ = false;
};

}  // namespace moxel
