// A simulated canvas application: a board on which command-V places what the pasteboard holds,
// an image first, else text as a text item, else a file. The board is a layout area, as the
// platform's drawing and slide applications report theirs, and every placed image is an image
// element on it, so a count of images shows a paste. A double-click on the board can open a
// text box there, as whiteboards do; Escape or a click elsewhere closes it again.
#pragma once

#include <optional>
#include <string>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

struct SimCanvasConfig {
  std::string bundleIdentifier = "com.apple.freeform";
  std::string name = "Freeform";
  Rect window{80, 460, 560, 400};
  std::string windowTitle = "Board";
  SimPasteReading reads{};
  bool doubleClickOpensTextBox = false;
  bool frontmost = false;
};

class SimCanvas final : public SimApp {
 public:
  SimCanvas(SimAppServices services, SimCanvasConfig config);

  SimNodeId board() const { return board_; }
  Rect boardFrame() const { return frame_; }
  // Image elements placed on the board.
  int images() const;
  // Everything placed on the board, in order: its role and what it shows (a text, a file name).
  struct Item {
    std::string role;
    std::string content;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::vector<Item> items() const;
  // What each paste placed, in order: the item's role, what it shows, and the middle of its
  // frame in the global display space.
  struct Placement {
    std::string role;
    std::string content;
    Point at;
  };
  const std::vector<Placement>& placements() const { return placements_; }
  // The text box being edited, if one is open; it holds the focus meanwhile.
  std::optional<SimNodeId> textBox() const { return textBox_; }
  void openTextBox(Point at);
  void closeTextBox();

 private:
  void keyDown(const InputEvent& event) override;
  void mouseDown(const InputEvent& event, WindowId window) override;
  void paste();
  // Placed where the board was last clicked, else around its middle.
  SimNodeId place(std::string role, Size size, std::string content, Image picture = {});
  void redraw();

  struct Drawn {
    std::string role;
    Rect frame;  // global
    std::string content;
    Image picture;
  };

  SimCanvasConfig config_;
  Rect frame_;
  SimNodeId board_ = 0;
  std::optional<SimNodeId> textBox_;
  int placed_ = 0;
  // Where a click on the board landed since the last paste: a paste goes there.
  std::optional<Point> dropPoint_;
  std::vector<Placement> placements_;
  std::vector<Drawn> drawn_;
};

}  // namespace moxel::sim
