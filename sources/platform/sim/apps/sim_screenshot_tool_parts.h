// The parts of the simulated screenshot tool that its three source files share: what a run
// asked for, the user's interaction with the interface, and the pictures waiting to be written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/image.h"
#include "platform/sim/apps/sim_screenshot_tool.h"

namespace moxel::sim {

// What the tool makes of its arguments.
struct SimScreenshotTool::Request {
  bool clipboard = false;
  bool interactive = false;
  bool panel = false;
  // -w: only windows may be picked; -W: picking starts with windows.
  bool windowOnly = false;
  bool startPickingWindow = false;
  std::optional<Rect> rect;
  std::optional<WindowId> window;
  double delaySeconds = 0;
  // Started by the system's shortcuts ("-z keyboard...."), which show the thumbnail.
  bool fromShortcut = false;
  std::vector<std::filesystem::path> files;
};

struct SimScreenshotTool::Interaction {
  enum class Kind { selection, panel };

  std::size_t runIndex = 0;
  ProcessId pid = 0;
  Kind kind = Kind::selection;
  Request request;
  bool pickingWindow = false;
  std::vector<WindowId> overlays;
  std::optional<WindowId> panel;
  // The panel's settings, read when it opens.
  std::string panelStyle = "selection";
  bool panelRecordsVideo = false;
  // The press under way, and how far the pointer has gone from it.
  std::optional<Point> pressAt;
  double dragDistance = 0;
  std::optional<Rect> selection;
};

struct SimScreenshotTool::Pictures {
  std::vector<Image> images;
  // Pixels per point of each image's display.
  std::vector<double> scales;
};

struct SimScreenshotTool::PendingWrite {
  std::size_t runIndex = 0;
  Pictures pictures;
  // Files are named for when the picture was taken, not for when they are written.
  Date takenAt;
};

}  // namespace moxel::sim
