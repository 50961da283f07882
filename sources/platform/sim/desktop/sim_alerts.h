// Simulated modal alerts. No one is there to click, so a scenario or a test queues the titles
// of the buttons to press, in order; an alert with no answer queued takes its default button.
// Every alert shown is kept with the button it got.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/alerts.h"

namespace moxel::sim {

class SimAlerts final : public Alerts {
 public:
  int runModal(const AlertRequest& alert) override;

  struct Shown {
    AlertRequest alert;
    std::string pressed;
    // The answer that was waiting and is now used up, whether the alert had that button or
    // not; absent when none was.
    std::optional<std::string> answer{};
  };
  // Test controls.
  void answer(std::string buttonTitle) { answers_.push_back(std::move(buttonTitle)); }
  const std::vector<Shown>& shown() const { return shown_; }
  // Told of each alert as it is answered.
  std::function<void(const Shown&)> onShown;

 private:
  std::deque<std::string> answers_;
  std::vector<Shown> shown_;
};

}  // namespace moxel::sim
