// The system screenshot tool, played on the simulated desktop the way the real one behaves, so
// that whatever watches it from outside (the process table, the window list, the tool's
// preferences, the user's events) sees what it would see on a real machine.
//
// ⌘⇧3, ⌘⇧4 and ⌘⇧5 (with ⌃ for the clipboard) pressed through SimInput reach the tool after
// every event tap, as the system's own shortcuts do, and start a "screencapture" process with
// the arguments the system passes; a terminal's run is started with run(). Interactive runs
// put up the interface process "screencaptureui" ("Screenshot", bundle
// "com.apple.screencaptureui") with its selection overlay or its panel, follow the user's
// clicks, drags and keys, and end by writing the tool's own PNG file where its preferences say
// ("location"; the Desktop by default), or by putting nothing anywhere when cancelled.
//
// Of the tool's preferences in "com.apple.screencapture" it reads "location", "show-thumbnail"
// (true when missing: the floating thumbnail shows for a while and the file is written when it
// goes), "style" (what the panel takes: "selection", "window", "display") and "video" (the
// panel records the screen instead: no picture).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "platform/clock.h"
#include "platform/displays.h"
#include "platform/event_tap.h"
#include "platform/image_codec.h"
#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_window_server.h"
#include "platform/user_defaults.h"
#include "platform/window_list.h"

namespace moxel::sim {

class SimDesktop;
class SimFramebuffer;
class SimLocations;
class SimPasteboard;
class SimProcessTable;

// One run of the tool as the test may look at it afterwards.
struct SimScreenshotRun {
  enum class Outcome {
    running,
    // The picture went to files (`files`).
    saved,
    // The picture went to the clipboard (as PNG, written by the tool's process).
    copied,
    // Escape, a release without a region, a newer run, or a failure: no picture.
    cancelled,
    // The panel was set to record the screen; no picture was taken.
    recording,
  };

  ProcessId pid = 0;
  // As launched, the program first.
  std::vector<std::string> arguments;
  Outcome outcome = Outcome::running;
  // What the picture shows: a region, a window, or (neither) whole displays.
  std::optional<Rect> region{};
  std::optional<WindowId> window{};
  std::vector<std::filesystem::path> files{};
};

class SimScreenshotTool {
 public:
  static constexpr std::string_view kToolName = "screencapture";
  static constexpr std::string_view kToolPath = "/usr/sbin/screencapture";
  static constexpr std::string_view kInterfaceName = "screencaptureui";
  static constexpr std::string_view kInterfacePath =
      "/System/Library/CoreServices/screencaptureui.app/Contents/MacOS/screencaptureui";
  static constexpr std::string_view kInterfaceBundlePath =
      "/System/Library/CoreServices/screencaptureui.app";
  static constexpr std::string_view kInterfaceBundleIdentifier = "com.apple.screencaptureui";
  static constexpr std::string_view kInterfaceDisplayName = "Screenshot";

  // The window levels of the tool's interface: above every application and menu.
  static constexpr int kOverlayLayer = 1500;
  static constexpr int kPanelLayer = 1501;
  static constexpr int kThumbnailLayer = 1502;
  // The panel's toolbar: its size, its distance from the display's bottom, and the part at its
  // right end that holds the capture button.
  static constexpr Size kPanelSize{620, 56};
  static constexpr double kPanelBottomMargin = 100;
  static constexpr double kPanelCaptureZoneWidth = 130;

  // How long things take on the tool's side, in seconds.
  struct Timing {
    // A run that does not wait for the user (⌘⇧3, -R, -l, the whole screen) is done after this.
    double nonInteractiveRun = 0.25;
    // After the user's choice, the overlay fades out for this long before it closes.
    double overlayFadeOut = 0.15;
    // After the user's choice, the tool's process ends this much later.
    double finishRun = 0.2;
    // The floating thumbnail appears this long after the picture and stays this long.
    double thumbnailDelay = 0.3;
    double thumbnailDuration = 5;
    // The interface process quits when it had nothing to show for this long.
    double interfaceLinger = 1;
  };

  // Takes its place in the event path at once: every event that passes the taps reaches it.
  SimScreenshotTool(const Clock& clock, Scheduler& scheduler, SimProcessTable& processes,
                    SimDesktop& desktop, const SimFramebuffer& framebuffer,
                    const UserDefaults& defaults, const SimLocations& locations,
                    const ImageCodec& codec, SimPasteboard& pasteboard);
  ~SimScreenshotTool();
  SimScreenshotTool(const SimScreenshotTool&) = delete;
  SimScreenshotTool& operator=(const SimScreenshotTool&) = delete;

  // A run from a terminal: `arguments` after the program name, as the tool reads them ("-i",
  // "-c", "-w", "-W", "-U", "-R x,y,w,h", "-l id", "-x", "-T seconds", output files). A run
  // that waits for the user replaces the one that does.
  ProcessId run(std::vector<std::string> arguments);

  void setTiming(const Timing& timing) { timing_ = timing; }
  // A disk that fills up: each file the tool writes from now on gets only this many bytes,
  // and the write fails. Absent: room for everything.
  void setFailWritesAfter(std::optional<std::size_t> bytes) { failWritesAfter_ = bytes; }
  const Timing& timing() const { return timing_; }

  // Every run so far, oldest first.
  const std::vector<SimScreenshotRun>& runs() const { return runs_; }
  // The run waiting for the user, if any.
  const SimScreenshotRun* activeRun() const;
  // The interface process while it runs.
  std::optional<ProcessId> interfacePid() const { return interfacePid_; }
  // The interface's windows while they are up.
  std::vector<WindowId> overlayWindows() const;
  std::optional<WindowId> panelWindow() const;
  std::optional<WindowId> thumbnailWindow() const { return thumbnail_; }
  // The selection as the overlay shows it, in the global display space.
  std::optional<Rect> selection() const;
  // True while a selection run has been switched to picking a window.
  bool pickingWindow() const;

 private:
  struct Request;
  struct Interaction;
  struct Pictures;
  struct PendingWrite;

  static Request parse(const std::vector<std::string>& arguments);
  void receive(const InputEvent& event);
  void handleHotKey(std::int64_t keyCode, ModifierFlags flags);
  ProcessId startRun(std::vector<std::string> arguments);
  void handleInteractiveEvent(const InputEvent& event);
  void handleKey(std::int64_t keyCode, bool isAutorepeat);
  void handleRelease(Point at, double dragDistance);
  // The overlay shows the selection undimmed.
  void showSelection();
  void confirmPanel(Point pointer);
  void finishWithDisplayRegion(Rect region);
  void finishWithDisplays(const std::vector<DisplayId>& displays);
  void finishWithWindow(WindowId window);
  void finishInteraction(Pictures pictures);
  Pictures picturesOfRegion(Rect region) const;
  Pictures picturesOfWindow(WindowId window) const;
  Pictures picturesOfDisplays(const std::vector<DisplayId>& displays) const;
  void cancelActive(SimScreenshotRun::Outcome outcome);
  void endInteraction();
  void completeRun(std::size_t runIndex, const Request& request, Pictures pictures);
  void exitProcessLater(ProcessId pid, double delaySeconds);
  void showThumbnail(PendingWrite write);
  void flushThumbnail();
  void writePictures(const PendingWrite& write);
  std::optional<std::filesystem::path> writeHidden(const std::filesystem::path& folder,
                                                   const Bytes& bytes) const;
  bool writeReplacing(const std::filesystem::path& path, const Bytes& bytes) const;
  std::optional<std::filesystem::path> writeUnderFreshName(const std::filesystem::path& folder,
                                                           Date takenAt, const Bytes& bytes) const;
  std::filesystem::path saveFolder() const;
  std::string fileName(Date takenAt, int number) const;
  ProcessId ensureInterface();
  void interfaceIdleCheck();
  std::optional<WindowId> pickableWindowAt(Point point) const;
  std::vector<ProcessId> ownProcesses() const;
  std::optional<std::string> panelStyle() const;
  void after(double delaySeconds, std::function<void()> work);

  const Clock& clock_;
  SimProcessTable& processes_;
  SimDesktop& desktop_;
  const SimFramebuffer& framebuffer_;
  const UserDefaults& defaults_;
  const SimLocations& locations_;
  const ImageCodec& codec_;
  SimPasteboard& pasteboard_;
  std::shared_ptr<Queue> queue_;
  // Delayed steps hold this weakly, so none runs after the tool is gone.
  std::shared_ptr<int> alive_;
  Timing timing_;
  std::optional<std::size_t> failWritesAfter_;

  std::vector<SimScreenshotRun> runs_;
  std::unique_ptr<Interaction> interaction_;
  std::optional<ProcessId> interfacePid_;
  std::optional<WindowId> thumbnail_;
  std::unique_ptr<PendingWrite> thumbnailWrite_;
  // Overlay and panel windows fading out after the user's choice.
  std::vector<WindowId> fading_;
  // What the pointer shows over the overlay.
  SimPointerImage crosshair_;
};

}  // namespace moxel::sim
