// The ⌥ gesture that summons a note: ⌥ held alone while the pointer rests on empty space shows
// the summon pill under the pointer after a short hold, and a click while the pill shows is
// taken away from the application underneath and reported with the click point and the place
// it was made. Everything runs on the main queue; the click tap's callback only flips flags and
// the pill, and the lookup of where the note comes from waits for a later turn.
#pragma once

#include <functional>
#include <memory>

#include "capabilities/notes/note_context.h"
#include "capabilities/notes/note_log.h"
#include "capabilities/notes/notes_settings.h"
#include "capabilities/notes/summon_panel.h"
#include "platform/platform.h"

namespace moxel {

class NoteSummoner {
 public:
  static constexpr ModifierFlags kModifierMask = 0x1E0000;
  static constexpr double kHoldDelaySeconds = 0.3;
  static constexpr double kTrackSeconds = 1.0 / 60;
  // The empty-spot test asks other applications, so it runs only this often (strictly more
  // must have passed).
  static constexpr double kCheckIntervalSeconds = 0.12;
  static constexpr EventMask kClickMask = eventMaskBit(EventType::leftMouseDown) |
                                          eventMaskBit(EventType::leftMouseUp) |
                                          eventMaskBit(EventType::leftMouseDragged);
  static constexpr EventMask kMonitorMask =
      eventMaskBit(EventType::flagsChanged) | eventMaskBit(EventType::keyDown);

  // `context`, `settings` and `log` must outlive the summoner.
  NoteSummoner(const Platform& platform, NoteContext& context, const NotesSettings& settings,
               NoteLog& log);
  ~NoteSummoner();
  NoteSummoner(const NoteSummoner&) = delete;
  NoteSummoner& operator=(const NoteSummoner&) = delete;

  // True while the screen is busy (a capture interface or an exclusive owner): no pill then.
  std::function<bool()> isBlocked = [] { return false; };
  // True over a visible note card, in the window system's space; such a spot is not empty.
  std::function<bool(Point)> isOverOwnWindow = [](Point) { return false; };
  // Once per summoning click: the pointer in the window system's space and where it was made.
  std::function<void(Point, const NoteOrigin&)> onSummon;

  void start();
  void stop();

  const SummonPanel& panel() const { return panel_; }
  bool isHolding() const { return optionDown_; }

 private:
  void flagsChanged(ModifierFlags flags);
  void keyDown();
  void beginTracking();
  void track();
  void endHold();
  void installClickTap();
  TapVerdict handleTap(const InputEvent& event);
  TapVerdict handleMonitor(const InputEvent& event);
  bool trusted() const;
  // Runs `work` on the main queue later, unless the summoner is gone by then.
  std::function<void()> whileAlive(std::function<void(NoteSummoner&)> work);

  Platform platform_;
  NoteContext& context_;
  const NotesSettings& settings_;
  NoteLog& log_;
  SummonPanel panel_;
  // Stands for the window system's monitors of modifier changes and key presses: it only
  // listens, so it never holds up anyone's typing.
  std::unique_ptr<EventTap> monitor_;
  TimerHandle armTimer_;
  TimerHandle trackTimer_;
  bool optionDown_ = false;
  // This hold may no longer summon: a mouse button was down when it began, a key was pressed,
  // or it already summoned.
  bool spent_ = false;
  bool spotIsEmpty_ = false;
  double lastCheck_ = 0;
  std::unique_ptr<EventTap> tap_;
  // The summoning mouse-down was swallowed; its drags and mouse-up go with it.
  bool swallowingClick_ = false;
  std::shared_ptr<NoteSummoner*> self_;
};

}  // namespace moxel
