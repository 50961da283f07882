// The hold is a small state machine driven by three event sources: modifier changes arm it, a
// one-shot timer starts the tracking, and a 60 Hz tick moves the pill and, every eighth tick or
// so, asks whether the spot under the pointer is empty. A swallowed click takes its drags and
// its mouse-up with it; a click that passes and a tap the system switched off both clear that,
// so a mouse-up lost on the way never swallows the next click.
#include "capabilities/notes/note_summoner.h"

#include <cstdint>
#include <string>

namespace moxel {

namespace {

std::string yesNo(bool value) {
  return value ? "true" : "false";
}

std::string whole(double value) {
  return std::to_string(static_cast<std::int64_t>(value));
}

}  // namespace

NoteSummoner::NoteSummoner(const Platform& platform, NoteContext& context,
                           const NotesSettings& settings, NoteLog& log)
    : platform_(platform),
      context_(context),
      settings_(settings),
      log_(log),
      panel_(platform.panels, platform.scheduler, platform.clock, platform.environment),
      self_(std::make_shared<NoteSummoner*>(this)) {}

NoteSummoner::~NoteSummoner() {
  *self_ = nullptr;
  stop();
}

std::function<void()> NoteSummoner::whileAlive(std::function<void(NoteSummoner&)> work) {
  return [self = self_, work = std::move(work)] {
    if (*self) work(**self);
  };
}

bool NoteSummoner::trusted() const {
  return platform_.permissions.isAccessibilityTrusted();
}

void NoteSummoner::start() {
  if (!monitor_) {
    const EventTapOptions options{
        .kind = TapKind::listenOnly, .placement = TapPlacement::tail, .mask = kMonitorMask};
    monitor_ = platform_.eventTaps.createTap(
        options, platform_.scheduler.mainQueue(), [self = self_](const InputEvent& event) {
          return *self ? (*self)->handleMonitor(event) : TapVerdict::pass;
        });
    if (monitor_) monitor_->setEnabled(true);
  }
  installClickTap();
}

void NoteSummoner::stop() {
  endHold();
  monitor_.reset();
  if (tap_) {
    tap_->setEnabled(false);
    tap_.reset();
  }
}

void NoteSummoner::installClickTap() {
  const EventTapOptions options{
      .kind = TapKind::active, .placement = TapPlacement::head, .mask = kClickMask};
  tap_ = platform_.eventTaps.createTap(
      options, platform_.scheduler.mainQueue(), [self = self_](const InputEvent& event) {
        // Without its summoner the tap lets everything by.
        return *self ? (*self)->handleTap(event) : TapVerdict::pass;
      });
  if (tap_) tap_->setEnabled(true);
  log_.write(std::string(tap_ ? "click tap ready" : "click tap unavailable") +
             " (accessibility=" + yesNo(trusted()) + ")");
}

TapVerdict NoteSummoner::handleMonitor(const InputEvent& event) {
  switch (event.type) {
    case EventType::flagsChanged:
      flagsChanged(event.flags);
      break;
    case EventType::keyDown:
      keyDown();
      break;
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
      // The window system's monitors are never switched off; neither is their stand-in.
      if (monitor_) monitor_->setEnabled(true);
      break;
    default:
      break;
  }
  return TapVerdict::pass;
}

void NoteSummoner::flagsChanged(ModifierFlags flags) {
  if ((flags & kModifierMask) == modifier::option) {
    if (optionDown_) return;
    log_.write("⌥ down");
    optionDown_ = true;
    spent_ = platform_.inputState.pressedMouseButtons() != 0;
    armTimer_ = platform_.scheduler.scheduleTimer(
        platform_.scheduler.mainQueue(), kHoldDelaySeconds, false,
        whileAlive([](NoteSummoner& self) { self.beginTracking(); }));
    return;
  }
  if (optionDown_) {
    optionDown_ = false;
    endHold();
  }
}

void NoteSummoner::keyDown() {
  if (!optionDown_) return;
  // An ⌥-shortcut: this hold is for the shortcut, not for a note.
  spent_ = true;
  panel_.hide(true);
}

void NoteSummoner::beginTracking() {
  const std::uint32_t buttons = platform_.inputState.pressedMouseButtons();
  const bool enabled = settings_.summonEnabled();
  const bool blocked = isBlocked();
  const bool isTrusted = trusted();
  log_.write("hold: down=" + yesNo(optionDown_) + " spent=" + yesNo(spent_) + " enabled=" +
             yesNo(enabled) + " blocked=" + yesNo(blocked) + " buttons=" + std::to_string(buttons) +
             " trusted=" + yesNo(isTrusted) + " tap=" + yesNo(tap_ != nullptr));
  if (!optionDown_ || spent_ || !enabled || blocked || buttons != 0 || !isTrusted) return;
  if (!tap_) installClickTap();
  if (!tap_) return;
  lastCheck_ = 0;
  trackTimer_ =
      platform_.scheduler.scheduleTimer(platform_.scheduler.mainQueue(), kTrackSeconds, true,
                                        whileAlive([](NoteSummoner& self) { self.track(); }));
  track();
}

void NoteSummoner::track() {
  if (spent_ || !settings_.summonEnabled() || isBlocked()) {
    panel_.hide(true);
    return;
  }
  const Point m = platform_.panels.pointerLocation();
  const double now = platform_.clock.monotonicSeconds();
  if (now - lastCheck_ > kCheckIntervalSeconds) {
    lastCheck_ = now;
    const bool previous = spotIsEmpty_;
    const auto primary = platform_.displays.primaryDisplay();
    const Point g = flippedPoint(m, primary ? primary->bounds.height : 0);
    spotIsEmpty_ = isOverOwnWindow(m) ? false : context_.isEmptySpot(g, previous);
    if (!(previous && spotIsEmpty_))
      log_.write("spot empty=" + yesNo(spotIsEmpty_) + " " + context_.describe(g));
  }
  if (spotIsEmpty_) {
    if (!panel_.model().visible)
      log_.write("pill shown at " + whole(m.x) + "," + whole(m.y) +
                 " tap=" + yesNo(tap_ && tap_->isEnabled()));
    panel_.show(m);
  } else {
    panel_.hide(true);
  }
}

void NoteSummoner::endHold() {
  armTimer_.cancel();
  trackTimer_.cancel();
  spotIsEmpty_ = false;
  panel_.hide(true);
}

TapVerdict NoteSummoner::handleTap(const InputEvent& event) {
  switch (event.type) {
    case EventType::leftMouseDown: {
      if (!panel_.model().visible) {
        // A click that reaches the application ends whatever an earlier one left behind.
        swallowingClick_ = false;
        return TapVerdict::pass;
      }
      log_.write("click on pill → new note");
      swallowingClick_ = true;
      spent_ = true;
      const Point p = platform_.panels.pointerLocation();
      const Point g = event.location;
      panel_.hide(false);
      platform_.scheduler.mainQueue().async(whileAlive([p, g](NoteSummoner& self) {
        if (self.onSummon) self.onSummon(p, self.context_.origin(g));
      }));
      return TapVerdict::swallow;
    }
    case EventType::leftMouseDragged:
      return swallowingClick_ ? TapVerdict::swallow : TapVerdict::pass;
    case EventType::leftMouseUp:
      if (!swallowingClick_) return TapVerdict::pass;
      swallowingClick_ = false;
      return TapVerdict::swallow;
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
      log_.write("click tap disabled by system (" +
                 std::to_string(static_cast<std::uint32_t>(event.type)) + "); re-enabling");
      // The mouse-up may have gone by while the tap was off.
      swallowingClick_ = false;
      if (tap_) tap_->setEnabled(true);
      return TapVerdict::pass;
    default:
      return TapVerdict::pass;
  }
}

}  // namespace moxel
