// Where work runs: the main queue, named serial queues and timers. Every piece of state lives on
// one queue and is touched only there; work hops between queues by posting, never by locking.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/timer_handle.h"

namespace moxel {

class Queue {
 public:
  virtual ~Queue() = default;

  virtual const std::string& label() const = 0;
  // Runs `work` on this queue after everything already posted to it.
  virtual void async(std::function<void()> work) = 0;
  // Runs `work` on this queue once `delaySeconds` have passed.
  virtual void asyncAfter(double delaySeconds, std::function<void()> work) = 0;
  // True while the caller runs on this queue.
  virtual bool isCurrent() const = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  virtual Queue& mainQueue() = 0;
  // A new serial queue; work posted to it runs in order, one piece at a time.
  virtual std::shared_ptr<Queue> makeSerialQueue(std::string label) = 0;
  // A timer firing on `queue` after `intervalSeconds`, and again every interval when `repeats`.
  // The timer stops when the handle is dropped or cancelled.
  [[nodiscard]] virtual TimerHandle scheduleTimer(Queue& queue, double intervalSeconds,
                                                  bool repeats, std::function<void()> work) = 0;
  // Called from work that waits in the platform (an accessibility query, a script): the queue it
  // runs on stays busy for that long, and what it posts happens that much later.
  virtual void block(double seconds) = 0;
  // Called from work that cannot return before work elsewhere is done (a movie being finished
  // while the application quits): the calling queue stays busy while the other queues go on,
  // until `done` answers true or `maxSeconds` have passed on the monotonic clock. Answers
  // whether `done` came true. Work posted to the waiting queue meanwhile runs after it.
  virtual bool waitUntil(double maxSeconds, const std::function<bool()>& done) = 0;
  // Called from a repeating timer's work when this firing found nothing to do and changed
  // nothing, so that its next firings will find the same until other work runs. A scheduler on
  // virtual time may then pass over those firings while the desktop is idle, running only the
  // last one before the next other work, so that idle time costs nothing to go through. A real
  // timer fires every time; there this does nothing.
  virtual void markFiringIdle() {}
};

}  // namespace moxel
