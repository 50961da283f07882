// The scan itself. Remembered processes live in a vector sorted by pid: a few hundred binary
// searches per poll cost less than hashing, and sorting in place needs no memory of its own.
#include "screenshot-monitor/process_scanner.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace moxel {

ProcessScanner::ProcessScanner(const ProcessTable& table, const Clock& clock)
    : ProcessScanner(tableListing(table), tableClassifier(table), monotonicClock(clock)) {}

ProcessScanner::ProcessScanner(ListPids listPids, KindOf kindOf, Now now)
    : listPids_(std::move(listPids)),
      kindOf_(std::move(kindOf)),
      now_(std::move(now)),
      // So that the first scan is always a full one, whatever the clock reads.
      lastFullScan_(-std::numeric_limits<double>::infinity()) {
  known_.reserve(ScreenshotProcessScan::kInitialListingCapacity);
  next_.reserve(ScreenshotProcessScan::kInitialListingCapacity);
}

ProcessScanner::ListPids ProcessScanner::tableListing(const ProcessTable& table) {
  return [&table, buffer = std::vector<ProcessId>()]() mutable {
    return ScreenshotProcessScan::listPids(table, buffer);
  };
}

ProcessScanner::KindOf ProcessScanner::tableClassifier(const ProcessTable& table) {
  return [&table](ProcessId pid) { return ScreenshotProcessScan::kindOf(table, pid); };
}

ProcessScanner::Now ProcessScanner::monotonicClock(const Clock& clock) {
  return [&clock] { return clock.monotonicSeconds(); };
}

const ProcessScanner::Entry* ProcessScanner::findKnown(ProcessId pid) const {
  const auto at = std::lower_bound(known_.begin(), known_.end(), pid,
                                   [](const Known& k, ProcessId p) { return k.pid < p; });
  return at != known_.end() && at->pid == pid ? &at->entry : nullptr;
}

void ProcessScanner::scan(ScreenshotProcessScan& result) {
  const double t = now_();
  const bool full = t - lastFullScan_ >= fullScanInterval_;
  if (full) lastFullScan_ = t;

  const std::span<const ProcessId> pids = listPids_();
  next_.clear();
  next_.reserve(pids.size());
  result.screencapture.clear();
  result.screencaptureui.clear();

  for (const ProcessId pid : pids) {
    Entry entry;
    if (const Entry* old = findKnown(pid)) {
      entry.firstSeen = old->firstSeen;
      entry.kind = full || t - old->firstSeen < settleTime_ ? kindOf_(pid) : old->kind;
    } else {
      entry.firstSeen = t;
      entry.kind = kindOf_(pid);
    }
    next_.push_back({pid, entry});
    if (entry.kind == Kind::screencapture) result.screencapture.insert(pid);
    if (entry.kind == Kind::screencaptureui) result.screencaptureui.insert(pid);
  }

  // An introsort, not a stable sort: stable sorting borrows a buffer on every call. Should the
  // kernel ever list an id twice, one of its readings stands.
  std::sort(next_.begin(), next_.end(),
            [](const Known& a, const Known& b) { return a.pid < b.pid; });
  next_.erase(std::unique(next_.begin(), next_.end(),
                          [](const Known& a, const Known& b) { return a.pid == b.pid; }),
              next_.end());
  // Processes no longer listed are forgotten here: one that comes back with the same id is new.
  std::swap(known_, next_);
}

ScreenshotProcessScan ProcessScanner::scan() {
  ScreenshotProcessScan result;
  scan(result);
  return result;
}

}  // namespace moxel
