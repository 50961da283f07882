// The fixture of the paste-job tests: the paste machinery over the simulated desktop, cards to
// paste, the user's own clipboard, and a look at the keys the job pressed, what it wrote to the
// pasteboard and what it logged, all on virtual time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/delivery/finder_target.h"
#include "app/delivery/paste_job.h"
#include "kit/finder.h"
#include "platform/sim/apps/sim_apps.h"
#include "support/sim_desktop_test.h"
#include "user_clipboard.h"

namespace moxel::paste_job_test {

using sim::SimPasteReading;

using delivery_clipboard::kCopier;
using delivery_clipboard::kUserText;

// One job's reports, in order.
struct Reports {
  std::vector<PasteTarget::Outcome> outcomes;
  std::vector<double> at;  // monotonic seconds of each
  int lateAccepted = 0;
};

class PasteJobTest : public delivery_clipboard::UserClipboardTest {
 protected:
  PasteJobTest()
      : finder_(platform().appleScript, platform().systemLog),
        finderTarget_(finder_, platform().accessibility, platform().locations, platform().clock,
                      platform().random, platform().imageCodec, platform().systemLog),
        jobs_(platform(), finderTarget_) {}

  PasteJobs& jobs() { return jobs_; }
  sim::SimApps& apps() { return sim().apps(); }
  sim::SimKeyEvents& keys() { return sim().desktop().keyEvents(); }
  sim::SimInput& input() { return sim().desktop().input(); }
  ProcessId ownPid() const { return 4242; }
  double now() { return platform().clock.monotonicSeconds(); }
  void run(double seconds) { sim().scheduler().advance(seconds); }
  // Runs in steps of 1 ms until `done` holds, at most `limit` seconds; answers whether it held.
  bool runUntil(const std::function<bool()>& done, double limit = 20) {
    const double end = now() + limit;
    while (!done()) {
      if (now() >= end) return false;
      run(0.001);
    }
    return true;
  }
  // Runs until the job has sent ⌘V.
  void runUntilSent(const PasteJob& job) {
    ASSERT_TRUE(runUntil([&job] { return job.sentAt() > 0; }, 5)) << "⌘V was never sent";
  }

  HeldScreenshot card() {
    return HeldScreenshot(platform().random.uuid(),
                          Image(8, 6, std::vector<std::uint32_t>(48, 0xFF336699u)), 2,
                          platform().clock.now(), false, 0, std::nullopt, std::nullopt);
  }
  HeldScreenshot movie(const std::filesystem::path& file) {
    return HeldScreenshot(platform().random.uuid(),
                          Image(8, 6, std::vector<std::uint32_t>(48, 0xFF000000u)), 2,
                          platform().clock.now(), true, 0, file, 3.0);
  }

  struct Options {
    std::optional<ProcessId> pid{};
    std::optional<AccessibilityElement> element{};
    PasteTarget::Surface surface = PasteTarget::Surface::field;
    bool collapseSelection = true;
    bool verify = true;
    bool dismissEditor = false;
    std::shared_ptr<PasteDelivery> delivery{};
    // Absent: the pasteboard as it is when the job is made.
    std::optional<PasteboardSnapshot> snapshot{};
    std::optional<HeldScreenshot> card{};
  };

  // A job made as the router makes it, with its reports kept in `reports`; not started.
  std::shared_ptr<PasteJob> makeJob(const Options& options, Reports& reports) {
    auto job = PasteJob::make(
        jobs_, options.card ? *options.card : card(), options.pid, options.element, options.surface,
        options.collapseSelection, options.verify,
        options.snapshot ? *options.snapshot : PasteboardSnapshot(board()),
        [this, &reports](const PasteTarget::Outcome& outcome) {
          reports.outcomes.push_back(outcome);
          reports.at.push_back(now());
        },
        options.delivery);
    job->dismissEditor = options.dismissEditor;
    job->lateAccepted = [&reports] { ++reports.lateAccepted; };
    return job;
  }
  std::shared_ptr<PasteJob> startJob(const Options& options, Reports& reports) {
    auto job = makeJob(options, reports);
    job->start();
    return job;
  }

  // The pasteboard's writes by this process: the cards, their rewrites and the restores.
  std::vector<sim::SimPasteboard::Write> ownWrites() {
    std::vector<sim::SimPasteboard::Write> writes;
    for (const auto& write : board().writes())
      if (write.writer == ownPid()) writes.push_back(write);
    return writes;
  }
  // Own writes that put a snapshot back rather than a card: they carry no transient marker.
  int restores() {
    int count = 0;
    for (const auto& write : ownWrites()) {
      bool marked = false;
      for (const auto& types : write.itemTypes)
        for (const auto& type : types) marked |= type == PastePolicy::transientMarkerTypes[0];
      count += !marked;
    }
    return count;
  }

  // Key downs that left this process, with their routes.
  std::vector<sim::SimKeyEvents::Post> keyDowns() {
    std::vector<sim::SimKeyEvents::Post> downs;
    for (const auto& post : keys().posts())
      if (post.event.isDown) downs.push_back(post);
    return downs;
  }
  std::vector<std::int64_t> keyDownCodes() {
    std::vector<std::int64_t> codes;
    for (const auto& post : keyDowns()) codes.push_back(post.event.keyCode);
    return codes;
  }

  std::vector<std::string> linesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : logLines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

 private:
  Finder finder_;
  FinderTarget finderTarget_;
  PasteJobs jobs_;
};

}  // namespace moxel::paste_job_test
