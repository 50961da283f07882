// Building the simulated desktop. The temporary home is made with mkdtemp so that test
// programs running side by side never share one.
#include "platform/sim/sim_platform.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace moxel::sim {

SimPlatform::Home::Home(std::filesystem::path configured) : path(std::move(configured)) {
  if (!path.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "moxel-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary home");
  }
  path = pattern;
  owned = true;
}

SimPlatform::Home::~Home() {
  if (!owned) return;
  std::error_code ignored;  // a destructor cannot report; a leftover temporary folder is harmless
  std::filesystem::remove_all(path, ignored);
}

SimPlatform::SimPlatform(SimConfig config)
    : home_(std::move(config.home)),
      clock_(config.monotonicStartSeconds, config.wallClockStart, config.utcOffset),
      scheduler_(clock_),
      random_(config.randomSeed),
      systemLog_(config.logEcho),
      environment_(std::move(config.environment), std::move(config.arguments)),
      locations_(home_.path, config.disk),
      fileSystem_(clock_, home_.path, killPoint_, locations_),
      defaults_(locations_.preferencesFolder() / "defaults.json", systemLog_),
      permissions_(config.accessibilityTrusted, config.screenCaptureAccess,
                   locations_.applicationSupportFolder() / "com.apple.TCC" / "granted"),
      desktop_(clock_, scheduler_, permissions_, config.desktop),
      framebuffer_(desktop_.displays(), desktop_.windowServer(), &desktop_.input()),
      screenCapture_(scheduler_, permissions_, desktop_.displays(), desktop_.applications(),
                     desktop_.windowServer(), framebuffer_, desktop_.input()),
      processTable_(clock_),
      pasteboard_(scheduler_, clock_, config.desktop.ownPid),
      appleScript_(scheduler_, clock_, locations_.desktopFolder()),
      applicationShell_(scheduler_, desktop_, config.desktop.ownPid,
                        std::move(config.resourcesFolder)),
      screenshotTool_(clock_, scheduler_, processTable_, desktop_, framebuffer_, defaults_,
                      locations_, imageCodec_, pasteboard_),
      panels_(clock_, scheduler_, desktop_, fonts_),
      windows_(scheduler_, desktop_, panels_),
      textLayout_(fonts_),
      apps_({desktop_, framebuffer_, pasteboard_, appleScript_, scheduler_, clock_, imageCodec_,
             &workspace_}),
      loginItems_(locations_.applicationSupportFolder() /
                  "com.apple.backgroundtaskmanagementagent" / "login-items"),
      installation_(
          config.systemRoot.empty() ? home_.path / "Library" / "Sandbox" : config.systemRoot,
          home_.path, fileSystem_),
      privateFrameworks_(&desktop_.windowServer()),
      captureStreams_(scheduler_, permissions_, desktop_.displays(), framebuffer_,
                      desktop_.input()),
      platform_{.clock = clock_,
                .scheduler = scheduler_,
                .random = random_,
                .defaults = defaults_,
                .locations = locations_,
                .fileSystem = fileSystem_,
                .environment = environment_,
                .systemLog = systemLog_,
                .permissions = permissions_,
                .workspace = workspace_,
                .imageCodec = imageCodec_,
                .displays = desktop_.displays(),
                .runningApplications = desktop_.applications(),
                .windowList = desktop_.windowServer(),
                .accessibility = desktop_.accessibility(),
                .eventTaps = desktop_.eventTaps(),
                .folderChooser = folderChooser_,
                .processTable = processTable_,
                .pasteboard = pasteboard_,
                .appleScript = appleScript_,
                .screenCaptureService = screenCapture_,
                .applicationShell = applicationShell_,
                .panels = panels_,
                .keyEvents = desktop_.keyEvents(),
                .inputState = desktop_.input(),
                .windows = windows_,
                .textLayout = textLayout_,
                .loginItems = loginItems_,
                .alerts = alerts_,
                .accessibilityDisplay = accessibilityDisplay_,
                .installation = installation_,
                .movies = movies_,
                .privateFrameworks = privateFrameworks_,
                .captureStreams = captureStreams_} {
  // The system's permission prompts open their panes of System Settings.
  permissions_.setSystemSettings(&workspace_);
  // Leaving the process ends the application: nothing of it runs afterwards.
  installation_.onExit = [this](int) { applicationShell_.terminate(); };
  // What the application registers from its bundle draws its panels' text. The files lie in
  // the resources' fonts folder, which is what the fonts take.
  applicationShell_.setFontRegistrar([this](const std::vector<std::filesystem::path>& files) {
    if (!files.empty())
      fonts_.registerBundledFonts(files.front().parent_path().parent_path(), systemLog_);
  });
}

SimPlatform::~SimPlatform() {
  scheduler_.shutDown();
}

std::unique_ptr<SimPlatform> makePlatform(SimConfig config) {
  return std::make_unique<SimPlatform>(std::move(config));
}

}  // namespace moxel::sim
