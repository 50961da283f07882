// The simulated desktop as one object: every simulated service, built in dependency order on a
// home folder of its own, bundled as the Platform the system is built against. Tests and the
// executable make one with makePlatform and reach each service's test controls through the
// typed accessors.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/date.h"
#include "platform/platform.h"
#include "platform/sim/apps/sim_apps.h"
#include "platform/sim/apps/sim_screenshot_tool.h"
#include "platform/sim/desktop/sim_accessibility_display.h"
#include "platform/sim/desktop/sim_alerts.h"
#include "platform/sim/desktop/sim_apple_script.h"
#include "platform/sim/desktop/sim_clock.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/desktop/sim_environment.h"
#include "platform/sim/desktop/sim_file_system.h"
#include "platform/sim/desktop/sim_folder_chooser.h"
#include "platform/sim/desktop/sim_installation.h"
#include "platform/sim/desktop/sim_kill_point.h"
#include "platform/sim/desktop/sim_locations.h"
#include "platform/sim/desktop/sim_login_items.h"
#include "platform/sim/desktop/sim_pasteboard.h"
#include "platform/sim/desktop/sim_permission_authority.h"
#include "platform/sim/desktop/sim_private_frameworks.h"
#include "platform/sim/desktop/sim_process_table.h"
#include "platform/sim/desktop/sim_random_source.h"
#include "platform/sim/desktop/sim_scheduler.h"
#include "platform/sim/desktop/sim_system_log.h"
#include "platform/sim/desktop/sim_user_defaults.h"
#include "platform/sim/desktop/sim_workspace.h"
#include "platform/sim/images/sim_image_codec.h"
#include "platform/sim/media/ffmpeg_movies.h"
#include "platform/sim/own/sim_application_shell.h"
#include "platform/sim/own/sim_panels.h"
#include "platform/sim/own/sim_windows.h"
#include "platform/sim/render/sim_capture_streams.h"
#include "platform/sim/render/sim_fonts.h"
#include "platform/sim/render/sim_framebuffer.h"
#include "platform/sim/render/sim_screen_capture.h"
#include "platform/sim/render/sim_text_layout.h"

namespace moxel::sim {

// Every member has an initializer, so a test names only what it changes:
// makePlatform({.accessibilityTrusted = false}).
struct SimConfig {
  // The home folder, created when missing and left in place afterwards. Empty: a fresh unique
  // folder in the machine's temporary folder, removed with the platform.
  std::filesystem::path home{};
  // Far above 0, since some rules take 0 as "never".
  double monotonicStartSeconds = 100000.0;
  // The wall clock's local reading when the platform starts, in a zone utcOffset ahead of UTC.
  CivilTime wallClockStart{2026, 1, 5, 14, 0, 0, 0};
  std::chrono::seconds utcOffset = std::chrono::hours{1};
  // Where the platform's randomness starts: the same seed, the same identifiers and motions.
  std::uint64_t randomSeed = 1;
  SimEnvironment::Variables environment{};
  std::vector<std::string> arguments{};
  // What is granted on a home whose Library keeps no grants yet; a home that does (an earlier
  // run's) starts with what it keeps.
  bool accessibilityTrusted = true;
  bool screenCaptureAccess = true;
  // Receives every system-log line as it is written; must outlive the platform.
  std::ostream* logEcho = nullptr;
  // The application bundle's resources (its "fonts" folder); empty: a bundle without any.
  std::filesystem::path resourcesFolder{};
  // This process, the displays and what else lives on the desktop at the start.
  SimDesktopConfig desktop{};
  // The sandbox that stands in for the system's own folders ("Applications"); empty: a
  // folder in the home's Library.
  std::filesystem::path systemRoot{};
  // The machine's disk, which holds the home and the system's folders: nothing of the
  // simulation, nor any folder a setting names, reaches outside it. Empty: the home.
  std::filesystem::path disk{};
};

class SimPlatform {
 public:
  explicit SimPlatform(SimConfig config = {});
  ~SimPlatform();
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  Platform& platform() { return platform_; }

  SimScheduler& scheduler() { return scheduler_; }
  SimClock& clock() { return clock_; }
  SimRandomSource& random() { return random_; }
  SimUserDefaults& defaults() { return defaults_; }
  SimLocations& locations() { return locations_; }
  // Real files under the home, dated by the simulated clock, with writes that can be refused.
  SimFileSystem& fileSystem() { return fileSystem_; }
  // Where a test kills the process: from a chosen step on, nothing more reaches the disk.
  SimKillPoint& killPoint() { return killPoint_; }
  SimEnvironment& environment() { return environment_; }
  SimSystemLog& systemLog() { return systemLog_; }
  SimPermissionAuthority& permissions() { return permissions_; }
  SimWorkspace& workspace() { return workspace_; }
  SimImageCodec& imageCodec() { return imageCodec_; }
  // Displays, other applications, their windows and accessibility trees, event taps and input.
  SimDesktop& desktop() { return desktop_; }
  // The displays' pixels, composited from the window server's windows.
  SimFramebuffer& framebuffer() { return framebuffer_; }
  SimScreenCapture& screenCapture() { return screenCapture_; }
  SimFolderChooser& folderChooser() { return folderChooser_; }
  // The kernel's process table: processes with their names, paths and raw arguments.
  SimProcessTable& processTable() { return processTable_; }
  // The general pasteboard, with other applications' reads and writes.
  SimPasteboard& pasteboard() { return pasteboard_; }
  // The script system, with the scripted Finder and the responders of other applications.
  SimAppleScript& appleScript() { return appleScript_; }
  // This application's status item and menu, its launch and termination, and the notices of
  // other applications launching and ending.
  SimApplicationShell& applicationShell() { return applicationShell_; }
  // The system screenshot tool: its shortcuts, processes, interface windows and files.
  SimScreenshotTool& screenshotTool() { return screenshotTool_; }
  // The fonts of this process, which measure and draw the text of our panels.
  SimFonts& fonts() { return fonts_; }
  // Our own panels in the window server, and the pointer and notices they follow.
  SimPanels& panels() { return panels_; }
  // Our own windows that take input, and which of them holds the keyboard.
  SimWindows& windows() { return windows_; }
  // Lines, carets and clicks of editable text, with the process's fonts.
  SimTextLayoutEngine& textLayout() { return textLayout_; }
  // Other applications that react to keys and clicks and read the pasteboard: an editor, a
  // terminal, a browser's terminal page, a canvas, the Finder's windows, a clipboard manager.
  SimApps& apps() { return apps_; }
  // The application's login item, modal alerts and the reduce-motion setting.
  SimLoginItems& loginItems() { return loginItems_; }
  SimAlerts& alerts() { return alerts_; }
  SimAccessibilityDisplay& accessibilityDisplay() { return accessibilityDisplay_; }
  // Where the application runs from, the sandbox's Applications folder and the Trash.
  SimInstallation& installation() { return installation_; }
  // Movie files, written and read with FFmpeg.
  FfmpegMovies& movies() { return movies_; }
  // The window server's private functions: the pointer's scale and connection properties.
  SimPrivateFrameworks& privateFrameworks() { return privateFrameworks_; }
  // The capture framework's streams of a display.
  SimCaptureStreams& captureStreams() { return captureStreams_; }

 private:
  // The home folder, and whether this platform made it and so removes it.
  struct Home {
    explicit Home(std::filesystem::path configured);
    ~Home();
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    std::filesystem::path path;
    bool owned = false;
  };

  // Members are built in this order and destroyed in reverse: each service after what it
  // uses, and the home first so that it is removed only after everything that writes into it.
  Home home_;
  SimClock clock_;
  SimScheduler scheduler_;
  SimRandomSource random_;
  SimSystemLog systemLog_;
  SimEnvironment environment_;
  SimLocations locations_;
  SimKillPoint killPoint_;
  SimFileSystem fileSystem_;
  SimUserDefaults defaults_;
  SimPermissionAuthority permissions_;
  SimWorkspace workspace_;
  SimImageCodec imageCodec_;
  SimDesktop desktop_;
  SimFramebuffer framebuffer_;
  SimScreenCapture screenCapture_;
  SimFolderChooser folderChooser_;
  SimProcessTable processTable_;
  SimPasteboard pasteboard_;
  SimAppleScript appleScript_;
  SimApplicationShell applicationShell_;
  SimScreenshotTool screenshotTool_;
  SimFonts fonts_;
  SimPanels panels_;
  SimWindows windows_;
  SimTextLayoutEngine textLayout_;
  SimApps apps_;
  SimLoginItems loginItems_;
  SimAlerts alerts_;
  SimAccessibilityDisplay accessibilityDisplay_;
  SimInstallation installation_;
  FfmpegMovies movies_;
  SimPrivateFrameworks privateFrameworks_;
  SimCaptureStreams captureStreams_;
  Platform platform_;
};

std::unique_ptr<SimPlatform> makePlatform(SimConfig config = {});

}  // namespace moxel::sim
