// An answer naming a button the alert lacks is used up and the default button pressed, as a
// user who misread the alert would still have to dismiss it.
#include "platform/sim/desktop/sim_alerts.h"

#include <algorithm>

namespace moxel::sim {

int SimAlerts::runModal(const AlertRequest& alert) {
  int index = 0;
  std::optional<std::string> answer;
  if (!answers_.empty()) {
    const auto& buttons = alert.buttons;
    const auto found = std::find(buttons.begin(), buttons.end(), answers_.front());
    if (found != buttons.end()) index = int(found - buttons.begin());
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  Shown shown{alert, alert.buttons.empty() ? std::string() : alert.buttons[std::size_t(index)],
              std::move(answer)};
  shown_.push_back(shown);
  if (onShown) onShown(shown);
  return index;
}

}  // namespace moxel::sim
