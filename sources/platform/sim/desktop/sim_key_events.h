// Synthesized key presses on the simulated desktop, and the last step of every key's way: the
// application that receives it. A press posted to the session joins the typed keys on their way
// through the event taps and then reaches whichever application is frontmost when the window
// server hands it on; a press posted to a process skips all that and lands in the process's
// queue. Applications that react to keys register a handler here; every key that reached a
// running application is logged, handler or not, so a test sees where each press went.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/key_events.h"
#include "platform/permission_authority.h"
#include "platform/scheduler.h"

namespace moxel::sim {

class SimEventTaps;
class SimInput;
class SimRunningApplications;

class SimKeyEvents final : public KeyEvents {
 public:
  SimKeyEvents(const Clock& clock, Scheduler& scheduler, const PermissionAuthority& permissions,
               const SimRunningApplications& applications, SimEventTaps& taps,
               const SimInput& input);
  ~SimKeyEvents() override;
  SimKeyEvents(const SimKeyEvents&) = delete;
  SimKeyEvents& operator=(const SimKeyEvents&) = delete;

  KeyPostStatus postToSession(const KeyEvent& event) override;
  KeyPostStatus postToProcess(ProcessId pid, const KeyEvent& event) override;

  // What the application with that pid does with a key down or up that reached it; runs on the
  // main queue, where the simulated applications live. An empty handler removes it.
  using KeyHandler = std::function<void(const InputEvent&)>;
  void setKeyHandler(ProcessId pid, KeyHandler handler);

  // A non-activating window of `pid` is the key window: typed keys go to that process rather
  // than to the frontmost application, as they go to a floating input panel. Absent: to the
  // frontmost application again.
  void setKeyWindowOwner(std::optional<ProcessId> pid) { keyWindowOwner_ = pid; }

  // Looking in from a test.

  enum class Route { session, process };
  struct Post {
    Route route = Route::session;
    ProcessId pid = 0;  // the process asked for; 0 for the session
    KeyEvent event;
    double atSeconds = 0;  // monotonic
    KeyPostStatus status = KeyPostStatus::posted;
  };
  struct Delivery {
    ProcessId pid = 0;
    InputEvent event;
    // Posted to the process: no tap saw it.
    bool pastTheTaps = false;
    double atSeconds = 0;
  };
  const std::vector<Post>& posts() const { return posts_; }
  // Keys that reached an application, typed or synthesized, oldest first.
  const std::vector<Delivery>& deliveries() const { return deliveries_; }
  std::vector<Delivery> deliveriesTo(ProcessId pid) const;

 private:
  InputEvent make(const KeyEvent& event) const;
  void deliver(ProcessId pid, const InputEvent& event, bool pastTheTaps);

  const Clock& clock_;
  Scheduler& scheduler_;
  const PermissionAuthority& permissions_;
  const SimRunningApplications& applications_;
  SimEventTaps& taps_;
  const SimInput& input_;
  std::uint64_t receiverId_ = 0;
  std::unordered_map<ProcessId, KeyHandler> handlers_;
  std::optional<ProcessId> keyWindowOwner_;
  std::vector<Post> posts_;
  std::vector<Delivery> deliveries_;
  // Deliveries on their way do nothing once this is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel::sim
