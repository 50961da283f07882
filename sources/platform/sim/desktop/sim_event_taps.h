// The simulated event system: the window server's path of an input event through the taps
// installed by this process and on to the application under the pointer. Events posted here
// travel only when the scheduler runs, one after another: an active tap holds the event until
// its queue has run the callback, so a swallowed event never reaches a later tap, and a tap
// that keeps the event too long is switched off as the platform does it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/event_tap.h"
#include "platform/permission_authority.h"
#include "platform/scheduler.h"

namespace moxel::sim {

class SimEventTaps final : public EventTaps {
 public:
  // How long an active tap may keep an event before the system switches it off.
  static constexpr double kDefaultActiveTapTimeoutSeconds = 1.0;

  SimEventTaps(const Clock& clock, Scheduler& scheduler, const PermissionAuthority& permissions);
  ~SimEventTaps() override;
  SimEventTaps(const SimEventTaps&) = delete;
  SimEventTaps& operator=(const SimEventTaps&) = delete;

  std::unique_ptr<EventTap> createTap(const EventTapOptions& options, Queue& queue,
                                      TapCallback callback) override;

  // The hardware's side: queues an event on the window server's path.
  void post(const InputEvent& event);

  struct TapInfo {
    std::uint64_t id = 0;
    TapKind kind = TapKind::listenOnly;
    EventMask mask = 0;
    bool enabled = false;
    std::string queueLabel;
  };
  // The live taps in the order an event reaches them.
  std::vector<TapInfo> taps() const;
  // The system switches the tap off and sends it `notice` (tapDisabledByTimeout or
  // tapDisabledByUserInput) on its queue.
  void disableTap(std::uint64_t id, EventType notice);
  void disableAllTaps(EventType notice);
  void setActiveTapTimeout(double seconds);
  // Receives every event that passed all taps, as the application under the pointer would.
  void setApplicationReceiver(std::function<void(const InputEvent&)> receiver);
  // Further receivers beside that one, for the parts of the desktop that stand for other
  // applications (each takes what is meant for it); removed by the id answered here.
  std::uint64_t addApplicationReceiver(std::function<void(const InputEvent&)> receiver);
  void removeApplicationReceiver(std::uint64_t id);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace moxel::sim
