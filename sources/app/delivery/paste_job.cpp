// The paste job's steps up to ⌘V, and the running registry the host keeps. What happens after
// ⌘V (the guard, the outcome and the restore) lives in paste_outcome.cpp.
#include "app/delivery/paste_job.h"

#include <algorithm>
#include <utility>

#include "app/delivery/ax_node.h"
#include "app/delivery/pasted_folder.h"
#include "app/delivery/terminal_applications.h"
#include "kit/moxel_log.h"

namespace moxel {

namespace Keys {

void tap(KeyEvents& keys, Queue& mainQueue, const PastePolicy::KeyRoute& route,
         std::int64_t keyCode, ModifierFlags flags, std::function<void()> done) {
  auto post = [&keys, route](const KeyEvent& event) {
    if (route.kind == PastePolicy::KeyRoute::Kind::process)
      keys.postToProcess(route.processID, event);
    else
      keys.postToSession(event);
  };
  post({keyCode, flags, true});
  mainQueue.asyncAfter(tapGapSeconds, [post, keyCode, flags, done = std::move(done)] {
    post({keyCode, flags, false});
    if (done) done();
  });
}

}  // namespace Keys

// PasteDelivery

std::shared_ptr<PasteDelivery> PasteDelivery::make(int cards) {
  return std::make_shared<PasteDelivery>(Passkey{}, cards);
}

PasteDelivery::PasteDelivery(Passkey, int cards) : cards_(std::max(cards, 1)) {}

bool PasteDelivery::moreToFollow() const {
  return unsent_ > 0 || (!finished_ && started_ < cards_);
}

// PasteJob

std::shared_ptr<PasteJob> PasteJob::make(PasteJobs& jobs, HeldScreenshot screenshot,
                                         std::optional<ProcessId> pid,
                                         std::optional<AccessibilityElement> element,
                                         PasteTarget::Surface surface, bool collapseSelection,
                                         bool verify, PasteboardSnapshot snapshot,
                                         Completion completion,
                                         std::shared_ptr<PasteDelivery> delivery) {
  if (!delivery) delivery = PasteDelivery::make(1);
  return std::make_shared<PasteJob>(Passkey{}, jobs, std::move(screenshot), pid, std::move(element),
                                    surface, collapseSelection, verify, std::move(snapshot),
                                    std::move(completion), std::move(delivery));
}

PasteJob::PasteJob(Passkey, PasteJobs& jobs, HeldScreenshot screenshot,
                   std::optional<ProcessId> pid, std::optional<AccessibilityElement> element,
                   PasteTarget::Surface surface, bool collapseSelection, bool verify,
                   PasteboardSnapshot snapshot, Completion completion,
                   std::shared_ptr<PasteDelivery> delivery)
    : jobs_(jobs),
      jobsAlive_(jobs.alive_),
      screenshot_(std::move(screenshot)),
      pid_(pid),
      element_(std::move(element)),
      surface_(surface),
      collapseSelection_(collapseSelection),
      verify_(verify),
      snapshot_(std::move(snapshot)),
      completion_(std::move(completion)),
      pasteDelivery_(std::move(delivery)) {}

double PasteJob::now() const {
  return jobs_.platform().clock.monotonicSeconds();
}

void PasteJob::log(const std::string& line) const {
  logDiagnostic(jobs_.platform().systemLog, line);
}

void PasteJob::after(double seconds, std::function<void(PasteJob&)> work) {
  jobs_.platform().scheduler.mainQueue().asyncAfter(
      seconds, [self = shared_from_this(), alive = jobsAlive_, work = std::move(work)] {
        if (alive.expired() || self->stopped_) return;
        work(*self);
      });
}

void PasteJob::complete(const PasteTarget::Outcome& outcome) {
  if (completed_) return;
  completed_ = true;
  // Cleared before the call, so that whatever the callback sets off cannot report twice.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(outcome);
}

std::optional<ProcessId> PasteJob::frontmostPID() const {
  const Platform& platform = jobs_.platform();
  Accessibility& ax = platform.accessibility;
  const AccessibilityElement systemWide = ax.systemWideElement();
  ax.setMessagingTimeout(systemWide, focusedApplicationTimeoutSeconds);
  const auto focused = ax.elementAttribute(systemWide, "AXFocusedApplication");
  if (focused.ok() && !focused.value->isNull()) {
    const auto pid = ax.processId(*focused.value);
    if (pid.ok() && *pid.value > 0) return *pid.value;
  }
  if (const auto front = platform.runningApplications.frontmostApplication()) return front->pid;
  return std::nullopt;
}

void PasteJob::start() {
  if (started_) return;
  started_ = true;
  ++pasteDelivery_->started_;
  const Platform& platform = jobs_.platform();

  terminal_ = surface_ == PasteTarget::Surface::terminal ||
              PasteTarget::isTerminalApplication(platform.runningApplications, pid_);

  // Everything that can fail is settled before the pasteboard is touched.
  std::optional<PromisedPasteboardItem::Payload> payload;
  if (const auto& movie = screenshot_.movie()) {
    payload = PromisedPasteboardItem::payloadFor(screenshot_, platform.imageCodec,
                                                 terminal_ ? movie : std::nullopt);
    if (terminal_) delivery_ = PasteTarget::Delivery::path(*movie);
  } else {
    payload = PromisedPasteboardItem::payloadFor(screenshot_, platform.imageCodec, std::nullopt);
    if (payload && terminal_) {
      // A terminal takes a path, so the card has to become a file that outlives the paste.
      const auto saved =
          PasteTarget::saveForTerminal(screenshot_, jobs_.finderTarget(), platform.locations);
      payload = saved ? PromisedPasteboardItem::payloadFor(screenshot_, platform.imageCodec, saved)
                      : std::nullopt;
      if (saved) delivery_ = PasteTarget::Delivery::path(*saved);
    }
  }
  if (!payload) {
    complete(PasteTarget::Outcome::failed());
    cleanUp();
    return;
  }

  std::optional<std::string> sourceBundleID;
  if (const auto own =
          platform.runningApplications.application(platform.runningApplications.currentProcessId()))
    sourceBundleID = own->bundleIdentifier;
  promise_ =
      PromisedPasteboardItem::make(std::move(*payload), platform.clock, std::move(sourceBundleID));
  unsent_ = true;
  ++pasteDelivery_->unsent_;
  jobs_.add(shared_from_this());

  if (verify_ && !terminal_) {
    jobs_.probeQueue().async([self = shared_from_this(), alive = jobsAlive_] {
      if (alive.expired()) return;
      Accessibility& ax = self->jobs_.platform().accessibility;
      std::optional<AccessibilityElement> element;
      if (self->pid_) {
        if (const auto focused = AXNode::focused(ax, *self->pid_)) element = focused->element();
      }
      if (!element) element = self->element_;
      auto probe = PasteTarget::AcceptanceProbe::make(ax, element);
      self->jobs_.platform().scheduler.mainQueue().async(
          [self, alive, probe = std::move(probe)]() mutable {
            if (alive.expired()) return;
            self->probe_ = std::move(probe);
            self->probeReady_ = true;
          });
    });
  } else {
    probeReady_ = true;
  }

  waitForMouseUp(now());
}

void PasteJob::waitForMouseUp(double since) {
  const Platform& platform = jobs_.platform();
  const double t = now();
  const double elapsed = t - since;
  const bool buttonsDown = platform.inputState.pressedMouseButtons() != 0;
  if (terminal_) {
    const PasteboardChangeCount count = platform.pasteboard.changeCount();
    if (settleCount_ && *settleCount_ != count) settleChangedAt_ = t;
    settleCount_ = count;
    // A session without any mouse-up has nothing to settle from.
    const double sinceMouseUp = platform.inputState.secondsSinceLastEvent(EventType::leftMouseUp)
                                    .value_or(PastePolicy::TerminalSettle{}.afterMouseUp);
    std::optional<double> sinceChange;
    if (settleChangedAt_) sinceChange = t - *settleChangedAt_;
    if (PastePolicy::TerminalSettle{}.step(elapsed, buttonsDown, sinceMouseUp, sinceChange) ==
        PastePolicy::MouseUpStep::proceed) {
      bringTargetForward(t, false);
      return;
    }
  } else {
    const bool waitedLongEnough = elapsed >= PastePolicy::mouseUpTimeout;
    if (PastePolicy::mouseUpStep(elapsed, buttonsDown) == PastePolicy::MouseUpStep::proceed &&
        (probeReady_ || waitedLongEnough)) {
      after(PastePolicy::afterMouseUpDelay,
            [](PasteJob& job) { job.bringTargetForward(job.now(), false); });
      return;
    }
  }
  after(PastePolicy::mouseUpPollInterval, [since](PasteJob& job) { job.waitForMouseUp(since); });
}

void PasteJob::bringTargetForward(double since, bool asked) {
  const Platform& platform = jobs_.platform();
  const auto front = frontmostPID();
  if (PastePolicy::needsActivation(pid_, front) && now() - since < PastePolicy::activationTimeout &&
      platform.runningApplications.application(*pid_)) {
    if (!asked) {
      log("paste: activating target pid=" + std::to_string(*pid_) +
          " (front pid=" + std::to_string(front.value_or(-1)) + ")");
      platform.runningApplications.activate(*pid_);
    }
    after(activationPollSeconds, [since](PasteJob& job) { job.bringTargetForward(since, true); });
    return;
  }
  collapseAndPaste();
}

void PasteJob::collapseAndPaste() {
  const PastePolicy::KeyRoute route = PastePolicy::keyRoute(pid_, frontmostPID());
  std::vector<std::int64_t> keys;
  if (!terminal_ && collapseSelection_) keys.push_back(key_code::rightArrow);
  if (dismissEditor) keys.push_back(key_code::escape);
  const double pause =
      dismissEditor ? PastePolicy::dismissToPasteDelay : PastePolicy::collapseToPasteDelay;
  pressKeys(route, std::move(keys), 0, pause);
}

void PasteJob::pressKeys(const PastePolicy::KeyRoute& route, std::vector<std::int64_t> keys,
                         std::size_t index, double pause) {
  if (index == keys.size()) {
    after(pause, [](PasteJob& job) { job.send(); });
    return;
  }
  // Each key goes down once the previous one is up.
  const Platform& platform = jobs_.platform();
  const std::int64_t key = keys[index];
  Keys::tap(platform.keyEvents, platform.scheduler.mainQueue(), route, key, 0,
            [self = shared_from_this(), alive = jobsAlive_, route, keys = std::move(keys), index,
             pause]() mutable {
              if (alive.expired() || self->stopped_) return;
              self->pressKeys(route, std::move(keys), index + 1, pause);
            });
}

void PasteJob::send() {
  if (!promise_) return;
  const Platform& platform = jobs_.platform();
  noteWrite(promise_->write(platform.pasteboard));
  const PastePolicy::KeyRoute route = PastePolicy::keyRoute(pid_, frontmostPID());
  Keys::tap(platform.keyEvents, platform.scheduler.mainQueue(), route, key_code::v,
            modifier::command | modifier::deviceLeftCommand,
            [self = shared_from_this(), alive = jobsAlive_, route] {
              if (alive.expired() || self->stopped_) return;
              self->sentAt_ = self->now();
              self->log(std::string("paste: sent ⌘V via ") +
                        (route.kind == PastePolicy::KeyRoute::Kind::process ? "pid" : "session") +
                        " (target pid " + std::to_string(self->pid_.value_or(-1)) + ", " +
                        (self->terminal_ ? "path" : "image") + ")");
              self->guardClipboard();
              self->pollOutcome();
              self->pollRestore();
            });
}

void PasteJob::noteWrite(PasteboardChangeCount count) {
  changeCount_ = count;
  written_ = true;
  pasteDelivery_->writes_.insert(count);
  pasteDelivery_->lastWriter_ = this;
  jobs_.jobWrites_.insert(count);
  if (unsent_) {
    unsent_ = false;
    --pasteDelivery_->unsent_;
  }
}

void PasteJob::cleanUp() {
  if (!completed_) return;
  if (sentAt_ != 0 && !restoreDone_) return;
  if (unsent_) {
    unsent_ = false;
    --pasteDelivery_->unsent_;
  }
  if (pasteDelivery_->lastWriter_ == this) pasteDelivery_->lastWriter_ = nullptr;
  promise_.reset();
  jobs_.remove(*this);
}

// PasteJobs

PasteJobs::PasteJobs(const Platform& platform, FinderTarget& finderTarget)
    : platform_(platform),
      finderTarget_(finderTarget),
      probeQueue_(platform.scheduler.makeSerialQueue(std::string(PasteTarget::probeQueueLabel))) {}

PasteJobs::~PasteJobs() = default;

void PasteJobs::add(std::shared_ptr<PasteJob> job) {
  running_.push_back(std::move(job));
}

void PasteJobs::remove(const PasteJob& job) {
  std::erase_if(running_, [&job](const auto& entry) { return entry.get() == &job; });
  // With nobody left to confuse, the record of whose writes were whose can go.
  if (running_.empty()) jobWrites_.clear();
}

bool PasteJobs::isRunning(const PasteJob& job) const {
  return std::any_of(running_.begin(), running_.end(),
                     [&job](const auto& entry) { return entry.get() == &job; });
}

std::shared_ptr<PasteJob> PasteJobs::stillRestoring() const {
  for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
    if ((*it)->isRestoring()) return *it;
  }
  return nullptr;
}

bool PasteJobs::wroteByAnyJob(PasteboardChangeCount count) const {
  return jobWrites_.contains(count);
}

void PasteJobs::restoreAllAtTermination() {
  // Taken out first: a restore must not find itself in a list that changes under it.
  const auto jobs = std::move(running_);
  running_.clear();
  for (const auto& job : jobs) job->restoreNow();
  jobWrites_.clear();
}

}  // namespace moxel
