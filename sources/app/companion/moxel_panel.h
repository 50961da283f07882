// The companion's window: a small borderless panel floating at the status-bar level that never
// takes the keyboard, the mouse or the focus, and shows the companion view of the shared state.
// It is left out of screen captures and recordings, unless MOXEL_CAPTURABLE is "1", when a
// capture may read it (for demonstrations).
//
// The state publishes no change events of its own here, so the panel compares, at each refresh
// of the display, what the view reads of it: it draws again only when that changed or while an
// animation is under way, and a resting companion costs no drawing.
//
// What is costly in a frame is a card's blurred shadow and its picture shrunk to the card's
// size. When the cards drawn change (a card is made, or one leaves and the others move up),
// the panel has them drawn once on a worker queue, as the stack will rest, and keeps showing
// what it showed until the worker hands them back on the main queue; so no frame makes them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/moxel_state.h"
#include "app/companion/moxel_view.h"
#include "core/uuid.h"
#include "platform/panel.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"

namespace moxel {

class MoxelPanel {
 public:
  static constexpr Size kSize = MoxelView::kSize;
  // The display's refresh, at which the panel looks for something new to draw.
  static constexpr double kRefreshIntervalSeconds = 1.0 / 120;
  // The worker that draws the cards' layers ahead of the frames that show them.
  static constexpr std::string_view kLayersQueueLabel = "moxel.companion.layers";
  static constexpr std::string_view kCapturableVariable = "MOXEL_CAPTURABLE";

  // Made when launching finishes, off the screen at (0, 0) in the window system's space; the
  // follower's first tick places and shows it. Refreshing starts at once, on the main queue.
  // `platform` and `state` must outlive the panel.
  MoxelPanel(const Platform& platform, const MoxelState& state);
  MoxelPanel(const MoxelPanel&) = delete;
  MoxelPanel& operator=(const MoxelPanel&) = delete;

  Panel& panel() { return *panel_; }
  const Panel& panel() const { return *panel_; }

  // Draws the view again when what it shows changed or it is still moving; the refresh timer
  // calls it, and so may anything that wants the change on the screen at once.
  // Answers false when nothing needed drawing, and while the worker is drawing the layers of
  // new cards, when the panel goes on showing what it showed.
  bool refresh();
  // Whether the worker is drawing layers the next frame waits for.
  bool isPreparing() const { return preparing_; }

 private:
  // Everything the view reads of the state; cards never change under their id.
  struct Look {
    std::vector<std::pair<Uuid, std::optional<LeaveStyle>>> cards;
    std::optional<std::string> hint;
    int rejectTick = 0;
    bool hiddenForCapture = false;
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look look() const;
  // The cards drawn, lowest first, and whether they lean: what the cards' layers depend on.
  struct Stack {
    std::vector<Uuid> shown;
    bool leaning = false;
    friend bool operator==(const Stack&, const Stack&) = default;
  };
  Stack stack() const;
  // Has the worker draw the stack as it will rest; refresh() goes on when it is back.
  void prepare(Stack stack);

  const Clock& clock_;
  Panels& panels_;
  Queue& mainQueue_;
  const MoxelState& state_;
  std::unique_ptr<Panel> panel_;
  MoxelView view_;
  MoxelViewMemory memory_;
  std::optional<Look> drawn_;
  bool movingAtLastDraw_ = false;
  // The stack whose layers were last drawn ahead, and whether the worker is at it.
  Stack prepared_;
  bool preparing_ = false;
  std::shared_ptr<Queue> layersQueue_;
  // The worker's work and its hand-back do nothing once the panel is gone.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  TimerHandle refreshTimer_;
};

}  // namespace moxel
