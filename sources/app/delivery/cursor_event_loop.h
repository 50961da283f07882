// The host's answer to the pointer while the companion carries cards. Moves feed the shake
// gesture and, once the pointer rests, ask what lies under it to show what a double-click would
// do there; a click keeps a copy of the user's clipboard, which a paste that may follow is about
// to overwrite; a double-click goes to a capability's drop zone or to the drop router. With no
// card held every event is passed over.
//
// Moves arrive unthrottled, hundreds a second, so their path only feeds the shake gesture and
// pushes the rest deadline on: the one rest timer is armed when none is pending and, when it
// fires before the deadline, re-arms itself for the rest. The expensive part, asking other
// applications what lies under the pointer, waits for a rest of 0.22 s and runs on the hover
// queue, one classification at a time, always for the newest point.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/delivery/cursor_event_host.h"
#include "app/delivery/drop_router.h"
#include "app/delivery/drop_spot_info.h"
#include "app/delivery/paste_job.h"
#include "core/geometry.h"
#include "cursor-monitor/cursor_context.h"
#include "cursor-monitor/cursor_event.h"
#include "cursor-monitor/cursor_monitor.h"
#include "kit/web_accessibility.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"

namespace moxel {

class CursorEventLoop final : public std::enable_shared_from_this<CursorEventLoop> {
  // Work posted to the queues holds the loop weakly, so it is always a shared object.
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr double kRestSeconds = 0.22;
  static constexpr const char* kHoverQueueLabel = "moxel.hover.ax";

  // How the cursor monitor feeding the loop is set up: every move unthrottled, since the shake
  // gesture needs every sample, and the window and element under the pointer looked up only for
  // double-clicks, the one action that delivers.
  static CursorMonitor::Options monitorOptions();

  static std::shared_ptr<CursorEventLoop> make(const Platform& platform, CursorEventHost& app,
                                               DropRouter& router, WebAccessibility& web,
                                               PasteJobs& pasteJobs);

  CursorEventLoop(Passkey, const Platform& platform, CursorEventHost& app, DropRouter& router,
                  WebAccessibility& web, PasteJobs& pasteJobs);
  CursorEventLoop(const CursorEventLoop&) = delete;
  CursorEventLoop& operator=(const CursorEventLoop&) = delete;

  // The cursor monitor's listener, main queue.
  void handleCursorEvent(const CursorEvent& event, const std::optional<CursorContext>& context);

  // For a look from outside: how many classifications were started, and whether one runs.
  std::uint64_t hoverGeneration() const { return hoverGeneration_; }
  bool hoverInFlight() const { return hoverInFlight_; }

 private:
  template <class Work>
  auto whileAlive(Work work) {
    return [weak = weak_from_this(), work = std::move(work)](auto&&... args) mutable {
      if (auto self = weak.lock()) work(*self, std::forward<decltype(args)>(args)...);
    };
  }

  void handleMove(const CursorEvent& event);
  void handleClick();
  void handleDoubleClick(const CursorEvent& event, const std::optional<CursorContext>& context);
  // Keeps the user's clipboard for the router, after the click has been handled.
  void rememberClipboard();
  void scheduleHoverHint(Point point);
  void armRestTimer(double seconds);
  void restTimerFired();
  void resolveHover(Point point);
  void applyHover(const DropSpotInfo& spot, std::uint64_t generation);
  bool holding() const;

  Platform platform_;
  CursorEventHost& app_;
  DropRouter& router_;
  WebAccessibility& web_;
  PasteJobs& pasteJobs_;
  TimerHandle restTimer_;
  // When the pointer will have rested long enough, and where it rests; a move pushes both on.
  double restDeadline_ = 0;
  Point restPoint_;
  std::uint64_t hoverGeneration_ = 0;
  std::shared_ptr<Queue> hoverQueue_;
  bool hoverInFlight_ = false;
  std::optional<Point> pendingHoverPoint_;
};

}  // namespace moxel
