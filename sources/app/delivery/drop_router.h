// Where a double-click with held cards puts them. The router decides by the drop policy what the
// place under the pointer is and carries the delivery out: the cards are saved as files into a
// Finder folder or onto the desktop, pasted into a text field or a terminal, or pasted onto a
// drawing surface. A double-click whose spot is unclear (no editable text was reported under
// the pointer) is looked at again once the mouse button is up, when the click has had its
// effect. Cards are pasted one at a time, the top card first, each further card 0.45 s after the
// previous one was taken; while a delivery runs, further double-clicks are ignored.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/moxel_state.h"
#include "app/delivery/drop_spot_info.h"
#include "app/delivery/finder_target.h"
#include "app/delivery/paste_job.h"
#include "app/delivery/paste_target.h"
#include "core/drop_policy.h"
#include "core/geometry.h"
#include "core/uuid.h"
#include "cursor-monitor/cursor_context.h"
#include "cursor-monitor/cursor_event.h"
#include "kit/web_accessibility.h"
#include "platform/platform.h"

namespace moxel {

class DropRouter final : public std::enable_shared_from_this<DropRouter> {
  // Delayed work and job callbacks hold the router weakly, so it is always a shared object.
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr const char* kAxQueueLabel = "moxel.drop-router.ax";
  // The pause between one card taken and the next card's paste.
  static constexpr double kNextCardSeconds = 0.45;
  // The unsaved cards are named once the saved ones have left, about this long each.
  static constexpr double kSavedCardSeconds = 0.4;
  // Waiting for the button to come up after an unclear double-click.
  static constexpr double kMouseUpPollSeconds = 0.02;
  static constexpr double kMouseUpGiveUpSeconds = 1.0;
  // What the target gets to react to the click before it is looked at again; a Chromium-based
  // application builds its accessibility answers more slowly.
  static constexpr double kSettleSeconds = 0.1;
  static constexpr double kChromiumSettleSeconds = 0.2;
  static constexpr int kDownChainLimit = 12;
  static constexpr int kFocusedEditableDepth = 12;

  // Saves go through the paste jobs' Finder target. All three must outlive the router.
  static std::shared_ptr<DropRouter> make(const Platform& platform, MoxelState& state,
                                          WebAccessibility& web, PasteJobs& pasteJobs);

  DropRouter(Passkey, const Platform& platform, MoxelState& state, WebAccessibility& web,
             PasteJobs& pasteJobs);
  DropRouter(const DropRouter&) = delete;
  DropRouter& operator=(const DropRouter&) = delete;

  // Main queue: a double-click while cards may be held, with what lay under the pointer.
  void handleDoubleClick(const CursorEvent& event, const std::optional<CursorContext>& context);

  // A delivery or a look after mouse-up is under way.
  bool isBusy() const { return busy_; }

  // The application a double-click aims at: the element's, else the window's, else the
  // frontmost one.
  static std::optional<ProcessId> pidForEvent(const Platform& platform,
                                              const std::optional<CursorContext>& context);
  // What the double-click met, as the drop policy takes it; what the companion holds and whether
  // the router is busy are left for the router to add.
  static DropPolicy::DoubleClick spotFacts(const Platform& platform, const CursorEvent& event,
                                           const std::optional<CursorContext>& context,
                                           std::optional<ProcessId> pid);

 private:
  // What the look after mouse-up decided.
  struct AfterMouseUp {
    bool paste = false;
    PasteTarget::Surface surface = PasteTarget::Surface::field;
    std::optional<AccessibilityElement> element;
    bool dismissEditor = false;
    // For the log line.
    bool hitEditable = false;
    bool focusedEditable = false;
    bool canvas = false;
    bool canvasBefore = false;
    const char* logText = "ignore";
  };

  std::optional<RunningApplication> application(std::optional<ProcessId> pid) const;
  bool isChromiumLike(std::optional<ProcessId> pid) const;
  DropPolicy::DoubleClick facts(const CursorEvent& event,
                                const std::optional<CursorContext>& context,
                                std::optional<ProcessId> pid) const;
  PasteTarget::Surface immediateSurface(std::optional<ProcessId> pid,
                                        const std::optional<CursorContext>& context) const;

  void saveToFinder(const std::optional<AccessibilityElement>& element);

  void checkFocusAfterMouseUp(double start, std::optional<ProcessId> pid, Point point,
                              std::optional<AccessibilityElement> downElement);
  void resolveAfterMouseUp(std::optional<ProcessId> pid, Point point,
                           std::optional<AccessibilityElement> downElement);
  // The classification of the look after mouse-up: on the router's accessibility queue, it reads
  // nothing of the router but the services.
  static AfterMouseUp decideAfterMouseUp(const Platform& platform, std::optional<ProcessId> pid,
                                         Point point,
                                         const std::optional<AccessibilityElement>& downElement);
  void finishAfterMouseUp(std::optional<ProcessId> pid, const AfterMouseUp& decision);

  // The cards of one double-click's paste still to go, and what they all share.
  struct Batch {
    std::vector<Uuid> ids;  // the cards not yet pasted, next first
    std::size_t size = 0;   // the cards of the double-click
    std::optional<ProcessId> pid;
    PasteTarget::Surface surface = PasteTarget::Surface::field;
    PasteboardSnapshot clipboard;  // the user's, to be put back after the last card
    std::string hint;
    std::shared_ptr<PasteDelivery> delivery;
  };

  void deliverPaste(std::optional<ProcessId> pid, std::optional<AccessibilityElement> element,
                    PasteTarget::Surface surface, bool dismissEditor);
  // The user's clipboard as it was before this double-click.
  PasteboardSnapshot userClipboard();
  void firstCardDone(const PasteTarget::Outcome& outcome, const HeldScreenshot& card,
                     const std::shared_ptr<Batch>& batch);
  // The next card 0.45 s from now, skipping those let go meanwhile.
  void pasteRest(std::shared_ptr<Batch> batch);
  void pasteNext(const std::shared_ptr<Batch>& batch);
  void laterCardDone(const PasteTarget::Outcome& outcome, const Uuid& id,
                     const std::shared_ptr<Batch>& batch);
  // No further card of the batch will be pasted.
  void endBatch(const Batch& batch);

  void log(const std::string& line) const;

  Platform platform_;
  MoxelState& state_;
  WebAccessibility& web_;
  PasteJobs& pasteJobs_;
  bool busy_ = false;
  std::shared_ptr<Queue> axQueue_;
};

}  // namespace moxel
