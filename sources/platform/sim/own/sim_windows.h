// Our own windows that take input, on the simulated desktop. Each window shows through a panel
// of its own (so it is drawn, listed and captured like every panel) and hears the user through
// the desktop's event path: after the taps, the window server hands a press to the window under
// the pointer, the rest of that gesture to the same window, and keys to the process whose
// window is key. The text a key types and the input method's composition travel on the key
// events themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/own/sim_panels.h"
#include "platform/window.h"

namespace moxel::sim {

class SimWindows final : public Windows {
 public:
  // Everything must outlive the service; windows that outlive it turn inert.
  SimWindows(Scheduler& scheduler, SimDesktop& desktop, SimPanels& panels);
  ~SimWindows() override;
  SimWindows(const SimWindows&) = delete;
  SimWindows& operator=(const SimWindows&) = delete;

  std::unique_ptr<Window> makeWindow(WindowConfig config, WindowDelegate& delegate) override;
  Appearance systemAppearance() const override;

  // Test controls.

  // The user clicks the window's close button: the delegate is asked, on the main queue.
  void clickCloseButton(WindowId window);
  // The window that holds the keyboard, if any of ours does.
  std::optional<WindowId> keyWindow() const;
  // The text of the tooltip on the screen; absent while none shows.
  std::optional<std::string> shownToolTip() const;

  // How long the pointer rests over a tooltip's place before the tooltip shows.
  static constexpr double kToolTipDelaySeconds = 1.0;

  struct Record;

 private:
  class OwnWindow;

  void receive(const InputEvent& event);
  void receiveMove(const InputEvent& event);
  // Posts `call` to the window's delegate on the main queue, with the event's location in the
  // window's points as the window is then.
  void tellAt(const std::shared_ptr<Record>& record, Point global,
              std::function<void(WindowDelegate&, Point)> call);
  void receiveKey(const InputEvent& event);
  std::shared_ptr<Record> find(WindowId id) const;
  // Whether another process owns the window: not one of ours, nor a panel of this process.
  bool ownedElsewhere(WindowId id) const;
  void setKey(const std::shared_ptr<Record>& record, bool tellNow = false);
  void resignKey(std::shared_ptr<Record> record, bool tellNow = false);
  void tellFocus(const std::shared_ptr<Record>& record, bool tellNow, void (*tell)(Record&));
  void closeRecord(const std::shared_ptr<Record>& record);
  // The pointer is at `global` over `target` (or over none of ours): the tooltip under it
  // starts waiting to show, and one it left goes.
  void followToolTip(const std::shared_ptr<Record>& target, Point global);
  void showToolTip();
  void hideToolTip();

  Scheduler& scheduler_;
  SimDesktop& desktop_;
  SimPanels& panels_;
  std::uint64_t receiverId_ = 0;
  std::vector<std::shared_ptr<Record>> records_;
  std::shared_ptr<Record> keyWindow_;
  // The window that took the press of the gesture under way.
  std::shared_ptr<Record> pressed_;
  // The window the pointer was last over with no button held.
  std::shared_ptr<Record> hovered_;
  // The tooltip the pointer rests over: whose it is, and its window once it shows.
  struct ToolTipState {
    std::weak_ptr<Record> owner;
    ToolTip tip;
    std::optional<WindowId> shownAs;
  };
  std::optional<ToolTipState> toolTip_;
  TimerHandle toolTipTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
