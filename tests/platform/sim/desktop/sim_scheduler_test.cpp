// The virtual scheduler decides the order of everything the simulated desktop does, so these
// tests pin down that order: deadlines, ties, queues kept busy by blocking calls, timers, and
// the test controls that move time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/desktop/sim_clock.h"
#include "platform/sim/desktop/sim_scheduler.h"

namespace moxel::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr double kStart = 100000.0;

struct Ran {
  std::string what;
  double at;  // seconds after the start, as the work read the clock
  // Seconds far above 0 lose their last digits when the start is taken off again.
  friend bool operator==(const Ran& a, const Ran& b) {
    return a.what == b.what && std::abs(a.at - b.at) < 1e-9;
  }
  friend std::ostream& operator<<(std::ostream& out, const Ran& ran) {
    return out << ran.what << "@" << ran.at;
  }
};

class SimSchedulerTest : public ::testing::Test {
 protected:
  // Work that records its name and the time it read when it ran.
  std::function<void()> record(std::string what) {
    return [this, what = std::move(what)] { ran.push_back({what, elapsed()}); };
  }
  double elapsed() const { return clock.monotonicSeconds() - kStart; }

  SimClock clock{kStart, CivilTime{2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1}};
  SimScheduler scheduler{clock};
  std::vector<Ran> ran;
};

TEST_F(SimSchedulerTest, RunsByDeadlineThenByPostingOrderAcrossQueues) {
  auto other = scheduler.makeSerialQueue("moxel.other");
  struct Post {
    Queue* queue;
    double delay;
    const char* what;
  };
  const std::vector<Post> posts = {
      {&scheduler.mainQueue(), 2, "main+2"},
      {&scheduler.mainQueue(), 1, "main+1 first"},
      {other.get(), 0.5, "other+0.5"},
      {&scheduler.mainQueue(), 0, "main+0"},
      {&scheduler.mainQueue(), 1, "main+1 second"},
      {other.get(), 1, "other+1"},
  };
  for (const auto& post : posts) post.queue->asyncAfter(post.delay, record(post.what));

  scheduler.advance(1.5);
  EXPECT_THAT(ran, ElementsAre(Ran{"main+0", 0}, Ran{"other+0.5", 0.5}, Ran{"main+1 first", 1},
                               Ran{"main+1 second", 1}, Ran{"other+1", 1}));
  EXPECT_DOUBLE_EQ(elapsed(), 1.5);

  scheduler.advance(0.5);
  EXPECT_EQ(ran.back(), (Ran{"main+2", 2}));
  EXPECT_THAT(scheduler.pending(), IsEmpty());
}

TEST_F(SimSchedulerTest, WorkPostedFromWorkRunsAfterItAtTheSameTime) {
  auto queue = scheduler.makeSerialQueue("moxel.q");
  queue->async([&] {
    ran.push_back({"first", elapsed()});
    queue->async(record("posted by first"));
    scheduler.mainQueue().asyncAfter(1, record("main, a second later"));
  });
  queue->async(record("second"));

  scheduler.advance(0);
  EXPECT_THAT(ran, ElementsAre(Ran{"first", 0}, Ran{"second", 0}, Ran{"posted by first", 0}));
  scheduler.advance(1);
  EXPECT_EQ(ran.back(), (Ran{"main, a second later", 1}));
}

TEST_F(SimSchedulerTest, IsCurrentFollowsTheRunningWork) {
  auto queue = scheduler.makeSerialQueue("moxel.q");
  // Between pieces of work the test itself stands on the main thread.
  EXPECT_TRUE(scheduler.mainQueue().isCurrent());
  EXPECT_FALSE(queue->isCurrent());

  std::vector<std::pair<bool, bool>> seen;  // main current, queue current
  auto look = [&] { seen.emplace_back(scheduler.mainQueue().isCurrent(), queue->isCurrent()); };
  queue->async(look);
  scheduler.mainQueue().async(look);
  scheduler.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre(std::pair{false, true}, std::pair{true, false}));
}

// A slow application on an accessibility query: the asking queue is stuck, everyone else is not.
TEST_F(SimSchedulerTest, BlockKeepsItsQueueBusyAndStampsWhatItPosts) {
  auto ax = scheduler.makeSerialQueue("moxel.hover.ax");
  auto other = scheduler.makeSerialQueue("moxel.other");
  ax->asyncAfter(1, [&] {
    ran.push_back({"query starts", elapsed()});
    scheduler.block(5);
    ran.push_back({"query answered", elapsed()});
    scheduler.mainQueue().async(record("answer on main"));
    ax->asyncAfter(0.5, record("ax follow-up"));
  });
  ax->asyncAfter(2, record("ax, due while busy"));
  other->asyncAfter(3, record("other queue"));
  scheduler.mainQueue().asyncAfter(4, record("main"));

  scheduler.advance(10);
  // The query runs through in one go, yet every other piece runs at its own time; of the two
  // that start at 6 the one due earlier goes first.
  EXPECT_THAT(ran, ElementsAre(Ran{"query starts", 1}, Ran{"query answered", 6},
                               Ran{"other queue", 3}, Ran{"main", 4}, Ran{"ax, due while busy", 6},
                               Ran{"answer on main", 6}, Ran{"ax follow-up", 6.5}));
  EXPECT_DOUBLE_EQ(elapsed(), 10);
}

TEST_F(SimSchedulerTest, AQueueBusyPastTheTargetWaitsForTheNextAdvance) {
  auto ax = scheduler.makeSerialQueue("moxel.hover.ax");
  ax->async([&] { scheduler.block(5); });
  ax->asyncAfter(0.5, record("behind the query"));

  scheduler.advance(1);
  EXPECT_DOUBLE_EQ(elapsed(), 1);
  EXPECT_THAT(ran, IsEmpty());
  const auto pending = scheduler.pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].queue, "moxel.hover.ax");
  EXPECT_DOUBLE_EQ(pending[0].dueSeconds, kStart + 0.5);
  EXPECT_DOUBLE_EQ(pending[0].startSeconds, kStart + 5);

  scheduler.advance(4);
  EXPECT_THAT(ran, ElementsAre(Ran{"behind the query", 5}));
}

// The test body stands on the main thread: blocking there holds the main queue only.
TEST_F(SimSchedulerTest, BlockOutsideWorkHoldsTheMainQueue) {
  auto other = scheduler.makeSerialQueue("moxel.other");
  other->asyncAfter(1, record("other"));
  scheduler.mainQueue().asyncAfter(1, record("main"));

  scheduler.block(3);
  EXPECT_DOUBLE_EQ(elapsed(), 3);
  EXPECT_THAT(ran, ElementsAre(Ran{"other", 1}));
  scheduler.advance(0);
  EXPECT_THAT(ran, ElementsAre(Ran{"other", 1}, Ran{"main", 3}));
}

// Main work waiting for a file that another queue finishes: the others run meanwhile at their
// own times, main's own work waits, and the wait ends when the answer is in or at its deadline.
TEST_F(SimSchedulerTest, WaitUntilRunsTheOtherQueuesUntilDoneOrTheDeadline) {
  auto writer = scheduler.makeSerialQueue("moxel.writer");
  const struct {
    double finishAfter;  // seconds the writer needs
    bool done;
    double waited;
  } cases[] = {{0.5, true, 0.5}, {5, false, 3}};
  for (const auto& c : cases) {
    ran.clear();
    const double start = elapsed();
    bool finished = false;
    std::optional<bool> answer;
    scheduler.mainQueue().async([&] {
      writer->asyncAfter(c.finishAfter, [&] {
        finished = true;
        scheduler.mainQueue().async(record("completion on main"));
      });
      answer = scheduler.waitUntil(3, [&] { return finished; });
      ran.push_back({"wait over", elapsed() - start});
    });
    scheduler.advance(0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.done);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front(), (Ran{"wait over", c.waited}));
    scheduler.advance(c.finishAfter);
    EXPECT_EQ(ran.back().what, "completion on main");
  }

  // The test itself may wait on the main thread too.
  bool finished = false;
  writer->asyncAfter(0.25, [&] { finished = true; });
  const double before = elapsed();
  EXPECT_TRUE(scheduler.waitUntil(3, [&] { return finished; }));
  EXPECT_DOUBLE_EQ(elapsed() - before, 0.25);
  EXPECT_FALSE(scheduler.waitUntil(1, [] { return false; }));
  EXPECT_DOUBLE_EQ(elapsed() - before, 1.25);
}

TEST_F(SimSchedulerTest, PendingWorkKeepsItsQueueAliveAfterTheOwnerLetsGo) {
  auto queue = scheduler.makeSerialQueue("moxel.screenshot-saver");
  std::string label;
  bool wasCurrent = false;
  Queue* raw = queue.get();
  queue->asyncAfter(1, [&] {
    label = raw->label();
    wasCurrent = raw->isCurrent();
  });
  queue.reset();

  scheduler.advance(1);
  EXPECT_EQ(label, "moxel.screenshot-saver");
  EXPECT_TRUE(wasCurrent);
}

TEST(SimSchedulerLifetime, AQueueOutlivingItsSchedulerDropsWhatIsPosted) {
  SimClock clock{kStart, CivilTime{2026, 1, 5, 14, 0, 0, 0}, std::chrono::hours{1}};
  auto scheduler = std::make_unique<SimScheduler>(clock);
  auto queue = scheduler->makeSerialQueue("moxel.q");
  auto kept = std::make_shared<int>(0);
  queue->asyncAfter(1, [kept] { ++*kept; });
  scheduler.reset();

  EXPECT_EQ(kept.use_count(), 1) << "pending work goes with the scheduler";
  queue->async([kept] { ++*kept; });
  EXPECT_FALSE(queue->isCurrent());
  EXPECT_EQ(*kept, 0);
}

TEST_F(SimSchedulerTest, OneShotTimerFiresOnceAndEnds) {
  auto timer = scheduler.scheduleTimer(scheduler.mainQueue(), 2, false, record("timer"));
  EXPECT_TRUE(timer.isActive());
  scheduler.advance(1.999);
  EXPECT_THAT(ran, IsEmpty());
  scheduler.advance(10);
  EXPECT_THAT(ran, ElementsAre(Ran{"timer", 2}));
  EXPECT_FALSE(timer.isActive());
}

TEST_F(SimSchedulerTest, RepeatingTimerKeepsAFixedRate) {
  auto queue = scheduler.makeSerialQueue("moxel.q");
  scheduler.advance(0.25);  // the schedule counts from when the timer is made
  auto timer = scheduler.scheduleTimer(*queue, 1, true, [&] {
    ran.push_back({"tick", elapsed()});
    scheduler.block(0.3);  // slow work does not push the next firing back
  });
  scheduler.advance(3);
  EXPECT_THAT(ran, ElementsAre(Ran{"tick", 1.25}, Ran{"tick", 2.25}, Ran{"tick", 3.25}));
  EXPECT_TRUE(timer.isActive());
}

TEST_F(SimSchedulerTest, FiringsMissedWhileTheQueueIsBusyCollapseIntoOne) {
  auto queue = scheduler.makeSerialQueue("moxel.q");
  auto timer = scheduler.scheduleTimer(*queue, 1, true, record("tick"));
  queue->asyncAfter(0.5, [&] { scheduler.block(2.2); });  // busy until 2.7

  scheduler.advance(4.5);
  EXPECT_THAT(ran, ElementsAre(Ran{"tick", 2.7}, Ran{"tick", 3}, Ran{"tick", 4}));
}

TEST_F(SimSchedulerTest, DroppingOrCancellingATimerStopsIt) {
  auto dropped = std::make_unique<TimerHandle>(
      scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, record("dropped")));
  auto cancelled = scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, record("cancelled"));
  TimerHandle selfCancelling;
  selfCancelling = scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, [&] {
    ran.push_back({"self", elapsed()});
    selfCancelling.cancel();
  });
  // Moving a handle onto one that holds a timer cancels the old timer.
  auto replaced = scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, record("replaced"));
  replaced = scheduler.scheduleTimer(scheduler.mainQueue(), 1.5, false, record("replacement"));

  scheduler.advance(1);
  dropped.reset();
  cancelled.cancel();
  scheduler.advance(5);
  EXPECT_THAT(ran, ElementsAre(Ran{"dropped", 1}, Ran{"cancelled", 1}, Ran{"self", 1},
                               Ran{"replacement", 1.5}));
  EXPECT_THAT(scheduler.pending(), IsEmpty());
}

TEST_F(SimSchedulerTest, ACancelledTimerLetsGoOfItsWork) {
  auto captured = std::make_shared<int>(0);
  auto timer = scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, [captured] {});
  timer.cancel();
  scheduler.advance(0);
  EXPECT_EQ(captured.use_count(), 1);
}

// Ten steps of 0.1 s must reach a deadline of 1 s exactly, not fall short by a rounding error.
TEST_F(SimSchedulerTest, WorkDueExactlyAtTheTargetRuns) {
  struct Row {
    double interval;
    int steps;
  };
  for (const Row row : {Row{0.1, 10}, Row{0.03, 100}, Row{1.0 / 60, 60}, Row{0.45, 7}}) {
    SCOPED_TRACE(row.interval);
    ran.clear();
    const double startedAt = elapsed();
    int ticks = 0;
    auto timer =
        scheduler.scheduleTimer(scheduler.mainQueue(), row.interval, true, [&] { ++ticks; });
    scheduler.mainQueue().asyncAfter(row.interval * row.steps, record("deadline"));
    for (int step = 1; step <= row.steps; ++step) {
      scheduler.advance(row.interval);
      ASSERT_EQ(ticks, step) << "after step " << step;
    }
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_NEAR(ran[0].at - startedAt, row.interval * row.steps, 1e-6);
  }
}

TEST_F(SimSchedulerTest, AdvanceClockOnlyLeavesOverdueWorkForTheNextAdvance) {
  scheduler.mainQueue().asyncAfter(1, record("overdue"));
  auto timer = scheduler.scheduleTimer(scheduler.mainQueue(), 2, true, record("tick"));

  scheduler.advanceClockOnly(5.5);
  EXPECT_DOUBLE_EQ(elapsed(), 5.5);
  EXPECT_THAT(ran, IsEmpty());

  scheduler.advance(0);
  // Both run late, at the time it now is; the timer then goes back to its schedule.
  EXPECT_THAT(ran, ElementsAre(Ran{"overdue", 5.5}, Ran{"tick", 5.5}));
  scheduler.advance(0.5);
  EXPECT_EQ(ran.back(), (Ran{"tick", 6}));
}

TEST_F(SimSchedulerTest, AdvanceToRunsUpToAnAbsoluteTime) {
  scheduler.mainQueue().asyncAfter(3, record("at 3"));
  scheduler.advanceTo(kStart + 3);
  EXPECT_THAT(ran, ElementsAre(Ran{"at 3", 3}));
  EXPECT_THROW(scheduler.advanceTo(kStart + 2), std::invalid_argument);
  EXPECT_THROW(scheduler.advance(-1), std::invalid_argument);
}

TEST_F(SimSchedulerTest, RunUntilIdleRunsEverythingAndEndsWhenTheQueuesDo) {
  auto ax = scheduler.makeSerialQueue("moxel.hover.ax");
  scheduler.mainQueue().asyncAfter(30, record("late"));
  auto once = scheduler.scheduleTimer(scheduler.mainQueue(), 10, false, record("timer"));
  ax->asyncAfter(40, [&] {
    scheduler.block(2);
    scheduler.mainQueue().async(record("answer"));
  });

  scheduler.runUntilIdle();
  EXPECT_THAT(ran, ElementsAre(Ran{"timer", 10}, Ran{"late", 30}, Ran{"answer", 42}));
  EXPECT_DOUBLE_EQ(elapsed(), 42);
  EXPECT_THAT(scheduler.pending(), IsEmpty());
}

TEST_F(SimSchedulerTest, RunUntilIdleFailsLoudlyOnARepeatingTimer) {
  auto poll = scheduler.makeSerialQueue("vesk.screenshot-monitor");
  auto timer = scheduler.scheduleTimer(*poll, 0.03, true, [] {});
  scheduler.mainQueue().asyncAfter(1, record("one-shot"));

  try {
    scheduler.runUntilIdle();
    FAIL() << "runUntilIdle returned with a repeating timer pending";
  } catch (const std::logic_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("repeating timer every 0.03 s"));
    EXPECT_THAT(error.what(), HasSubstr("\"vesk.screenshot-monitor\""));
  }
  // What could run before only the timer was left did run.
  EXPECT_THAT(ran, ElementsAre(Ran{"one-shot", 1}));

  timer.cancel();
  EXPECT_NO_THROW(scheduler.runUntilIdle());
}

TEST_F(SimSchedulerTest, WorkThatNeverStopsPostingFailsInsteadOfHanging) {
  std::function<void()> again = [&] { scheduler.mainQueue().async(again); };
  scheduler.mainQueue().async(again);
  EXPECT_THROW(scheduler.advance(1), std::logic_error);
}

TEST_F(SimSchedulerTest, TestControlsRefuseToRunFromInsideWork) {
  std::vector<std::string> refused;
  scheduler.mainQueue().async([&] {
    for (auto& [name, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"advance", [&] { scheduler.advance(1); }},
             {"advanceTo", [&] { scheduler.advanceTo(kStart + 5); }},
             {"runUntilIdle", [&] { scheduler.runUntilIdle(); }},
             {"advanceClockOnly", [&] { scheduler.advanceClockOnly(1); }},
         }) {
      try {
        call();
      } catch (const std::logic_error&) {
        refused.push_back(name);
      }
    }
  });
  scheduler.advance(0);
  EXPECT_THAT(refused, ElementsAre("advance", "advanceTo", "runUntilIdle", "advanceClockOnly"));
  EXPECT_DOUBLE_EQ(elapsed(), 0);
}

TEST_F(SimSchedulerTest, WorkThatThrowsLeavesTheSchedulerUsable) {
  auto queue = scheduler.makeSerialQueue("moxel.q");
  queue->async([&] {
    scheduler.block(1);
    throw std::runtime_error("boom");
  });
  queue->async(record("next"));
  EXPECT_THROW(scheduler.advance(0), std::runtime_error);
  EXPECT_TRUE(scheduler.mainQueue().isCurrent());
  scheduler.advance(2);
  EXPECT_THAT(ran, ElementsAre(Ran{"next", 1}));
}

TEST_F(SimSchedulerTest, PendingDescribesWhatWaits) {
  auto queue = scheduler.makeSerialQueue("moxel.recorder");
  auto timer = scheduler.scheduleTimer(*queue, 5, true, [] {});
  scheduler.mainQueue().asyncAfter(2, [] {});

  const auto pending = scheduler.pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].queue, "main");
  EXPECT_EQ(pending[0].kind, PendingWork::Kind::work);
  EXPECT_DOUBLE_EQ(pending[0].dueSeconds, kStart + 2);
  EXPECT_EQ(pending[1].queue, "moxel.recorder");
  EXPECT_EQ(pending[1].kind, PendingWork::Kind::timer);
  EXPECT_TRUE(pending[1].repeats);
  EXPECT_DOUBLE_EQ(pending[1].intervalSeconds, 5);
  std::ostringstream text;
  text << pending[1];
  EXPECT_EQ(text.str(), "repeating timer every 5 s on \"moxel.recorder\", due at 100005 s");
}

}  // namespace
}  // namespace moxel::sim

namespace moxel::sim {
namespace {

// Idle timers cost nothing to go through: while only they would fire, their firings are passed
// over, all but the last before other work, which each timer sees at its own time. Whatever
// happens (work posted or run, a test control) makes them fire again.
TEST_F(SimSchedulerTest, IdleTimersArePassedOverUntilOtherWorkAndSeeTheirLastFiring) {
  auto poller = scheduler.makeSerialQueue("moxel.poller");
  int pollerFirings = 0;
  auto fast = scheduler.scheduleTimer(scheduler.mainQueue(), 0.01, true, [&] {
    ran.push_back({"fast", elapsed()});
    scheduler.markFiringIdle();
  });
  auto slow = scheduler.scheduleTimer(*poller, 0.03, true, [&] {
    ++pollerFirings;
    scheduler.markFiringIdle();
  });
  scheduler.mainQueue().asyncAfter(3600, record("work"));

  const std::uint64_t before = scheduler.piecesRun();
  scheduler.advance(7200);
  // Each timer fires once to say it is idle, once more just before the work (at its own
  // firing time), once after it, and once before the end: a handful, not hundreds of thousands.
  EXPECT_LE(scheduler.piecesRun() - before, 12u);
  EXPECT_LE(pollerFirings, 5);
  ASSERT_GE(ran.size(), 4u);
  EXPECT_EQ(ran[0], (Ran{"fast", 0.01}));
  // The last firing before the work comes at its place on the timer's schedule, and the
  // work wakes the timer for the firing after it.
  const auto work = std::find(ran.begin(), ran.end(), Ran{"work", 3600});
  ASSERT_NE(work, ran.end());
  ASSERT_NE(work + 1, ran.end());
  EXPECT_EQ(*(work - 1), (Ran{"fast", 3599.99}));
  EXPECT_EQ(*(work + 1), (Ran{"fast", 3600}));
  EXPECT_EQ(ran.back(), (Ran{"fast", 7200}));
  EXPECT_EQ(scheduler.nextWorkTime(), std::nullopt);
  EXPECT_EQ(clock.monotonicSeconds(), kStart + 7200);
}

TEST_F(SimSchedulerTest, ATimerThatIsNotIdleFiresEveryTime) {
  int idleFirings = 0;
  int busyFirings = 0;
  auto idle = scheduler.scheduleTimer(scheduler.mainQueue(), 0.01, true, [&] {
    ++idleFirings;
    scheduler.markFiringIdle();
  });
  auto busy = scheduler.scheduleTimer(scheduler.mainQueue(), 0.5, true, [&] { ++busyFirings; });
  scheduler.advance(100);
  EXPECT_EQ(busyFirings, 200);
  // The busy timer wakes the idle one each time: it fires before it (its last passed-over
  // firing) and once after, never all hundred and fifty in between.
  EXPECT_LE(idleFirings, 2 * 200 + 2);
  EXPECT_GE(idleFirings, 200);
  ASSERT_TRUE(scheduler.nextWorkTime().has_value());
  EXPECT_NEAR(secondsFromSimTime(*scheduler.nextWorkTime()) - kStart, 100.5, 1e-9);
}

TEST_F(SimSchedulerTest, WorkPostedFromOutsideWakesIdleTimers) {
  std::vector<double> firings;
  bool changed = false;
  auto timer = scheduler.scheduleTimer(scheduler.mainQueue(), 1, true, [&] {
    firings.push_back(elapsed());
    // Idle unless the thing it watches changed; it changes without any work posted.
    if (!changed) scheduler.markFiringIdle();
    changed = false;
  });
  scheduler.advance(10);
  ASSERT_FALSE(firings.empty());
  const std::size_t quiet = firings.size();
  EXPECT_LT(quiet, 10u);
  // A change the test makes directly: the next advance lets the timer look again, on time.
  changed = true;
  scheduler.advance(0.5);
  scheduler.advance(1);
  ASSERT_GT(firings.size(), quiet);
  EXPECT_NEAR(firings[quiet], 11, 1e-9);
}

}  // namespace
}  // namespace moxel::sim
