// The cursor-event loop. Everything here runs on the main queue except the classification of a
// resting point, which waits on other applications and so runs on the hover queue, reading
// nothing of the loop: its point and generation travel with it.
#include "app/delivery/cursor_event_loop.h"

#include <set>
#include <string>
#include <utility>

#include "app/delivery/pasteboard_snapshot.h"

namespace moxel {

CursorMonitor::Options CursorEventLoop::monitorOptions() {
  CursorMonitor::Options options;
  options.moveThrottle = 0;
  options.holdThresholdMs = 400;
  options.holdMoveTolerance = 5;
  options.ignoreOwnWindows = true;
  options.enrichInteractions = true;
  options.enrichedActions = std::set<CursorAction>{CursorAction::doubleClick};
  return options;
}

std::shared_ptr<CursorEventLoop> CursorEventLoop::make(const Platform& platform,
                                                       CursorEventHost& app, DropRouter& router,
                                                       WebAccessibility& web,
                                                       PasteJobs& pasteJobs) {
  return std::make_shared<CursorEventLoop>(Passkey{}, platform, app, router, web, pasteJobs);
}

CursorEventLoop::CursorEventLoop(Passkey, const Platform& platform, CursorEventHost& app,
                                 DropRouter& router, WebAccessibility& web, PasteJobs& pasteJobs)
    : platform_(platform),
      app_(app),
      router_(router),
      web_(web),
      pasteJobs_(pasteJobs),
      hoverQueue_(platform.scheduler.makeSerialQueue(kHoverQueueLabel)) {}

bool CursorEventLoop::holding() const {
  // Asked on every move: the pile answers without copying a card.
  return app_.state().pile().isHolding();
}

void CursorEventLoop::handleCursorEvent(const CursorEvent& event,
                                        const std::optional<CursorContext>& context) {
  switch (event.action) {
    case CursorAction::move:
      handleMove(event);
      break;
    case CursorAction::click:
      handleClick();
      break;
    case CursorAction::doubleClick:
      handleDoubleClick(event, context);
      break;
    default:
      break;
  }
}

void CursorEventLoop::handleMove(const CursorEvent& event) {
  if (!holding()) return;
  if (app_.state().hiddenForCapture()) return;
  const double now = platform_.clock.monotonicSeconds();
  switch (app_.shake().move(event.x, event.y, now, /*holding=*/true)) {
    case ShakeGesture::Result::discardTop:
      app_.log().write("shake → discard");
      app_.state().dissolve();
      return;
    case ShakeGesture::Result::discardAll:
      app_.log().write("long shake → discard all");
      app_.state().discardAll();
      return;
    case ShakeGesture::Result::none:
      scheduleHoverHint({event.x, event.y});
      return;
  }
}

void CursorEventLoop::handleClick() {
  if (!holding()) return;
  // After the click has been handled, so the click itself is not held up by the copy.
  platform_.scheduler.mainQueue().async(
      whileAlive([](CursorEventLoop& self) { self.rememberClipboard(); }));
}

void CursorEventLoop::rememberClipboard() {
  // Between a paste's command-V and the return of the user's clipboard, the pasteboard holds the
  // paste's own content: the clipboard kept before it is still the user's.
  if (pasteJobs_.stillRestoring()) return;
  Pasteboard& pasteboard = platform_.pasteboard;
  const PasteboardChangeCount count = pasteboard.changeCount();
  const auto& remembered = pasteJobs_.remembered;
  PasteboardSnapshot snapshot = remembered && remembered->count == count
                                    ? remembered->snapshot
                                    : PasteboardSnapshot(pasteboard);
  pasteJobs_.remembered =
      PasteTarget::Remembered{std::move(snapshot), count, platform_.clock.monotonicSeconds()};
}

void CursorEventLoop::handleDoubleClick(const CursorEvent& event,
                                        const std::optional<CursorContext>& context) {
  if (!holding()) return;
  // A capability's own window takes the double-click in its zone.
  if (app_.dropZone(platform_.panels.pointerLocation())) return;
  const std::string editable =
      event.uiElementIsEditableText ? (*event.uiElementIsEditableText ? "true" : "false") : "-";
  app_.log().write("double-click on " + event.bundleId.value_or("?") +
                   " role=" + event.uiElementRole.value_or("-") + " editable=" + editable);
  router_.handleDoubleClick(event, context);
}

void CursorEventLoop::scheduleHoverHint(Point point) {
  // Every move starts the rest over. The timer already pending is left to find, when it fires,
  // that the rest is not over yet, which spares each move a timer of its own.
  restPoint_ = point;
  restDeadline_ = platform_.clock.monotonicSeconds() + kRestSeconds;
  if (!restTimer_.isActive()) armRestTimer(kRestSeconds);
}

void CursorEventLoop::armRestTimer(double seconds) {
  restTimer_ = platform_.scheduler.scheduleTimer(
      platform_.scheduler.mainQueue(), seconds, /*repeats=*/false,
      whileAlive([](CursorEventLoop& self) { self.restTimerFired(); }));
}

void CursorEventLoop::restTimerFired() {
  const double remaining = restDeadline_ - platform_.clock.monotonicSeconds();
  if (remaining > 0) {
    armRestTimer(remaining);
    return;
  }
  restTimer_.cancel();
  if (!holding() || app_.state().hiddenForCapture() || router_.isBusy()) return;
  if (const auto zone = app_.dropZone(platform_.panels.pointerLocation())) {
    app_.state().setHoverHint(zone->hint);
    return;
  }
  resolveHover(restPoint_);
}

void CursorEventLoop::resolveHover(Point point) {
  // One classification at a time; points that arrive meanwhile wait, the newest replacing older
  // ones, so the hover queue never holds more than one.
  if (hoverInFlight_) {
    pendingHoverPoint_ = point;
    return;
  }
  hoverInFlight_ = true;
  const std::uint64_t generation = ++hoverGeneration_;
  // The classification reads nothing of the loop: the point and the generation travel with it.
  hoverQueue_->async(
      [weak = weak_from_this(), point, generation, &accessibility = platform_.accessibility,
       &applications = platform_.runningApplications, &main = platform_.scheduler.mainQueue()] {
        DropSpotInfo spot = DropSpotInfo::resolve(accessibility, applications, point,
                                                  /*searchNearby=*/true);
        main.async([weak, spot = std::move(spot), generation] {
          if (auto self = weak.lock()) self->applyHover(spot, generation);
        });
      });
}

void CursorEventLoop::applyHover(const DropSpotInfo& spot, std::uint64_t generation) {
  hoverInFlight_ = false;
  if (pendingHoverPoint_) {
    // The pointer has moved on: this answer is for a place it has left.
    const Point next = *pendingHoverPoint_;
    pendingHoverPoint_.reset();
    resolveHover(next);
    return;
  }
  if (generation != hoverGeneration_) return;
  if (!holding() || router_.isBusy()) return;
  if (spot.pid) {
    if (*spot.pid == platform_.runningApplications.currentProcessId()) {
      // The application never offers itself as a target.
      app_.state().setHoverHint(std::nullopt);
      return;
    }
    // So that a later rest sees inside the page.
    if (const auto application = platform_.runningApplications.application(*spot.pid);
        application && WebAccessibility::isChromiumLike(*application)) {
      web_.enableWebAccessibilityIfNeeded(*spot.pid);
    }
  }
  std::optional<std::string> hint;
  if (spot.finderDropSpot) {
    hint = "double-click to save here";
  } else if (spot.editable || spot.canvas) {
    hint = "double-click to paste";
  }
  app_.state().setHoverHint(std::move(hint));
}

}  // namespace moxel
