// Pasting one carried card into another application: wait for the double-click's button to come
// up, bring the target forward, collapse its selection (or close an open editor), put the card
// on the pasteboard as a promise and press ⌘V; then watch whether the paste was taken and put
// the user's clipboard back. Everything runs as delayed work on the main queue, so the whole
// life of a paste follows the platform's clock.
//
// Several cards of one double-click are pasted by several jobs, one after another. They share a
// PasteDelivery, so that a job does not mistake a later card of its own delivery for somebody
// else's write (a terminal copying its selection), and only the delivery's last job puts the
// user's clipboard back, after the last card had its chance to be read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/delivery/acceptance_probe.h"
#include "app/delivery/finder_target.h"
#include "app/delivery/paste_target.h"
#include "app/delivery/pasteboard_snapshot.h"
#include "app/delivery/promised_pasteboard_item.h"
#include "core/paste_policy.h"
#include "kit/held_screenshot.h"
#include "platform/platform.h"

namespace moxel {

class PasteJob;
class PasteJobs;

// Synthesized key presses of the paste.
namespace Keys {

// Between a key's down and its up, as a typed key has it.
inline constexpr double tapGapSeconds = 0.015;

// Posts the key down now and its up `tapGapSeconds` later (on the main queue, which stays free
// meanwhile), both with exactly `flags`, to the session or to the target process as `route`
// says; then runs `done`.
void tap(KeyEvents& keys, Queue& mainQueue, const PastePolicy::KeyRoute& route,
         std::int64_t keyCode, ModifierFlags flags, std::function<void()> done = {});

}  // namespace Keys

// The cards of one double-click, pasted one job after another. The router makes one for the
// batch and hands it to every job of the batch. Whenever it stops before every card had its job
// (a card let go, a paste failed or refused, the router gone), it must finish the delivery:
// until then the job that wrote last keeps the user's clipboard waiting for the next card.
// Main queue.
class PasteDelivery {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // A delivery of `cards` cards (at least 1); a job made without a delivery gets one of 1.
  static std::shared_ptr<PasteDelivery> make(int cards);
  PasteDelivery(Passkey, int cards);
  PasteDelivery(const PasteDelivery&) = delete;
  PasteDelivery& operator=(const PasteDelivery&) = delete;

  // No further job of this delivery will be started: a card was let go, a paste failed or was
  // refused, or the router stopped for any other reason. The job that wrote the pasteboard last
  // then puts the user's clipboard back when its time comes.
  void finish() { finished_ = true; }
  bool finished() const { return finished_; }
  int cards() const { return cards_; }
  // Jobs started so far.
  int started() const { return started_; }
  // True while a job of this delivery may still write the pasteboard: one was started and has
  // neither written nor given up, or more are to come (fewer started than cards, not finished).
  // The user's clipboard is not put back meanwhile.
  bool moreToFollow() const;
  // Whether the pasteboard's change count is one this delivery's jobs wrote (or adopted as a
  // terminal's copy of its selection).
  bool wrote(PasteboardChangeCount count) const { return writes_.contains(count); }
  // The job that wrote the pasteboard last, which holds the clipboard duty; null before any
  // write and once that job has finished.
  const PasteJob* lastWriter() const { return lastWriter_; }

 private:
  friend class PasteJob;

  const int cards_;
  bool finished_ = false;
  int started_ = 0;
  // Started and neither written nor completed.
  int unsent_ = 0;
  std::set<PasteboardChangeCount> writes_;
  const PasteJob* lastWriter_ = nullptr;
};

class PasteJob : public std::enable_shared_from_this<PasteJob> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  using Completion = std::function<void(const PasteTarget::Outcome&)>;

  // How often the guard looks at an overwritten pasteboard, the outcome is judged, the probe is
  // asked, the restore is decided and the target's activation is looked at; how long the
  // focused application may take to answer.
  static constexpr double guardIntervalSeconds = 0.01;
  static constexpr double outcomePollSeconds = 0.05;
  static constexpr double probeCheckIntervalSeconds = 0.2;
  static constexpr double restorePollSeconds = 0.1;
  static constexpr double activationPollSeconds = 0.03;
  static constexpr double focusedApplicationTimeoutSeconds = 0.25;

  // A job of `delivery` (null: a delivery of this one card). Nothing happens before start().
  static std::shared_ptr<PasteJob> make(PasteJobs& jobs, HeldScreenshot screenshot,
                                        std::optional<ProcessId> pid,
                                        std::optional<AccessibilityElement> element,
                                        PasteTarget::Surface surface, bool collapseSelection,
                                        bool verify, PasteboardSnapshot snapshot,
                                        Completion completion,
                                        std::shared_ptr<PasteDelivery> delivery = nullptr);
  PasteJob(Passkey, PasteJobs& jobs, HeldScreenshot screenshot, std::optional<ProcessId> pid,
           std::optional<AccessibilityElement> element, PasteTarget::Surface surface,
           bool collapseSelection, bool verify, PasteboardSnapshot snapshot, Completion completion,
           std::shared_ptr<PasteDelivery> delivery);
  PasteJob(const PasteJob&) = delete;
  PasteJob& operator=(const PasteJob&) = delete;

  // The creator may set these before start().
  // Called at most once when a paste reported `failed` is read after all.
  std::function<void()> lateAccepted;
  // Press Escape before ⌘V, to close an editor the double-click opened.
  bool dismissEditor = false;

  // Begins the job; main queue. A card that cannot be offered completes with `failed` at once,
  // before anything is written to the pasteboard. Call once.
  void start();

  // The focused application's process: the system-wide focused application when it answers,
  // else the workspace's frontmost application; absent when neither is known.
  std::optional<ProcessId> frontmostPID() const;

  // What others read.
  const HeldScreenshot& screenshot() const { return screenshot_; }
  std::optional<ProcessId> pid() const { return pid_; }
  PasteTarget::Surface surface() const { return surface_; }
  const PasteboardSnapshot& snapshot() const { return snapshot_; }
  // Known from start() on.
  bool isTerminal() const { return terminal_; }
  const PasteTarget::Delivery& delivery() const { return delivery_; }
  // Monotonic seconds when ⌘V was sent; 0 before.
  double sentAt() const { return sentAt_; }
  // The clipboard was put back, given up, or handed to a later job of the delivery.
  bool restoreDone() const { return restoreDone_; }
  // Its card is on the pasteboard (⌘V sent, or about to be) and the clipboard is not back yet:
  // its snapshot is still the user's clipboard.
  bool isRestoring() const { return written_ && !restoreDone_; }
  // The pasteboard's change count after the job's own last write (or the terminal copy it
  // adopted).
  PasteboardChangeCount changeCount() const { return changeCount_; }
  int rewrites() const { return rewrites_; }
  std::optional<int> failedWithReads() const { return failedWithReads_; }
  // Present from start() until the job has cleaned up.
  const std::shared_ptr<PromisedPasteboardItem>& promise() const { return promise_; }

 private:
  friend class PasteJobs;

  // Runs `work` on the main queue after `seconds`, while the job's registry exists.
  void after(double seconds, std::function<void(PasteJob&)> work);
  void complete(const PasteTarget::Outcome& outcome);

  // The steps, each scheduling the next.
  void waitForMouseUp(double since);
  void bringTargetForward(double since, bool asked);
  void collapseAndPaste();
  // Taps keys[index...] one after another, then sends ⌘V after `pause`.
  void pressKeys(const PastePolicy::KeyRoute& route, std::vector<std::int64_t> keys,
                 std::size_t index, double pause);
  void send();
  // Drops the job from the running registry once it has both reported and restored.
  void cleanUp();

  // After ⌘V.
  void guardClipboard();
  void reconcileClipboard();
  void pollOutcome();
  void startProbeCheck();
  void pollRestore();
  // Takes the pasteboard's change count as this job's own write.
  void noteWrite(PasteboardChangeCount count);
  void finishRestore();
  // At termination: the snapshot goes back when the pasteboard still holds the delivery's card.
  void restoreNow();

  double now() const;
  void log(const std::string& line) const;

  PasteJobs& jobs_;
  std::weak_ptr<const bool> jobsAlive_;
  const HeldScreenshot screenshot_;
  const std::optional<ProcessId> pid_;
  const std::optional<AccessibilityElement> element_;
  const PasteTarget::Surface surface_;
  const bool collapseSelection_;
  const bool verify_;
  const PasteboardSnapshot snapshot_;
  Completion completion_;
  const std::shared_ptr<PasteDelivery> pasteDelivery_;
  std::optional<int> failedWithReads_;
  bool terminal_ = false;
  PasteTarget::Delivery delivery_;
  std::shared_ptr<PromisedPasteboardItem> promise_;
  std::optional<PasteTarget::AcceptanceProbe> probe_;
  bool probeReady_ = false;
  bool probeChanged_ = false;
  bool probeCheckInFlight_ = false;
  double lastProbeCheck_ = 0;
  PasteboardChangeCount changeCount_ = 0;
  double sentAt_ = 0;
  bool restoreDone_ = false;
  std::optional<PasteboardChangeCount> settleCount_;
  std::optional<double> settleChangedAt_;
  int rewrites_ = 0;
  bool guarding_ = true;
  bool started_ = false;
  bool completed_ = false;
  bool unsent_ = false;   // counted in the delivery's unsent jobs
  bool written_ = false;  // the card went on the pasteboard at least once
  bool stopped_ = false;  // the application is ending: nothing more happens
};

// What the paste jobs of the application share, owned by the host: the jobs still running, the
// user's clipboard as it was at the last click, the queue on which acceptance probes run, and
// the services the jobs use. Main queue.
class PasteJobs {
 public:
  // `platform` and `finderTarget` must outlive this.
  PasteJobs(const Platform& platform, FinderTarget& finderTarget);
  ~PasteJobs();
  PasteJobs(const PasteJobs&) = delete;
  PasteJobs& operator=(const PasteJobs&) = delete;

  // Every started job that has not cleaned up, oldest first.
  const std::vector<std::shared_ptr<PasteJob>>& running() const { return running_; }
  bool isRunning(const PasteJob& job) const;
  // The latest started job that has sent its paste and not yet put the clipboard back: while
  // there is one, the pasteboard holds a card and its snapshot is the user's clipboard.
  std::shared_ptr<PasteJob> stillRestoring() const;

  // The user's clipboard taken at the last single click while cards were held.
  std::optional<PasteTarget::Remembered> remembered;

  // "moxel.paste-probe": acceptance probes are made and compared here.
  Queue& probeQueue() { return *probeQueue_; }

  // The process is about to end: every job that sent its paste and has not put the clipboard
  // back does so now, unless someone else has written the pasteboard since. Each delivery puts
  // its snapshot back once; running jobs stop.
  void restoreAllAtTermination();

  const Platform& platform() const { return platform_; }
  FinderTarget& finderTarget() { return finderTarget_; }

 private:
  friend class PasteJob;

  void add(std::shared_ptr<PasteJob> job);
  void remove(const PasteJob& job);
  // Whether any paste job wrote the pasteboard with this change count, so that one job does
  // not take another's card for somebody else's write.
  bool wroteByAnyJob(PasteboardChangeCount count) const;

  Platform platform_;
  FinderTarget& finderTarget_;
  std::shared_ptr<Queue> probeQueue_;
  std::vector<std::shared_ptr<PasteJob>> running_;
  // The change counts paste jobs wrote, while any job runs.
  std::set<PasteboardChangeCount> jobWrites_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace moxel
