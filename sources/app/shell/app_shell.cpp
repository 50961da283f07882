// The launch and shut-down sequences. Their order matters: the status item exists before
// anything can ask the user for a permission, nothing of a capability runs before
// Accessibility is granted, and on the way out every capability has put the system back before
// the cursor monitor, which the capabilities may still rely on while they stop, goes away.
#include "app/shell/app_shell.h"

#include <cmath>

#include "app/companion/logo_mark.h"
#include "app/host/status_menu.h"

namespace moxel {

namespace {

const char* flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::shared_ptr<AppShell> AppShell::make(const Platform& platform,
                                         std::shared_ptr<AppDelegate> app) {
  return std::make_shared<AppShell>(Passkey{}, platform, std::move(app));
}

std::shared_ptr<AppShell> AppShell::launch(const Platform& platform,
                                           std::shared_ptr<AppDelegate> app) {
  auto shell = make(platform, std::move(app));
  ApplicationShell& application = shell->platform_.applicationShell;
  application.setDelegate(shell);
  application.setActivationPolicy(ActivationPolicy::accessory);
  application.run();
  return shell;
}

AppShell::AppShell(Passkey, const Platform& platform, std::shared_ptr<AppDelegate> app)
    : platform_(platform),
      app_(std::move(app)),
      relocation_(platform_),
      webAccessibility_(platform.runningApplications, platform.accessibility) {
  // Once, as the application starts: every part that keeps something in the defaults says
  // what, so a value of another kind, read as missing, is named rather than silently passed
  // over.
  DefaultsKeys keys = app_->defaultsKeys();
  append(keys, GuideWindowController::defaultsKeys());
  nameMisTypedDefaults(platform_.defaults, platform_.systemLog, keys);
}

AppShell::~AppShell() = default;

void AppShell::applicationDidFinishLaunching() {
  registerBundledFonts();
  if (relocation_.moveToApplicationsIfNeeded()) return;
  // Before anything can start a save of its own.
  app_->finderTarget().recoverUnfinishedSaves();
  // Needs no permission, so a kill's leftovers never wait for one to be granted.
  app_->capabilities().recoverLeftovers(*app_);
  panel_ = std::make_unique<MoxelPanel>(platform_, app_->state());
  follower_ = std::make_unique<Follower>(platform_, *panel_);
  follower_->offset = kFollowerOffset;
  follower_->stiffness = kFollowerStiffness;
  router_ = DropRouter::make(platform_, app_->state(), webAccessibility_, app_->pasteJobs());
  cursorEventLoop_ =
      CursorEventLoop::make(platform_, *app_, *router_, webAccessibility_, app_->pasteJobs());
  follower_->start();
  setupStatusItem();
  // The registry's deactivation hook, which withdraws a stopped capability's claims, is in
  // place since the host was made: nothing can be activated before it.
  if (app_->permissions().accessibility())
    startWatching();
  else
    waitForAccessibility();
  // In both cases, so that a user without Accessibility sees the guide while the poll waits.
  guideWindow().showOnLaunchIfNeeded();
  app_->log().write(std::string("ready — accessibility=") +
                    flag(app_->permissions().accessibility()) +
                    " screenRecording=" + flag(app_->permissions().screenRecording()));
}

void AppShell::applicationWillTerminate() {
  // The process ends after this; the poll must not start anything on the way out.
  accessibilityTimer_.cancel();
  // A paste still waiting to put the user's clipboard back would leave a card there for good.
  app_->pasteJobs().restoreAllAtTermination();
  app_->capabilities().stopAll();
  if (cursorMonitor_) cursorMonitor_->stop();
  if (follower_) follower_->stop();
}

void AppShell::applicationDidBecomeActive() {
  if (settingsWindow_) settingsWindow_->applicationBecameActive();
}

void AppShell::registerBundledFonts() {
  ApplicationShell& application = platform_.applicationShell;
  const auto fonts = application.bundledResources(kFontsFolder, "ttf");
  if (!fonts || fonts->empty()) return;
  application.registerFonts(*fonts);
}

void AppShell::setupStatusItem() {
  StatusItemImage glyph = menuBarGlyph();
  statusItem_ = platform_.applicationShell.makeStatusItem(glyph.pointSize.width + 2);
  if (!statusItem_) return;
  statusItem_->setImage(std::move(glyph));
  statusItem_->setMenu({});
  statusItem_->setMenuNeedsUpdate(
      whileAlive([](AppShell& self, MenuItems& menu) { self.menuNeedsUpdate(menu); }));
}

void AppShell::menuNeedsUpdate(MenuItems& menu) {
  StatusMenu::Actions actions{
      .showGuide = whileAlive([](AppShell& self) { self.guideWindow().show(); }),
      .showSettings = whileAlive([](AppShell& self) { self.settingsWindow().show(); }),
      .quit = [&application = platform_.applicationShell] { application.terminate(); },
  };
  menu = StatusMenu::items(app_, actions);
}

StatusItemImage AppShell::menuBarGlyph() {
  const Rect designBounds = LogoMark::outline().bounds();
  const double width = std::ceil(designBounds.width * kGlyphHeight / designBounds.height);
  // Drawn as a y-up context draws: the fitted mark is turned right side up for the image,
  // whose rows run top down.
  const LogoMark::Shape mark = LogoMark::path({0, 0, width, kGlyphHeight}, true);
  const int pixelsWide = int(std::lround(width * kGlyphScale));
  const int pixelsHigh = int(std::lround(kGlyphHeight * kGlyphScale));
  constexpr int kSamples = 4;  // per axis, for smooth edges
  std::vector<std::uint32_t> pixels(std::size_t(pixelsWide) * pixelsHigh, 0);
  for (int row = 0; row < pixelsHigh; ++row) {
    for (int column = 0; column < pixelsWide; ++column) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (column + (sx + 0.5) / kSamples) / kGlyphScale;
          const double yDown = (row + (sy + 0.5) / kSamples) / kGlyphScale;
          if (mark.contains({x, kGlyphHeight - yDown})) ++covered;
        }
      }
      const auto alpha = std::uint32_t(std::lround(255.0 * covered / (kSamples * kSamples)));
      // Black, premultiplied: only the alpha is set.
      pixels[std::size_t(row) * pixelsWide + column] = alpha << 24;
    }
  }
  return StatusItemImage{.image = Image(pixelsWide, pixelsHigh, std::move(pixels)),
                         .scale = kGlyphScale,
                         .pointSize = {width, kGlyphHeight},
                         .isTemplate = true,
                         .accessibilityDescription = "Moxel Dazuvu"};
}

void AppShell::waitForAccessibility() {
  accessibilityTimer_ =
      platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), kAccessibilityPollSeconds,
                                        true, whileAlive([](AppShell& self) {
                                          if (!self.app_->permissions().accessibility()) {
                                            self.platform_.scheduler.markFiringIdle();
                                            return;
                                          }
                                          self.accessibilityTimer_.cancel();
                                          self.app_->log().write("accessibility allowed");
                                          self.startWatching();
                                        }));
}

void AppShell::startWatching() {
  if (watching_) return;
  watching_ = true;
  startCursorMonitor();
  app_->capabilities().start(app_);
  webAccessibility_.prepareRunningApps();
  launchObservation_ = platform_.applicationShell.observeApplicationLaunches(
      whileAlive([](AppShell& self, const std::optional<RunningApplication>& launched) {
        if (!launched) return;
        self.platform_.scheduler.mainQueue().asyncAfter(
            kLaunchedApplicationDelaySeconds,
            self.whileAlive([application = *launched](AppShell& later) {
              if (WebAccessibility::isChromiumLike(application))
                later.webAccessibility_.enableWebAccessibilityIfNeeded(application.pid);
            }));
      }));
}

void AppShell::startCursorMonitor() {
  cursorMonitor_ = std::make_unique<CursorMonitor>(platform_, CursorEventLoop::monitorOptions());
  cursorMonitor_->onEvent = whileAlive(
      [](AppShell& self, const CursorEvent& event, const std::optional<CursorContext>& context) {
        self.handleCursorEvent(event, context);
      });
  if (!cursorMonitor_->start())
    app_->log().write("cursor event tap unavailable — grant Accessibility and relaunch");
}

void AppShell::handleCursorEvent(const CursorEvent& event,
                                 const std::optional<CursorContext>& context) {
  if (cursorEventHandler_) {
    cursorEventHandler_(event, context);
  } else if (cursorEventLoop_) {
    cursorEventLoop_->handleCursorEvent(event, context);
  }
}

SettingsWindowController& AppShell::settingsWindow() {
  if (!settingsWindow_) {
    settingsWindow_ = std::make_unique<SettingsWindowController>(
        platform_, std::make_unique<SettingsModel>(platform_, app_->settings(),
                                                   app_->capabilities(), app_->permissions()));
    // What the General section shows is told with it, so a run on a home from an earlier run
    // shows what that run left.
    settingsWindow_->onShown = whileAlive([](AppShell& self) {
      SettingsModel& model = self.settingsWindow_->model();
      self.say("settings shown: captures folder " +
               model.folders().displayPath(model.settings().capturesFolder()) +
               ", launch at login " + (model.launchAtLogin() ? "on" : "off"));
    });
  }
  return *settingsWindow_;
}

GuideWindowController& AppShell::guideWindow() {
  if (!guideWindow_) {
    GuideModel model(app_->capabilities(), app_->permissions());
    model.refresh();
    guideWindow_ = std::make_unique<GuideWindowController>(std::move(model), platform_);
    guideWindow_->onShown = whileAlive([](AppShell& self) { self.say("welcome guide shown"); });
    guideWindow_->onClosed = whileAlive([](AppShell& self) { self.say("welcome guide closed"); });
  }
  return *guideWindow_;
}

void AppShell::say(const std::string& line) const {
  if (echo) echo(line);
}

}  // namespace moxel
