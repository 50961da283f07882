// Ownership of a scheduled timer. Dropping the handle cancels the timer, so a timer never
// outlives the object that asked for it and never calls into it after it is gone.
#pragma once

#include <memory>

namespace moxel {

class TimerHandle {
 public:
  struct State {
    bool cancelled = false;
    bool finished = false;  // a one-shot timer that has fired
  };

  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  TimerHandle(TimerHandle&&) noexcept = default;
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { cancel(); }

  void cancel() {
    if (state_) state_->cancelled = true;
    state_.reset();
  }
  // True while the timer may still fire.
  bool isActive() const { return state_ && !state_->cancelled && !state_->finished; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace moxel
