// Our own windows: borderless panels the application draws itself, such as the companion. The
// window server keeps them with every other application's windows, at their level, and
// composites them onto the screens; a panel whose sharing is off is shown to the user but never to
// a capture or a recording. Frames are in the window system's space (origin at the bottom-left of
// the primary display, y up), as the window system speaks; the window list reports the same windows
// in the global display space.
//
// A panel shows a view tree. The platform lays it out in the panel's size and draws it at the
// scale of the display the panel is on, at the moment it is given: the owner hands it over
// again for each frame of an animation and whenever what it shows has changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/geometry.h"
#include "platform/window_list.h"
#include "ui/text_measurer.h"
#include "ui/view.h"

namespace moxel {

struct PanelConfiguration {
  // Window-system space.
  Rect frame;
  // One of window_layer's levels; higher lies in front.
  int level = window_layer::normal;
  // Showing or clicking the panel never activates the application or takes the keyboard.
  bool nonActivating = true;
  WindowSharingType sharingType = WindowSharingType::readWrite;
  // Clicks pass through to whatever lies behind.
  bool ignoresMouseEvents = false;
};

// What is costly to draw in a view tree, drawn ahead of the frames that show it: its layers
// (subtrees with a shadow, with the shadow blurred) and its pictures shrunk to the size they
// show at, as a compositor rasterizes a layer once when it changes.
class PreparedContent {
 public:
  virtual ~PreparedContent() = default;
};

class Panel {
 public:
  virtual ~Panel() = default;

  // The panel's number in the window list, which the window server gives it.
  virtual WindowId windowId() const = 0;
  // Window-system space.
  virtual Rect frame() const = 0;
  // A new size lays the content out again at that size.
  virtual void setFrame(Rect frame) = 0;
  virtual void setFrameOrigin(Point origin) = 0;
  // Called on the main queue after the frame changed (moved or resized), with the new frame.
  virtual void setFrameChangeHandler(std::function<void(Rect)> handler) = 0;

  virtual int level() const = 0;
  virtual WindowSharingType sharingType() const = 0;
  virtual void setSharingType(WindowSharingType sharingType) = 0;

  // Whether the panel is on the screen (ordered in).
  virtual bool isVisible() const = 0;
  // Shows the panel in front of the others at its level, whether or not the application is
  // active, and without activating it.
  virtual void orderFrontRegardless() = 0;
  // Takes the panel off the screen; it keeps its content and frame.
  virtual void orderOut() = 0;

  // What the panel shows, drawn now.
  virtual void setContent(ViewPtr root) = 0;
  // Keeps what a worker prepared (Panels::prepareContent) for the frames that draw the same,
  // so none of them draws it again. Kept until a frame has drawn with it, or until more is
  // adopted. Main queue only.
  virtual void adoptPrepared(std::shared_ptr<PreparedContent> prepared) = 0;
  // Pixels per point of the display the panel is on, which its content is drawn at.
  virtual double backingScaleFactor() const = 0;
};

// Things the window system tells every application about.
enum class WindowSystemNotice {
  // The application was hidden (for example by another application's "Hide Others"): its
  // windows are off the screen until it is unhidden.
  applicationDidHide,
  // Displays were added, removed, moved or changed their resolution.
  screenParametersDidChange,
  // The user switched to another Space.
  activeSpaceDidChange,
};

using NoticeObserverId = std::uint64_t;

// A pointer image of our own, made as the system's cursors are: a small picture and the point
// in it that lands on the pointer's position. The window server shows it at the pointer's
// current scale, like every pointer.
struct PointerImage {
  // Drawn in `size`.
  ViewPtr picture;
  // Points.
  Size size;
  // Points from the picture's top-left corner.
  Point hotSpot;
};

class Panels {
 public:
  virtual ~Panels() = default;

  // A new panel of this process, off the screen until ordered in, with no content.
  virtual std::unique_ptr<Panel> makePanel(PanelConfiguration configuration) = 0;

  // Where the pointer is now, in the window system's space.
  virtual Point pointerLocation() const = 0;

  // `handler` runs on the main queue after each such notice, until removed.
  virtual NoticeObserverId addObserver(WindowSystemNotice notice,
                                       std::function<void()> handler) = 0;
  // Removing an observer that is gone already does nothing.
  virtual void removeObserver(NoticeObserverId observer) = 0;

  virtual bool isApplicationHidden() const = 0;
  // Brings a hidden application's windows back without making it the active application.
  virtual void unhideWithoutActivating() = 0;

  // Shows `image` as the pointer from now on, or the arrow when absent. The window server
  // honours it while the application is the active one; for an application in the background
  // only while its connection may set the pointer from there ("SetsCursorInBackground").
  virtual void setPointerImage(std::optional<PointerImage> image) = 0;

  // How the panels' text is measured, for hosts that size a panel to fit its view.
  virtual TextMeasurer& textMeasurer() = 0;
  // Draws `root`, laid out in `size` at `scale` pixels per point and as it shows at
  // `atSeconds` (monotonic), without showing it anywhere, and keeps what is costly to draw for
  // a panel to adopt. It touches no panel and keeps nothing itself, so a worker queue runs it
  // and hands the result to the main queue.
  virtual std::shared_ptr<PreparedContent> prepareContent(const ViewPtr& root, Size size,
                                                          double scale, double atSeconds) = 0;
};

}  // namespace moxel
