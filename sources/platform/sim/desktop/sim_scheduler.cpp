// The virtual scheduler. Each step picks, among the first pending piece of every queue, the one
// that can start earliest: not before it is due, not before its queue has finished what it ran
// last, and not before the time the test has reached. Ties go to the earlier deadline, then to
// the earlier post, so the order never depends on anything but virtual time and posting order.
#include "platform/sim/desktop/sim_scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace moxel::sim {

namespace {

// Work that keeps posting work for the same instant never lets time move on; this many pieces
// at one instant can only be such a loop, so the run stops with a message instead of hanging.
constexpr std::size_t kMostPiecesAtOneInstant = 100'000;
// The same guard for runUntilIdle, where a chain of delayed posts moves time but never ends.
constexpr std::size_t kMostPiecesUntilIdle = 1'000'000;
// What the platform's timers make of a repeating interval that is not positive.
constexpr SimTime kShortestRepeatingInterval = std::chrono::microseconds(100);

std::string formatSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", seconds);
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PendingWork& pending) {
  if (pending.kind == PendingWork::Kind::timer) {
    out << (pending.repeats ? "repeating timer every " : "one-shot timer after ")
        << formatSeconds(pending.intervalSeconds) << " s";
  } else {
    out << "work";
  }
  out << " on \"" << pending.queue << "\", due at " << formatSeconds(pending.dueSeconds) << " s";
  if (pending.startSeconds != pending.dueSeconds) {
    out << " (its queue is busy until " << formatSeconds(pending.startSeconds) << " s)";
  }
  return out;
}

struct SimScheduler::Timer {
  std::shared_ptr<TimerHandle::State> state;
  SimTime base;      // when it was scheduled
  SimTime interval;  // between firings
  bool repeats;
  std::int64_t firing;  // which firing is pending: it is due at base + firing × interval
  std::function<void()> work;
  // The epoch at which its last firing said it was idle; absent after a firing that was not.
  std::optional<std::uint64_t> idleAt{};
  // Its pending firing is the last of those passed over, and runs.
  bool runsNext = false;
};

void SimQueue::async(std::function<void()> work) {
  asyncAfter(0, std::move(work));
}

void SimQueue::asyncAfter(double delaySeconds, std::function<void()> work) {
  const auto scheduler = scheduler_.lock();
  if (!scheduler) return;  // the simulation has ended; nothing would ever run it
  const SimTime delay = std::max(SimTime{0}, simTimeFromSeconds(delaySeconds));
  scheduler->post(shared_from_this(), scheduler->postingTime() + delay, std::move(work));
}

bool SimQueue::isCurrent() const {
  const auto scheduler = scheduler_.lock();
  if (!scheduler) return false;
  if (scheduler->running_) return scheduler->running_->queue == this;
  return this == scheduler->main_.get();
}

SimScheduler::SimScheduler(SimClock& clock)
    : clock_(clock),
      self_(this, [](SimScheduler*) {}),
      main_(new SimQueue("main", self_, nextQueueId_++)),
      now_(clock.time()),
      latestEnd_(now_) {}

SimScheduler::~SimScheduler() {
  shutDown();
}

void SimScheduler::shutDown() {
  // Queues outliving the scheduler now drop their posts. Pending work is destroyed outside the
  // member, since what its closures hold may still try to post while it goes.
  self_.reset();
  auto lanes = std::move(lanes_);
  lanes_.clear();
  lanes.clear();
}

std::shared_ptr<Queue> SimScheduler::makeSerialQueue(std::string label) {
  return std::shared_ptr<SimQueue>(new SimQueue(std::move(label), self_, nextQueueId_++));
}

TimerHandle SimScheduler::scheduleTimer(Queue& queue, double intervalSeconds, bool repeats,
                                        std::function<void()> work) {
  if (!self_) return TimerHandle();  // shut down: the timer could never fire
  auto* simQueue = dynamic_cast<SimQueue*>(&queue);
  if (!simQueue || simQueue->scheduler_.lock().get() != this) {
    throw std::invalid_argument("scheduleTimer: queue \"" + queue.label() +
                                "\" does not belong to this scheduler");
  }
  wake();
  SimTime interval = std::max(SimTime{0}, simTimeFromSeconds(intervalSeconds));
  if (repeats && interval == SimTime{0}) interval = kShortestRepeatingInterval;
  auto state = std::make_shared<TimerHandle::State>();
  const SimTime base = postingTime();
  auto timer = std::make_shared<Timer>(Timer{state, base, interval, repeats, 1, std::move(work)});
  postFiring(simQueue->shared_from_this(), base + interval, std::move(timer));
  return TimerHandle(std::move(state));
}

void SimScheduler::block(double seconds) {
  const SimTime amount = std::max(SimTime{0}, simTimeFromSeconds(seconds));
  if (running_) {
    running_->localTime += amount;
    clock_.setTime(running_->localTime);
    return;
  }
  wake();
  // The test blocks on the main thread: the other queues go on meanwhile, the main queue's work
  // waits until it is done.
  const SimTime end = now_ + amount;
  main_->busyUntil_ = std::max(main_->busyUntil_, end);
  runUntil(end, main_.get());
  now_ = end;
  clock_.setTime(now_);
}

bool SimScheduler::waitUntil(double maxSeconds, const std::function<bool()>& done) {
  if (done()) return true;
  const SimTime amount = std::max(SimTime{0}, simTimeFromSeconds(maxSeconds));
  if (!running_) {
    wake();
    // The test waits on the main thread, as block() does, but only until `done`.
    const SimTime end = now_ + amount;
    SimTime reached = now_;
    bool finished = false;
    while (!finished) {
      const auto candidate = next(main_.get());
      if (!candidate || candidate->start > end) break;
      const std::shared_ptr<SimQueue> queue = candidate->lane->second.queue;
      runOne(*candidate);
      reached = std::max(reached, queue->busyUntil_);
      finished = done();
    }
    now_ = finished ? std::min(end, reached) : end;
    main_->busyUntil_ = std::max(main_->busyUntil_, now_);
    clock_.setTime(now_);
    return finished;
  }
  const Running outer = *running_;
  const SimTime deadline = outer.localTime + amount;
  SimTime reached = outer.localTime;
  bool finished = false;
  std::size_t pieces = 0;
  while (!finished) {
    const auto candidate = next(outer.queue);
    if (!candidate || candidate->start > deadline) break;
    if (++pieces > kMostPiecesUntilIdle) {
      throw std::logic_error("waitUntil: work keeps posting more work. Pending:\n" +
                             describePending());
    }
    const std::shared_ptr<SimQueue> queue = candidate->lane->second.queue;
    runOne(*candidate, true);
    reached = std::max(reached, queue->busyUntil_);
    running_ = outer;
    finished = done();
  }
  running_ = Running{outer.queue, finished ? std::min(deadline, reached) : deadline};
  clock_.setTime(running_->localTime);
  return finished;
}

void SimScheduler::markFiringIdle() {
  if (running_ && running_->timer) running_->idle = true;
}

void SimScheduler::advance(double seconds) {
  requireNotRunning("advance");
  // The test may have changed anything since its last call: idle timers look again.
  wake();
  if (!(seconds >= 0)) throw std::invalid_argument("advance: time cannot go back");
  const SimTime target = now_ + simTimeFromSeconds(seconds);
  runUntil(target, nullptr);
  now_ = target;
  clock_.setTime(now_);
}

void SimScheduler::advanceTo(double monotonicSeconds) {
  requireNotRunning("advanceTo");
  wake();
  const SimTime target = simTimeFromSeconds(monotonicSeconds);
  if (std::isnan(monotonicSeconds) || target < now_) {
    throw std::invalid_argument("advanceTo: " + formatSeconds(monotonicSeconds) +
                                " s is before the current time " +
                                formatSeconds(secondsFromSimTime(now_)) + " s");
  }
  runUntil(target, nullptr);
  now_ = target;
  clock_.setTime(now_);
}

void SimScheduler::runUntilIdle() {
  requireNotRunning("runUntilIdle");
  wake();
  latestEnd_ = now_;
  std::size_t pieces = 0;
  while (const auto candidate = next(nullptr)) {
    if (onlyRepeatingTimersPending()) {
      throw std::logic_error(
          "runUntilIdle: only repeating timers are left and they never let the scheduler go "
          "idle; cancel them first or use advance(). Pending:\n" +
          describePending());
    }
    if (++pieces > kMostPiecesUntilIdle) {
      throw std::logic_error("runUntilIdle: work keeps posting more work. Pending:\n" +
                             describePending());
    }
    runOne(*candidate);
  }
  now_ = std::max(now_, latestEnd_);
  clock_.setTime(now_);
}

void SimScheduler::advanceClockOnly(double seconds) {
  requireNotRunning("advanceClockOnly");
  if (!(seconds >= 0)) throw std::invalid_argument("advanceClockOnly: time cannot go back");
  wake();
  now_ += simTimeFromSeconds(seconds);
  clock_.setTime(now_);
}

std::vector<PendingWork> SimScheduler::pending() const {
  std::vector<std::tuple<SimTime, ItemKey, PendingWork>> found;
  for (const auto& entry : lanes_) {
    // Named, not bound: a lambda below captures it.
    const Lane& lane = entry.second;
    const SimTime ready = std::max(lane.queue->busyUntil_, now_);
    auto add = [&](const ItemKey& key, const Timer* timer) {
      const SimTime start = std::max(key.first, ready);
      PendingWork work;
      work.queue = lane.queue->label();
      work.dueSeconds = secondsFromSimTime(key.first);
      work.startSeconds = secondsFromSimTime(start);
      if (timer) {
        work.kind = PendingWork::Kind::timer;
        work.intervalSeconds = secondsFromSimTime(timer->interval);
        work.repeats = timer->repeats;
      }
      found.emplace_back(start, key, std::move(work));
    };
    for (const auto& item : lane.work) add(item.first, nullptr);
    for (const auto& [key, timer] : lane.firings) {
      if (!timer->state->cancelled) add(key, timer.get());
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::vector<PendingWork> out;
  out.reserve(found.size());
  for (auto& entry : found) out.push_back(std::move(std::get<2>(entry)));
  return out;
}

SimScheduler::Lane& SimScheduler::laneOf(const std::shared_ptr<SimQueue>& queue) {
  auto& lane = lanes_[queue->id_];
  if (!lane.queue) lane.queue = queue;
  return lane;
}

void SimScheduler::post(const std::shared_ptr<SimQueue>& queue, SimTime due,
                        std::function<void()> work) {
  if (!self_) return;  // shutting down
  wake();
  dropCancelledTimers();
  laneOf(queue).work.emplace(ItemKey{due, nextSequence_++}, std::move(work));
}

void SimScheduler::postFiring(const std::shared_ptr<SimQueue>& queue, SimTime due,
                              std::shared_ptr<Timer> timer) {
  if (!self_) return;
  dropCancelledTimers();
  laneOf(queue).firings.emplace(ItemKey{due, nextSequence_++}, std::move(timer));
}

SimTime SimScheduler::startOf(const Lane& lane) const {
  return std::max({lane.headKey().first, lane.queue->busyUntil_, now_});
}

std::optional<SimScheduler::Candidate> SimScheduler::next(const SimQueue* heldBack) {
  dropCancelledTimers();
  std::optional<Candidate> best;
  for (auto lane = lanes_.begin(); lane != lanes_.end(); ++lane) {
    if (lane->second.queue.get() == heldBack) continue;
    const SimTime start = startOf(lane->second);
    if (!best || start < best->start ||
        (start == best->start && lane->second.headKey() < best->lane->second.headKey())) {
      best = Candidate{lane, start};
    }
  }
  return best;
}

bool SimScheduler::onlyRepeatingTimersPending() const {
  for (const auto& [id, lane] : lanes_) {
    if (!lane.work.empty()) return false;
    for (const auto& [key, timer] : lane.firings) {
      if (!timer->repeats && !timer->state->cancelled) return false;
    }
  }
  return true;
}

void SimScheduler::dropCancelledTimers() {
  // Destroyed only once the lanes are consistent again: the closures' captures may post.
  std::vector<std::shared_ptr<Timer>> dropped;
  std::vector<std::shared_ptr<SimQueue>> released;
  for (auto lane = lanes_.begin(); lane != lanes_.end();) {
    auto& firings = lane->second.firings;
    for (auto firing = firings.begin(); firing != firings.end();) {
      if (firing->second->state->cancelled) {
        dropped.push_back(std::move(firing->second));
        firing = firings.erase(firing);
      } else {
        ++firing;
      }
    }
    if (lane->second.empty()) {
      released.push_back(std::move(lane->second.queue));
      lane = lanes_.erase(lane);
    } else {
      ++lane;
    }
  }
}

void SimScheduler::runOne(const Candidate& candidate, bool nested) {
  Lane& lane = candidate.lane->second;
  const std::shared_ptr<SimQueue> queue = lane.queue;
  std::function<void()> posted;
  std::shared_ptr<Timer> timer;
  if (lane.headIsFiring()) {
    timer = std::move(lane.firings.extract(lane.firings.begin()).mapped());
  } else {
    posted = std::move(lane.work.extract(lane.work.begin()).mapped());
  }
  if (lane.empty()) lanes_.erase(candidate.lane);

  const SimTime at = std::max(now_, candidate.start);
  if (!nested) now_ = at;
  const std::function<void()>* work = &posted;
  if (timer) {
    if (timer->repeats) {
      // Firings the busy queue missed collapse into this one; the next is the first still ahead.
      const std::int64_t behind = (at - timer->base) / timer->interval + 1;
      timer->firing = std::max(timer->firing + 1, behind);
      postFiring(queue, timer->base + timer->firing * timer->interval, timer);
    } else {
      timer->state->finished = true;
    }
    work = &timer->work;
  }

  Timer* repeating = timer && timer->repeats ? timer.get() : nullptr;
  if (timer) timer->runsNext = false;
  running_ = Running{queue.get(), at, repeating, false};
  clock_.setTime(at);
  struct Finish {
    SimScheduler& scheduler;
    SimQueue& queue;
    ~Finish() {
      ++scheduler.piecesRun_;
      const Running& ran = *scheduler.running_;
      if (ran.timer && ran.idle) {
        ran.timer->idleAt = scheduler.epoch_;
      } else {
        if (ran.timer) ran.timer->idleAt.reset();
        scheduler.wake();
      }
      const SimTime end = scheduler.running_->localTime;
      queue.busyUntil_ = std::max(queue.busyUntil_, end);
      scheduler.latestEnd_ = std::max(scheduler.latestEnd_, end);
      scheduler.running_.reset();
      scheduler.clock_.setTime(scheduler.now_);
    }
  } finish{*this, *queue};
  if (*work) (*work)();
}

bool SimScheduler::isQuiet(const Timer& timer) const {
  return timer.repeats && timer.idleAt == epoch_ && !timer.state->cancelled;
}

SimTime SimScheduler::nextBusyStart(SimTime limit) const {
  SimTime best = limit;
  for (const auto& [id, lane] : lanes_) {
    const SimTime ready = std::max(lane.queue->busyUntil_, now_);
    if (!lane.work.empty()) best = std::min(best, std::max(lane.work.begin()->first.first, ready));
    // In due order, so the first that is not quiet is this lane's earliest.
    for (const auto& [key, timer] : lane.firings) {
      if (timer->state->cancelled || isQuiet(*timer)) continue;
      best = std::min(best, std::max(key.first, ready));
      break;
    }
  }
  return best;
}

std::optional<SimTime> SimScheduler::nextWorkTime() const {
  const SimTime busy = nextBusyStart(SimTime::max());
  if (busy == SimTime::max()) return std::nullopt;
  return busy;
}

void SimScheduler::passOverQuietFirings(SimTime target) {
  const SimTime until = nextBusyStart(target + SimTime{1});
  std::vector<std::pair<Lane*, ItemKey>> passed;
  for (auto& [id, lane] : lanes_) {
    const SimTime ready = std::max(lane.queue->busyUntil_, now_);
    for (const auto& [key, timer] : lane.firings) {
      if (isQuiet(*timer) && !timer->runsNext && std::max(key.first, ready) < until)
        passed.emplace_back(&lane, key);
    }
  }
  for (const auto& [lane, key] : passed) {
    auto node = lane->firings.extract(key);
    Timer& timer = *node.mapped();
    const std::int64_t last = (until - SimTime{1} - timer.base) / timer.interval;
    timer.firing = std::max(timer.firing, last);
    timer.runsNext = true;
    node.key() = ItemKey{timer.base + timer.firing * timer.interval, nextSequence_++};
    lane->firings.insert(std::move(node));
  }
}

void SimScheduler::runUntil(SimTime target, const SimQueue* heldBack) {
  SimTime instant = now_;
  std::size_t piecesAtInstant = 0;
  while (const auto candidate = next(heldBack)) {
    if (candidate->start > target) break;
    const Lane& lane = candidate->lane->second;
    if (!heldBack && lane.headIsFiring()) {
      // Idle timers with nothing else to do before their next firings: straight to the last.
      const Timer& timer = *lane.firings.begin()->second;
      if (isQuiet(timer) && !timer.runsNext) {
        passOverQuietFirings(target);
        continue;
      }
    }
    if (candidate->start != instant) {
      instant = candidate->start;
      piecesAtInstant = 0;
    }
    if (++piecesAtInstant > kMostPiecesAtOneInstant) {
      throw std::logic_error("work keeps posting work for the same instant, " +
                             formatSeconds(secondsFromSimTime(instant)) + " s. Pending:\n" +
                             describePending());
    }
    runOne(*candidate);
  }
}

void SimScheduler::requireNotRunning(const char* what) const {
  if (running_) {
    throw std::logic_error(std::string(what) +
                           " called from inside running work; only the test moves the clock");
  }
}

std::string SimScheduler::describePending() const {
  std::ostringstream out;
  for (const auto& work : pending()) out << "  " << work << "\n";
  return out.str();
}

}  // namespace moxel::sim
