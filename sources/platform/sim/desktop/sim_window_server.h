// The simulated window server: the one record of every window on the desktop, whoever owns it.
// The window list reads it, accessibility trees link their window elements to it, and later
// the screen capture draws from it, so a window moved here has moved everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "platform/appearance.h"
#include "platform/permission_authority.h"
#include "platform/sim/desktop/sim_menu_bar.h"
#include "platform/sim/desktop/sim_tiled_picture.h"
#include "platform/window_list.h"

namespace moxel::sim {

// A pointer image an application set: its picture, its size in points at the pointer's usual
// scale, and the point in it (from its top-left corner) that lands on the pointer's position.
struct SimPointerImage {
  Image image{};
  Size size{};
  Point hotSpot{};
  friend bool operator==(const SimPointerImage& a, const SimPointerImage& b) {
    return a.image.sharesPixelsWith(b.image) && a.size == b.size && a.hotSpot == b.hotSpot;
  }
};

class SimRunningApplications;

// Something an application drew in its window, placed in points from the window's top-left
// corner.
struct SimWindowMark {
  enum class Kind {
    // One line of text, its top at the frame's top.
    text,
    // A picture stretched into the frame.
    picture,
    // A document's icon filling the frame.
    fileIcon,
    // A folder's icon filling the frame.
    folderIcon,
    // A text field's box.
    box,
    // A button's face, a rounded rectangle filled with `colour`.
    button,
    // A tool's symbol (`symbol`), its lines in `colour`, filling the frame.
    symbol,
    // The frame is cut out of the window, so what lies behind shows through it: the selection
    // drawn on the screenshot tool's dimming overlay.
    hole,
  };
  // The symbols of the screenshot tool's toolbar.
  enum class Symbol {
    close,
    screen,
    window,
    selection,
    recordScreen,
    recordSelection,
  };
  Kind kind = Kind::text;
  Rect frame{};
  std::string text{};
  Image picture{};
  // 0xRRGGBB, for text, a button's face and a symbol.
  std::uint32_t colour = 0x1D1D1F;
  Symbol symbol = Symbol::close;
  // Text is centred in the frame's width rather than set from its left edge.
  bool centred = false;
  // Text takes up to this many lines, broken between words to fit the frame's width; what
  // still does not fit ends in an ellipsis. One line is drawn as it is, however long.
  int lines = 1;
  // Pictures count as the same when they share their pixels.
  friend bool operator==(const SimWindowMark& a, const SimWindowMark& b) {
    return a.kind == b.kind && a.frame == b.frame && a.text == b.text && a.colour == b.colour &&
           a.symbol == b.symbol && a.centred == b.centred && a.lines == b.lines &&
           a.picture.sharesPixelsWith(b.picture) && a.picture.width() == b.picture.width() &&
           a.picture.height() == b.picture.height();
  }
};

// A part of a window made of glass: the window server blurs what lies behind it there before
// it draws the window's own picture over it, as the platform's backdrop materials do.
struct SimBackdrop {
  // In points from the window's top-left corner; a rounded rectangle of that corner radius.
  Rect frame{};
  double cornerRadius = 0;
  // The blur's radius in points.
  double blurRadius = 0;
  friend bool operator==(const SimBackdrop&, const SimBackdrop&) = default;
};

// What a window shows, as far as the screen's pixels need it: enough for a capture to be told
// apart window by window.
struct SimWindowAppearance {
  // The body's opaque colour, 0xRRGGBB; absent: one picked from the window's id, so that
  // neighbouring windows differ.
  std::optional<std::uint32_t> fill{};
  // Lines of text drawn in the body, top down.
  std::vector<std::string> lines{};
  // Drawn over the body, after the lines, in order.
  std::vector<SimWindowMark> marks{};
  // A titled window's bar across its top, taller where a toolbar shares it; absent: the
  // standard title bar.
  std::optional<double> chromeHeight{};
  // When set, the window shows this picture alone, stretched over its bounds: how our own
  // windows (drawn by the application) reach the screen. Kept in tiles, so that a window as
  // large as the display that shows little holds little.
  SimTiledPicture content{};
  // Glass in the picture, back to front; drawn only under a picture.
  std::vector<SimBackdrop> backdrops{};
  // Only the marks are drawn and what lies behind shows through, as over the Finder's desktop
  // window.
  bool transparent = false;
};

struct SimWindow {
  WindowId id = 0;
  ProcessId ownerPid = 0;
  // Set for owners that are not running applications ("Window Server", "screencaptureui");
  // otherwise the owner's localized name is reported.
  std::optional<std::string> ownerName;
  int layer = window_layer::normal;
  Rect bounds;  // global display space
  std::optional<std::string> title;
  bool isOnScreen = true;
  WindowSharingType sharingType = WindowSharingType::readWrite;
  double alpha = 1;
  // Clicks go through the window to whatever lies behind it.
  bool ignoresMouseEvents = false;
  // The pointer shown while it is over the window, as a window's cursor rectangle sets it
  // whichever application is in front; absent: the arrow, or what an application set.
  std::optional<SimPointerImage> pointer{};
  // Parts of the window (points from its top-left corner) over which the pointer shows
  // another image, in place of `pointer`; the last one holding the pointer wins.
  std::vector<std::pair<Rect, SimPointerImage>> cursorRects{};
  // For a window that is not opaque: whether it draws anything at a point (points from its
  // top-left corner). Where it draws nothing, the pointer passes through to what lies behind.
  // Absent: the whole window takes the pointer.
  std::function<bool(Point)> drawsAt{};
  SimWindowAppearance appearance;
};

class SimWindowServer final : public WindowList {
 public:
  SimWindowServer(const SimRunningApplications& applications,
                  const PermissionAuthority& permissions)
      : applications_(applications), permissions_(permissions) {}

  // Titles of other processes' windows are withheld without screen capture access, as the
  // platform does.
  std::optional<std::vector<WindowDescription>> windows(WindowListOptions options) const override;
  std::optional<WindowDescription> window(WindowId id) const override;

  // Opens a window in front of the others of its layer; its id is chosen here (the one in
  // `window` is ignored).
  WindowId open(SimWindow window);
  void close(WindowId id);
  void closeWindowsOf(ProcessId pid);
  void orderFront(WindowId id);
  void orderBack(WindowId id);
  void setBounds(WindowId id, Rect bounds);
  void setTitle(WindowId id, std::optional<std::string> title);
  void setOnScreen(WindowId id, bool onScreen);
  void setLayer(WindowId id, int layer);
  void setSharingType(WindowId id, WindowSharingType sharingType);
  void setIgnoresMouseEvents(WindowId id, bool ignores);
  void setDrawsAt(WindowId id, std::function<bool(Point)> drawsAt);
  void setCursorRects(WindowId id, std::vector<std::pair<Rect, SimPointerImage>> rects);
  void setAppearance(WindowId id, SimWindowAppearance appearance);
  // The picture an application drew for its window (an empty image takes it away again).
  void setContent(WindowId id, const Image& content);
  // A picture drawn only once its pixels are needed: `draw` runs when a composite, capture or
  // snapshot first reads the window's pixels (drawPendingContent), and what it draws then
  // stands as if set by setContent. A later setContent, setAppearance or source replaces it
  // undrawn.
  void setContentSource(WindowId id, std::function<SimTiledPicture()> draw);
  // Where the window's picture is glass over a blur of what lies behind the window.
  void setBackdrops(WindowId id, std::vector<SimBackdrop> backdrops);
  // Draws the pictures windows are waiting on; whatever reads pixels calls this first.
  void drawPendingContent() const;
  // Draws only that window's picture, when it waits on one: a composite that leaves a window
  // out (unshared, omitted, off the display) never pays for drawing it.
  void drawPendingContent(WindowId id) const;

  const SimWindow* find(WindowId id) const;
  // Every window front to back, on screen or not, nothing withheld.
  std::vector<SimWindow> stack() const;
  // The front-most on-screen window at a point that takes the pointer, at any layer.
  std::optional<WindowId> windowTakingPointerAt(Point globalPoint) const;

  // This process's part of the menu bar, as the shell keeps it.
  void setMenuBar(SimMenuBar menuBar) { menuBar_ = std::move(menuBar); }
  const SimMenuBar& menuBar() const { return menuBar_; }
  // The name the menu bar shows first: the frontmost application's.
  std::string activeApplicationName() const;
  // The window the user works in: the front titled window of the frontmost application, the
  // one whose title bar shows its buttons in colour. Absent when that application shows none
  // (this one, whose panels never take it).
  std::optional<WindowId> keyWindow() const;
  // How large the pointer is drawn, 1 being its usual size.
  void setPointerScale(double scale) { pointerScale_ = scale; }
  double pointerScale() const { return pointerScale_; }
  // The pointer image `owner` set; absent puts the arrow back.
  void setPointerImage(ProcessId owner, std::optional<SimPointerImage> image);
  // Whether the owner's connection may set the pointer while it is in the background.
  void setSetsPointerInBackground(bool allowed) { setsPointerInBackground_ = allowed; }
  // The image shown in place of the arrow with the pointer `at` that point: the pointer of the
  // window that takes the pointer there when it sets one, else the one its owner set, while the
  // owner is the frontmost application or allowed to set the pointer from the background.
  std::optional<SimPointerImage> shownPointerImage(std::optional<Point> at = std::nullopt) const;

  // The appearance the user picked in System Settings; the menu bar follows it, and so does
  // every window that does not force its own.
  void setSystemAppearance(Appearance appearance) { systemAppearance_ = appearance; }
  Appearance systemAppearance() const { return systemAppearance_; }

  // While unavailable, the window list cannot be read at all.
  void setListUnavailable(bool unavailable) { listUnavailable_ = unavailable; }

 private:
  struct Entry {
    SimWindow window;
    std::uint64_t order = 0;  // larger lies in front within the layer
    std::function<SimTiledPicture()> pendingContent;
  };
  Entry* entry(WindowId id);
  static void drawPending(const Entry& e);
  std::vector<const Entry*> sorted() const;
  WindowDescription describe(const SimWindow& window) const;

  const SimRunningApplications& applications_;
  const PermissionAuthority& permissions_;
  std::vector<Entry> entries_;
  WindowId nextId_ = 100;
  std::uint64_t nextOrder_ = 1;
  bool listUnavailable_ = false;
  SimMenuBar menuBar_;
  double pointerScale_ = 1;
  ProcessId pointerImageOwner_ = 0;
  std::optional<SimPointerImage> pointerImage_;
  bool setsPointerInBackground_ = false;
  Appearance systemAppearance_ = Appearance::light;
};

}  // namespace moxel::sim
