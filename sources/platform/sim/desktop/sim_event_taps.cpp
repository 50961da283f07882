// The route of one event through the taps. The route is walked on a queue of the window
// server's own; each active tap answers from its own queue, and the route resumes from there,
// so the virtual time a callback spent (a blocked main queue, a slow accessibility query) is
// what the window server sees too.
#include "platform/sim/desktop/sim_event_taps.h"

#include <algorithm>
#include <deque>

namespace moxel::sim {

namespace {

struct TapRecord {
  std::uint64_t id = 0;
  EventTapOptions options;
  Queue* queue = nullptr;
  TapCallback callback;
  bool enabled = true;
  bool removed = false;
};

bool wants(const TapRecord& tap, EventType type) {
  return (tap.options.mask & eventMaskBit(type)) != 0;
}

}  // namespace

struct SimEventTaps::Shared : std::enable_shared_from_this<SimEventTaps::Shared> {
  Shared(const Clock& systemClock, Scheduler& scheduler, const PermissionAuthority& authority)
      : clock(systemClock),
        permissions(authority),
        server(scheduler.makeSerialQueue("sim.window-server")) {}

  const Clock& clock;
  const PermissionAuthority& permissions;
  std::shared_ptr<Queue> server;
  std::vector<std::shared_ptr<TapRecord>> taps;  // in the order events reach them
  std::uint64_t nextId = 1;
  double activeTapTimeout = kDefaultActiveTapTimeoutSeconds;
  std::function<void(const InputEvent&)> receiver;
  std::vector<std::pair<std::uint64_t, std::function<void(const InputEvent&)>>> receivers;
  std::uint64_t nextReceiverId = 1;

  std::deque<InputEvent> pending;
  bool routeScheduled = false;
  // The event on its way and the taps it still has to pass.
  bool inFlight = false;
  InputEvent current;
  std::vector<std::shared_ptr<TapRecord>> route;
  std::size_t position = 0;

  void post(const InputEvent& event) {
    pending.push_back(event);
    scheduleRoute();
  }

  void scheduleRoute() {
    if (routeScheduled || inFlight) return;
    routeScheduled = true;
    server->async([weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->routeScheduled = false;
        self->startNext();
      }
    });
  }

  void startNext() {
    if (inFlight || pending.empty()) return;
    current = pending.front();
    pending.pop_front();
    inFlight = true;
    route = taps;
    position = 0;
    if (!permissions.isAccessibilityTrusted()) revokeAll();
    walk();
  }

  // Takes the current event past the remaining taps until an active one must answer.
  void walk() {
    while (position < route.size()) {
      std::shared_ptr<TapRecord> tap = route[position++];
      if (tap->removed || !tap->enabled || !wants(*tap, current.type)) continue;
      if (tap->options.kind == TapKind::listenOnly) {
        tap->queue->async([weak = std::weak_ptr<TapRecord>(tap), event = current] {
          auto t = weak.lock();
          if (t && !t->removed && t->callback) t->callback(event);
        });
        continue;
      }
      const double sentAt = clock.monotonicSeconds();
      tap->queue->async([weakSelf = weak_from_this(), weakTap = std::weak_ptr<TapRecord>(tap),
                         event = current, sentAt] {
        TapVerdict verdict = TapVerdict::pass;
        if (auto t = weakTap.lock(); t && !t->removed && t->callback) verdict = t->callback(event);
        auto self = weakSelf.lock();
        if (!self) return;
        self->server->async([weakSelf, weakTap, verdict, sentAt] {
          if (auto s = weakSelf.lock()) s->resume(weakTap.lock(), verdict, sentAt);
        });
      });
      return;
    }
    if (receiver) receiver(current);
    // A receiver may add or remove receivers while it runs: one removed meanwhile is skipped.
    std::vector<std::uint64_t> ids;
    for (const auto& entry : receivers) ids.push_back(entry.first);
    for (const std::uint64_t id : ids) {
      const auto found = std::find_if(receivers.begin(), receivers.end(),
                                      [id](const auto& entry) { return entry.first == id; });
      if (found == receivers.end()) continue;
      const auto other = found->second;
      other(current);
    }
    finish();
  }

  void resume(const std::shared_ptr<TapRecord>& tap, TapVerdict verdict, double sentAt) {
    const bool late = clock.monotonicSeconds() - sentAt > activeTapTimeout;
    if (late && tap && !tap->removed) {
      // Too slow: the system gives up on the tap and lets the event go on.
      disable(*tap, EventType::tapDisabledByTimeout);
    } else if (verdict == TapVerdict::swallow) {
      finish();
      return;
    }
    walk();
  }

  void finish() {
    inFlight = false;
    route.clear();
    if (!pending.empty()) scheduleRoute();
  }

  void disable(TapRecord& tap, EventType notice) {
    if (tap.removed) return;
    tap.enabled = false;
    InputEvent event;
    event.type = notice;
    event.timestampSeconds = clock.monotonicSeconds();
    tap.queue->async([weak = weak_from_this(), id = tap.id, event] {
      auto self = weak.lock();
      if (!self) return;
      for (const auto& t : self->taps) {
        if (t->id == id && !t->removed && t->callback) {
          const auto keep = t;  // the callback may remove its own tap
          keep->callback(event);
          return;
        }
      }
    });
  }

  // Without accessibility trust the system keeps no tap of this process running.
  void revokeAll() {
    for (const auto& tap : taps) {
      if (tap->enabled) disable(*tap, EventType::tapDisabledByUserInput);
    }
  }
};

namespace {

class SimEventTap final : public EventTap {
 public:
  SimEventTap(std::weak_ptr<SimEventTaps::Shared> shared, std::shared_ptr<TapRecord> record)
      : shared_(std::move(shared)), record_(std::move(record)) {}
  ~SimEventTap() override {
    // The callback stays with the record: it may be running right now, removing its own tap.
    record_->removed = true;
    if (auto shared = shared_.lock()) std::erase(shared->taps, record_);
  }

  void setEnabled(bool enabled) override {
    auto shared = shared_.lock();
    if (enabled && (!shared || !shared->permissions.isAccessibilityTrusted())) return;
    record_->enabled = enabled;
  }
  bool isEnabled() const override { return record_->enabled && !shared_.expired(); }

 private:
  std::weak_ptr<SimEventTaps::Shared> shared_;
  std::shared_ptr<TapRecord> record_;
};

}  // namespace

SimEventTaps::SimEventTaps(const Clock& clock, Scheduler& scheduler,
                           const PermissionAuthority& permissions)
    : shared_(std::make_shared<Shared>(clock, scheduler, permissions)) {}

SimEventTaps::~SimEventTaps() = default;

std::unique_ptr<EventTap> SimEventTaps::createTap(const EventTapOptions& options, Queue& queue,
                                                  TapCallback callback) {
  if (!shared_->permissions.isAccessibilityTrusted()) return nullptr;
  auto record = std::make_shared<TapRecord>();
  record->id = shared_->nextId++;
  record->options = options;
  record->queue = &queue;
  record->callback = std::move(callback);
  auto& taps = shared_->taps;
  if (options.placement == TapPlacement::head) {
    taps.insert(taps.begin(), record);
  } else {
    taps.push_back(record);
  }
  return std::make_unique<SimEventTap>(shared_, std::move(record));
}

void SimEventTaps::post(const InputEvent& event) {
  shared_->post(event);
}

std::vector<SimEventTaps::TapInfo> SimEventTaps::taps() const {
  std::vector<TapInfo> out;
  for (const auto& t : shared_->taps) {
    out.push_back({t->id, t->options.kind, t->options.mask, t->enabled, t->queue->label()});
  }
  return out;
}

void SimEventTaps::disableTap(std::uint64_t id, EventType notice) {
  for (const auto& t : shared_->taps) {
    if (t->id == id) shared_->disable(*t, notice);
  }
}

void SimEventTaps::disableAllTaps(EventType notice) {
  for (const auto& t : shared_->taps) shared_->disable(*t, notice);
}

void SimEventTaps::setActiveTapTimeout(double seconds) {
  shared_->activeTapTimeout = seconds;
}

void SimEventTaps::setApplicationReceiver(std::function<void(const InputEvent&)> receiver) {
  shared_->receiver = std::move(receiver);
}

std::uint64_t SimEventTaps::addApplicationReceiver(
    std::function<void(const InputEvent&)> receiver) {
  const std::uint64_t id = shared_->nextReceiverId++;
  shared_->receivers.emplace_back(id, std::move(receiver));
  return id;
}

void SimEventTaps::removeApplicationReceiver(std::uint64_t id) {
  std::erase_if(shared_->receivers, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace moxel::sim
