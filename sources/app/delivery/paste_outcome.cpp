// What a paste job watches after ⌘V: a pasteboard overwritten before the target read the card,
// whether the target took it, and when the user's clipboard goes back. Nothing tells a paste
// whether it landed, so all three judge by what can be measured: the reads of the promise, the
// pasteboard's change count and the target field's signature.
//
// Writes by paste jobs are told apart from everybody else's. A later card of the same
// delivery (or the next delivery's first card) is neither an overwrite to undo nor a terminal's
// copy of its selection to adopt: the job that wrote it holds the pasteboard from then on. And
// the user's clipboard goes back only once, after the last card of a delivery.
#include <cstdio>
#include <string>

#include "app/delivery/paste_job.h"

namespace moxel {

void PasteJob::guardClipboard() {
  reconcileClipboard();
  if (guarding_ && !restoreDone_ && promise_ && now() - sentAt_ < PastePolicy::overwriteWindow)
    after(guardIntervalSeconds, [](PasteJob& job) { job.guardClipboard(); });
}

void PasteJob::reconcileClipboard() {
  if (!guarding_ || sentAt_ <= 0 || restoreDone_ || !promise_) return;
  Pasteboard& pasteboard = jobs_.platform().pasteboard;
  const PasteboardChangeCount count = pasteboard.changeCount();
  if (count == changeCount_) return;
  if (jobs_.wroteByAnyJob(count)) {
    // Another paste took the pasteboard over; it guards and restores from here on.
    guarding_ = false;
    return;
  }
  switch (PastePolicy::overwriteStep(now() - sentAt_, promise_->reads(), rewrites_, terminal_)) {
    case PastePolicy::OverwriteStep::rewrite:
      ++rewrites_;
      noteWrite(promise_->write(pasteboard));
      log("paste: clipboard was overwritten before the paste was read → wrote the screenshot "
          "again");
      break;
    case PastePolicy::OverwriteStep::adopt:
      changeCount_ = count;
      pasteDelivery_->writes_.insert(count);
      log("paste: selection copied after the paste → still restoring the clipboard");
      break;
    case PastePolicy::OverwriteStep::leave:
      guarding_ = false;
      break;
  }
}

void PasteJob::pollOutcome() {
  if (completed_ || !promise_) return;
  const bool hasProbe = probe_ && !probe_->isMultiline();
  const PastePolicy::OutcomeRules rules(hasProbe, surface_ == PasteTarget::Surface::canvas ||
                                                      surface_ == PasteTarget::Surface::document);
  const int reads = promise_->reads();
  switch (rules.evaluate(now() - sentAt_, reads, probeChanged_)) {
    case PastePolicy::Outcome::pending:
      if (hasProbe && !probeCheckInFlight_ && now() - lastProbeCheck_ >= probeCheckIntervalSeconds)
        startProbeCheck();
      after(outcomePollSeconds, [](PasteJob& job) { job.pollOutcome(); });
      return;
    case PastePolicy::Outcome::accepted:
      log("paste: accepted (reads=" + std::to_string(reads) +
          " probe=" + (probeChanged_ ? "changed" : "-") + ")");
      complete(PasteTarget::Outcome::accepted(delivery_));
      break;
    case PastePolicy::Outcome::rejected:
      log("paste: field unchanged → rejected");
      complete(PasteTarget::Outcome::rejected());
      break;
    case PastePolicy::Outcome::failed:
      log("paste: nothing read the pasteboard yet → failed (still watching for a late read)");
      failedWithReads_ = reads;
      complete(PasteTarget::Outcome::failed());
      break;
  }
  cleanUp();
}

void PasteJob::startProbeCheck() {
  probeCheckInFlight_ = true;
  lastProbeCheck_ = now();
  // The probe holds only elements and numbers; a copy goes to the probe queue and only the
  // answer comes back.
  jobs_.probeQueue().async([self = shared_from_this(), alive = jobsAlive_, probe = *probe_] {
    if (alive.expired()) return;
    const bool changed = probe.changed(self->jobs_.platform().accessibility);
    self->jobs_.platform().scheduler.mainQueue().async([self, alive, changed] {
      if (alive.expired()) return;
      self->probeCheckInFlight_ = false;
      if (changed) self->probeChanged_ = true;
    });
  });
}

void PasteJob::pollRestore() {
  if (!promise_) return;
  Pasteboard& pasteboard = jobs_.platform().pasteboard;

  if (failedWithReads_ && promise_->reads() > *failedWithReads_ && lateAccepted) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", now() - sentAt_);
    log(std::string("paste: read ") + seconds + "s after ⌘V → it landed late");
    auto late = std::move(lateAccepted);
    lateAccepted = nullptr;
    late();
  }

  reconcileClipboard();

  if (pasteDelivery_->lastWriter() != this) {
    // A later card of this delivery is on the pasteboard now; its job puts the clipboard back
    // once that card has had its chance to be read.
    finishRestore();
    return;
  }

  const std::optional<double> lastReadAt = promise_->lastReadAt();
  std::optional<double> sinceLastRead;
  if (lastReadAt) sinceLastRead = now() - *lastReadAt;
  const bool unchanged = pasteboard.changeCount() == changeCount_;
  switch (PastePolicy::RestoreRules{}.step(now() - sentAt_, sinceLastRead, unchanged)) {
    case PastePolicy::RestoreStep::restore:
      // Putting the clipboard back now would take the next card's place before it is written.
      if (pasteDelivery_->moreToFollow()) break;
      snapshot_.restore(pasteboard);
      finishRestore();
      return;
    case PastePolicy::RestoreStep::abandon:
      finishRestore();
      return;
    case PastePolicy::RestoreStep::wait:
      break;
  }
  after(restorePollSeconds, [](PasteJob& job) { job.pollRestore(); });
}

void PasteJob::finishRestore() {
  restoreDone_ = true;
  cleanUp();
}

void PasteJob::restoreNow() {
  if (written_ && !restoreDone_ && pasteDelivery_->lastWriter() == this) {
    Pasteboard& pasteboard = jobs_.platform().pasteboard;
    // Only while the pasteboard still holds this delivery's card (or the terminal copy it
    // adopted); anything written since is somebody else's and stays.
    if (pasteDelivery_->wrote(pasteboard.changeCount())) snapshot_.restore(pasteboard);
  }
  restoreDone_ = true;
  stopped_ = true;
  promise_.reset();
}

}  // namespace moxel
