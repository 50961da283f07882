// The simulated desktop's queues and timers, driven by the virtual clock. Everything runs on
// the test's own thread, one piece of work at a time, in an order fixed by virtual time alone:
// a test advances the clock and whatever falls due runs, the same way on every run.
//
// Queues still behave as if they ran side by side. Work that waits in the platform calls
// block(): its own queue stays busy and its clock moves on, while work of other queues that
// falls due meanwhile runs at its own time. That is how a slow or hung application is played.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_clock.h"

namespace moxel::sim {

class SimScheduler;

// One piece of work or timer waiting to run, as a test or a failure message sees it.
struct PendingWork {
  enum class Kind { work, timer };

  std::string queue;  // the queue's label
  Kind kind = Kind::work;
  double dueSeconds = 0;       // the monotonic time it was posted for
  double startSeconds = 0;     // the earliest it can run: later than due while its queue is busy
  double intervalSeconds = 0;  // timers only
  bool repeats = false;        // timers only
};

std::ostream& operator<<(std::ostream& out, const PendingWork& pending);

class SimQueue final : public Queue, public std::enable_shared_from_this<SimQueue> {
 public:
  const std::string& label() const override { return label_; }
  void async(std::function<void()> work) override;
  void asyncAfter(double delaySeconds, std::function<void()> work) override;
  bool isCurrent() const override;

 private:
  friend class SimScheduler;
  SimQueue(std::string label, std::weak_ptr<SimScheduler> scheduler, std::uint64_t id)
      : label_(std::move(label)), scheduler_(std::move(scheduler)), id_(id) {}

  std::string label_;
  // Weak, so that a queue someone still holds after the simulation ended only drops its posts.
  std::weak_ptr<SimScheduler> scheduler_;
  // Creation order, which settles the choice between queues whose work is due together.
  std::uint64_t id_;
  // The end of the last work this queue ran; later work cannot start before it.
  SimTime busyUntil_{SimTime::min()};
};

class SimScheduler final : public Scheduler {
 public:
  explicit SimScheduler(SimClock& clock);
  ~SimScheduler() override;
  SimScheduler(const SimScheduler&) = delete;
  SimScheduler& operator=(const SimScheduler&) = delete;

  // Labelled "main". Between pieces of work the test itself stands on the main thread: the main
  // queue counts as current there, and a blocking call there keeps the main queue busy.
  Queue& mainQueue() override { return *main_; }
  // Work still pending on a queue keeps it alive after its last owner lets go, as a dispatch
  // queue is kept by the blocks submitted to it: work posted just before an owner goes away (a
  // last save) still runs, and the work reaches its owners through weak references anyway.
  std::shared_ptr<Queue> makeSerialQueue(std::string label) override;
  // Fires at fixed rate: the n-th time is n intervals after the timer was scheduled. When its
  // queue is busy past a firing time, the missed firings collapse into one late run and the
  // schedule goes on unchanged. A repeating interval that is not positive is taken as 0.1 ms,
  // as the platform's timers do.
  [[nodiscard]] TimerHandle scheduleTimer(Queue& queue, double intervalSeconds, bool repeats,
                                          std::function<void()> work) override;
  // In running work: its queue stays busy `seconds` longer, the clock it reads moves on by that
  // much and what it posts is stamped at that later time. Called by the test between pieces of
  // work, the main queue stays busy while everything else due meanwhile runs, and the clock ends
  // `seconds` later.
  void block(double seconds) override;
  // Runs the other queues' work in order, each piece at its own time, until `done` answers true
  // or the deadline; the waiting queue (or the test's main thread) is busy until then.
  bool waitUntil(double maxSeconds, const std::function<bool()>& done) override;
  // Remembered for the running repeating timer: while no other work runs and nothing is posted
  // or changed from outside, its firings are passed over, all but the last before the next
  // other work or the target of an advance.
  void markFiringIdle() override;

  // Test controls. None may be called from inside running work.

  // Runs everything due up to now + `seconds`, in order, with the clock at each piece's time,
  // and leaves the clock at the target.
  void advance(double seconds);
  void advanceTo(double monotonicSeconds);
  // Runs until nothing is pending, moving the clock as far as that takes. Throws
  // std::logic_error, listing what is pending, when only repeating timers are left: they would
  // keep it running forever.
  void runUntilIdle();
  // Moves the clock without running anything; overdue work runs at the next advance, at the
  // time it is then.
  void advanceClockOnly(double seconds);
  // Moves the wall clock alone.
  void jumpWallClock(double seconds) {
    wake();
    clock_.jumpWallClock(seconds);
  }
  // What is waiting, in the order it would run.
  std::vector<PendingWork> pending() const;
  // The monotonic time at which the next work will start that is not the firing of an idle
  // repeating timer; absent when only those are pending. Until then advancing only goes through
  // idle firings, which change nothing.
  std::optional<SimTime> nextWorkTime() const;
  // How many pieces of work and timer firings have run, to see what going through time costs.
  std::uint64_t piecesRun() const { return piecesRun_; }

  // Drops every pending piece of work and timer and ignores whatever is posted later. The
  // platform calls it first when it goes away, so that the captures of dropped work are
  // destroyed while every service they may reach still exists.
  void shutDown();

 private:
  friend class SimQueue;
  struct Timer;
  using ItemKey = std::pair<SimTime, std::uint64_t>;  // due time, then posting order
  // A queue's pending work. Timer firings are kept apart so that looking for cancelled ones
  // never walks through all the posted work.
  struct Lane {
    std::shared_ptr<SimQueue> queue;
    std::map<ItemKey, std::function<void()>> work;
    std::map<ItemKey, std::shared_ptr<Timer>> firings;

    bool empty() const { return work.empty() && firings.empty(); }
    bool headIsFiring() const {
      return work.empty() || (!firings.empty() && firings.begin()->first < work.begin()->first);
    }
    const ItemKey& headKey() const {
      return headIsFiring() ? firings.begin()->first : work.begin()->first;
    }
  };
  struct Candidate {
    std::map<std::uint64_t, Lane>::iterator lane;
    SimTime start;
  };
  struct Running {
    SimQueue* queue;
    SimTime localTime;
    // The repeating timer whose firing runs, and whether it said the firing was idle.
    Timer* timer = nullptr;
    bool idle = false;
  };

  Lane& laneOf(const std::shared_ptr<SimQueue>& queue);
  void post(const std::shared_ptr<SimQueue>& queue, SimTime due, std::function<void()> work);
  void postFiring(const std::shared_ptr<SimQueue>& queue, SimTime due,
                  std::shared_ptr<Timer> timer);
  SimTime postingTime() const { return running_ ? running_->localTime : now_; }
  SimTime startOf(const Lane& lane) const;
  std::optional<Candidate> next(const SimQueue* heldBack);
  bool onlyRepeatingTimersPending() const;
  void dropCancelledTimers();
  // `nested`: run from inside a wait, which leaves the time the test has reached alone.
  void runOne(const Candidate& candidate, bool nested = false);
  // A firing of a timer that was idle, with nothing run or posted since: it would change nothing.
  bool isQuiet(const Timer& timer) const;
  // The earliest start of pending work other than quiet firings; `limit` when none is earlier.
  SimTime nextBusyStart(SimTime limit) const;
  // Moves every quiet timer's firings before the next other work (or past `target`) to the last
  // of them, which runs at its own time, so each timer sees the time of its latest firing.
  void passOverQuietFirings(SimTime target);
  // Something may have changed that idle timers would notice: they fire again.
  void wake() { ++epoch_; }
  // Runs everything that can start by `target`; `heldBack`'s work waits whatever its time.
  void runUntil(SimTime target, const SimQueue* heldBack);
  void requireNotRunning(const char* what) const;
  std::string describePending() const;

  SimClock& clock_;
  // A non-owning handle that queues hold weakly, to learn whether the scheduler still exists.
  std::shared_ptr<SimScheduler> self_;
  // Declared before main_, whose id is drawn from it while it is built.
  std::uint64_t nextQueueId_ = 0;
  std::shared_ptr<SimQueue> main_;
  // The time the test has reached; the clock shows it except while work runs.
  SimTime now_;
  std::uint64_t nextSequence_ = 0;
  // The work of each queue that has some, by the queue's creation order.
  std::map<std::uint64_t, Lane> lanes_;
  std::optional<Running> running_;
  // The latest time any work ran to, which is where runUntilIdle leaves the clock.
  SimTime latestEnd_;
  // Counts what may change what timers see: work run or posted, timers scheduled, test controls
  // called. A timer idle at the current count is quiet.
  std::uint64_t epoch_ = 0;
  std::uint64_t piecesRun_ = 0;
};

}  // namespace moxel::sim
