// Drawing the simulated screens with cairo: the desktop picture, each window with its title bar
// and what its application drew, the menu bar with this process's status items and the open
// status menu, and the pointer. Drawing happens in the global display space in points, scaled
// to the display's pixels, so a window spanning two displays shows its two halves on them, and a
// test says where a pixel comes from in the same points it placed the windows with.
//
// Any part of a screen can be drawn again on its own and comes out exactly as it does in a whole
// drawing: that is what lets a composite keep its pixels and redraw only what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/image.h"
#include "platform/displays.h"
#include "platform/sim/desktop/sim_menu_bar.h"
#include "platform/sim/desktop/sim_window_server.h"

// Cairo's context, as cairo.h names it, so that only the drawing code needs cairo's headers.
typedef struct _cairo cairo_t;

namespace moxel::sim {

// What the user sees over the windows and a capture does not show.
struct SimScreenDecor {
  // The menu bar's first, bold name.
  std::string activeApplication{};
  SimMenuBar menuBar{};
  // The pointer's tip, in the global display space.
  std::optional<Point> pointer{};
  double pointerScale = 1;
  // An application's pointer image in place of the arrow.
  std::optional<SimPointerImage> pointerImage{};
  // The menu bar is drawn dark, its template pictures in white.
  bool dark = false;
  friend bool operator==(const SimScreenDecor&, const SimScreenDecor&) = default;
};

// Everything one image of a display shows.
struct SimScene {
  DisplayInfo display{};
  // Back to front.
  std::vector<SimWindow> windows{};
  // Absent for the images captures read.
  std::optional<SimScreenDecor> decor{};
  // The window whose title bar shows its buttons in colour.
  std::optional<WindowId> keyWindow{};
};

class SimScreenPainter {
 public:
  // Draws the part `area` of the scene into `pixels` (the display's whole image, `width` x
  // `height` words, rows packed), replacing what was there. False when cairo failed.
  static bool paint(std::uint32_t* pixels, int width, int height, const SimScene& scene,
                    PixelRect area);

  // Where two scenes of one display may differ, in global points: the places of windows that
  // came, went, moved, changed or changed places in the stack, and of the menu bar, the open
  // menu and the pointer when they changed. Empty when both show the same.
  static std::vector<Rect> damage(const SimScene& before, const SimScene& after);

  // The pixels of a display's image (`width` x `height`) that `points` (global) reaches, with
  // the edges antialiasing may touch; empty when none.
  static PixelRect pixelsOf(const Rect& points, const DisplayInfo& display, int width, int height);

  // The window alone, in the context's points (the global display space); the key window's
  // buttons are drawn in colour, every other window's grey.
  static void paintWindow(cairo_t* cr, const SimWindow& window, bool key);
  // The pointer at `tip`, `scale` times its usual size, in the context's points: the arrow, or
  // the application's image with its hot spot on `tip`.
  static void paintPointer(cairo_t* cr, Point tip, double scale,
                           const std::optional<SimPointerImage>& image = std::nullopt);

  // Whether two windows draw the same pixels. Pictures count as the same when they are the same
  // object: an application that draws anew hands over a new picture.
  static bool sameDrawing(const SimWindow& a, const SimWindow& b);

  // The body colour a window without its own gets (0xRRGGBB).
  static std::uint32_t defaultFill(WindowId window);

  // `text` broken between words into lines that each fit `width` points in the windows' text
  // font, the spaces at a break left out; a word wider than a line is broken where the line
  // ends. At most `maxLines` lines (0: as many as it takes), the last ending in an ellipsis
  // when text is left over.
  static std::vector<std::string> wrappedText(const std::string& text, double width,
                                              int maxLines = 0);

  // The height of a titled window's bar when the application does not say otherwise.
  static constexpr double kTitleBarHeight = 28;
};

}  // namespace moxel::sim
