// The routes of a key. The session's route ends in the window server's own queue, which picks
// the frontmost application at that moment; from there, as from a direct post, the key hops to
// the main queue, where the receiving application handles it.
#include "platform/sim/desktop/sim_key_events.h"

#include <algorithm>
#include <iterator>

#include "platform/sim/desktop/sim_event_taps.h"
#include "platform/sim/desktop/sim_input.h"
#include "platform/sim/desktop/sim_running_applications.h"

namespace moxel::sim {

namespace {

bool isKey(EventType type) {
  return type == EventType::keyDown || type == EventType::keyUp;
}

}  // namespace

SimKeyEvents::SimKeyEvents(const Clock& clock, Scheduler& scheduler,
                           const PermissionAuthority& permissions,
                           const SimRunningApplications& applications, SimEventTaps& taps,
                           const SimInput& input)
    : clock_(clock),
      scheduler_(scheduler),
      permissions_(permissions),
      applications_(applications),
      taps_(taps),
      input_(input) {
  receiverId_ = taps_.addApplicationReceiver([this](const InputEvent& event) {
    if (!isKey(event.type)) return;
    if (keyWindowOwner_ && applications_.application(*keyWindowOwner_)) {
      deliver(*keyWindowOwner_, event, false);
      return;
    }
    const auto front = applications_.frontmostApplication();
    if (front) deliver(front->pid, event, false);
  });
}

SimKeyEvents::~SimKeyEvents() {
  *alive_ = false;
  taps_.removeApplicationReceiver(receiverId_);
}

KeyPostStatus SimKeyEvents::postToSession(const KeyEvent& event) {
  const KeyPostStatus status =
      permissions_.isAccessibilityTrusted() ? KeyPostStatus::posted : KeyPostStatus::denied;
  posts_.push_back({Route::session, 0, event, clock_.monotonicSeconds(), status});
  if (status == KeyPostStatus::posted) taps_.post(make(event));
  return status;
}

KeyPostStatus SimKeyEvents::postToProcess(ProcessId pid, const KeyEvent& event) {
  const KeyPostStatus status =
      permissions_.isAccessibilityTrusted() ? KeyPostStatus::posted : KeyPostStatus::denied;
  posts_.push_back({Route::process, pid, event, clock_.monotonicSeconds(), status});
  if (status == KeyPostStatus::posted) deliver(pid, make(event), true);
  return status;
}

void SimKeyEvents::setKeyHandler(ProcessId pid, KeyHandler handler) {
  if (handler) {
    handlers_.insert_or_assign(pid, std::move(handler));
  } else {
    handlers_.erase(pid);
  }
}

std::vector<SimKeyEvents::Delivery> SimKeyEvents::deliveriesTo(ProcessId pid) const {
  std::vector<Delivery> to;
  std::copy_if(deliveries_.begin(), deliveries_.end(), std::back_inserter(to),
               [pid](const Delivery& delivery) { return delivery.pid == pid; });
  return to;
}

InputEvent SimKeyEvents::make(const KeyEvent& event) const {
  InputEvent input;
  input.type = event.isDown ? EventType::keyDown : EventType::keyUp;
  // A keyboard event made by a program carries the pointer's position like a typed one.
  input.location = input_.location();
  input.timestampSeconds = clock_.monotonicSeconds();
  input.flags = event.flags;
  input.keyCode = event.keyCode;
  return input;
}

void SimKeyEvents::deliver(ProcessId pid, const InputEvent& event, bool pastTheTaps) {
  scheduler_.mainQueue().async([this, alive = alive_, pid, event, pastTheTaps] {
    if (!*alive || !applications_.application(pid)) return;
    deliveries_.push_back({pid, event, pastTheTaps, clock_.monotonicSeconds()});
    const auto handler = handlers_.find(pid);
    if (handler == handlers_.end()) return;
    // The handler may replace itself while it runs.
    const KeyHandler run = handler->second;
    run(event);
  });
}

}  // namespace moxel::sim
