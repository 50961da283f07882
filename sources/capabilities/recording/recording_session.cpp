// A recording from its shortcut to its card: the start and stop of the recorder, the frame and
// the ink while it runs, the claims on the screen, and the finished movie handed over. Every
// start and stop answer carries the recorder it came from: an answer from a recorder that is no
// longer the current one never changes the current recording, and a late successful start of a
// dropped recorder stops it and removes its file, so nothing is left running or half-kept.
#include <algorithm>
#include <string>
#include <system_error>

#include "capabilities/recording/recording_capability.h"
#include "capabilities/recording/recording_poster.h"

namespace moxel {
namespace {

const std::string kOwner = "moxel.screen-recording";
constexpr const char* kLostHint = "recording couldn't be saved";
constexpr const char* kCouldNotStartHint = "recording couldn't start";

}  // namespace

void RecordingCapability::begin() {
  auto host = host_.lock();
  if (!host) return;
  if (!permissions_.screenRecording()) {
    permissions_.openScreenRecordingSettings();
    return;
  }
  const auto displays = platform_.displays.displays();
  DisplayId display = 0;
  const auto pointer = platform_.screenCaptureService.pointerLocation().value_or(Point{});
  for (const auto& d : displays) {
    if (d.isPrimary && display == 0) display = d.id;
  }
  for (const auto& d : displays) {
    if (d.bounds.contains(pointer)) {
      display = d.id;
      break;
    }
  }
  const auto folder = host->capturesFolder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const auto movie =
      folders_.captureURL(movieBaseName, movieExtension, platform_.clock.now(), folder);

  state_ = State::starting;
  host->setExclusive(true, kOwner);
  frame_ = std::make_unique<RecordingFrame>(platform_, display);
  std::shared_ptr<Recorder> recorder = makeRecorder_();
  std::weak_ptr<RecordingCapability> weak = weak_from_this();
  std::weak_ptr<Recorder> weakRecorder = recorder;
  auto& main = platform_.scheduler.mainQueue();
  recorder->onStoppedUnexpectedly = [weak, weakRecorder, &main](const std::string& error) {
    main.async([weak, weakRecorder, error] {
      auto self = weak.lock();
      if (!self) return;
      self->log_.write("recording stopped by the system: " + error);
      if (self->recorder_ && self->recorder_ == weakRecorder.lock()) self->finish(false);
    });
  };
  recorder->onWriterFailed = [weak, weakRecorder, &main, movie](const std::string& error) {
    main.async([weak, weakRecorder, error, movie] {
      auto self = weak.lock();
      if (!self) return;
      logDiagnostic(self->platform_.systemLog,
                    "recording could not be written to " + movie.string() + ": " + error);
      // The stop answers what was kept of the movie, and the user is told there.
      if (self->recorder_ && self->recorder_ == weakRecorder.lock()) self->finish(false);
    });
  };
  recorder_ = recorder;
  frame_->show([weakRecorder] {
    auto alive = weakRecorder.lock();
    return alive ? alive->area() : Rect{};
  });
  log_.write("recording display " + std::to_string(display) + " → " + movie.filename().string());
  recorder->start(display, {frame_->panel().windowId()}, movie,
                  [weak, recorder, display](std::optional<Recorder::Failure> failure) {
                    if (auto self = weak.lock()) {
                      self->startCompleted(recorder, display, std::move(failure));
                    } else if (!failure) {
                      recorder->stop([](Recorder::Stopped stopped) {
                        std::error_code removal;
                        if (stopped.movie) std::filesystem::remove(*stopped.movie, removal);
                      });
                    }
                  });
}

void RecordingCapability::startCompleted(const std::shared_ptr<Recorder>& recorder,
                                         DisplayId display,
                                         std::optional<Recorder::Failure> failure) {
  const bool current = recorder == recorder_ && state_ == State::starting;
  if (!current) {
    // An answer for a recording that was given up meanwhile: whatever it started ends here.
    // A recorder already asked to stop is settled by that stop; it is never stopped twice.
    if (!failure && recorder != stopping_ && !recorder->stopped()) {
      recorder->stop([](Recorder::Stopped stopped) {
        std::error_code ignored;
        if (stopped.movie) std::filesystem::remove(*stopped.movie, ignored);
      });
    }
    return;
  }
  if (failure) {
    // Always logged: it is a failure the user saw.
    logDiagnostic(platform_.systemLog, "recording failed to start: " + failure->description);
    if (frame_) frame_->close();
    frame_.reset();
    recorder_.reset();
    state_ = State::idle;
    if (auto host = host_.lock()) {
      host->setExclusive(false, kOwner);
      host->recordingNotice(kCouldNotStartHint);
    }
    return;
  }
  state_ = State::recording;
  cursorScale_.enlarge(cursorEnlargement);
  showInk(display);
}

void RecordingCapability::showInk(DisplayId display) {
  ink_ = std::make_unique<InkOverlay>(platform_, display);
  std::weak_ptr<RecordingCapability> weak = weak_from_this();
  ink_->onToolChanged = [weak](std::optional<InkTool> tool) {
    auto self = weak.lock();
    if (!self) return;
    if (self->frame_) self->frame_->setTool(tool);
    if (auto host = self->host_.lock()) host->setCaptureUIVisible(tool.has_value(), inkOwner());
  };
  ink_->window().orderFront();
}

void RecordingCapability::closeInk() {
  if (ink_) ink_->close();
  ink_.reset();
  if (frame_) frame_->setTool(std::nullopt);
  if (auto host = host_.lock()) host->setCaptureUIVisible(false, inkOwner());
}

void RecordingCapability::releaseScreen(const std::shared_ptr<MoxelHost>& host) {
  if (host) host->setExclusive(false, kOwner);
}

void RecordingCapability::finish(bool waitForFile) {
  auto host = host_.lock();
  // A finish that keeps the movie in the folder wins over one that hands it over.
  if (waitForFile) handOverOnStop_ = false;
  if (!stopping_) {
    if (!recorder_) {
      state_ = State::idle;
      releaseScreen(host);
      return;
    }
    state_ = State::stopping;
    closeInk();
    cursorScale_.restore();
    if (frame_) frame_->close();
    frame_.reset();
    auto recorder = recorder_;
    stopping_ = recorder;
    handOverOnStop_ = !waitForFile;
    std::weak_ptr<RecordingCapability> weak = weak_from_this();
    std::weak_ptr<MoxelHost> weakHost = host;
    recorder->stop([weak, recorder, weakHost](Recorder::Stopped stopped) {
      if (auto self = weak.lock()) self->settleStop(recorder, weakHost.lock(), std::move(stopped));
    });
  }
  // Otherwise a stop is on its way already; it settles this finish too.
  if (!waitForFile) return;
  const auto pending = stopping_;
  const bool settled = platform_.scheduler.waitUntil(
      finishWaitSeconds, [pending] { return pending->stopped().has_value(); });
  if (settled) {
    settleStop(pending, host, *pending->stopped());
  } else {
    logDiagnostic(platform_.systemLog, "recording not finished after " +
                                           std::to_string(int(finishWaitSeconds)) +
                                           " s; its movie may be missing");
  }
}

void RecordingCapability::settleStop(const std::shared_ptr<Recorder>& recorder,
                                     const std::shared_ptr<MoxelHost>& host,
                                     Recorder::Stopped stopped) {
  // Each stop is settled once: by a finish that waited for it, or by its completion.
  if (stopping_ != recorder) return;
  stopping_.reset();
  if (recorder_ == recorder) {
    recorder_.reset();
    state_ = State::idle;
    releaseScreen(host);
  }
  if (stopped.lostBecause) {
    logDiagnostic(platform_.systemLog, "recording could not be saved: " + *stopped.lostBecause);
    if (host) host->recordingNotice(kLostHint);
  }
  if (!stopped.movie) return;
  std::optional<std::string> notice;
  if (stopped.cutShortBecause) {
    notice = "recording stopped: " + *stopped.cutShortBecause;
    logDiagnostic(platform_.systemLog,
                  *notice + "; what was recorded until then is kept: " + stopped.movie->string());
  }
  log_.write("recording saved: " + stopped.movie->string());
  if (!handOverOnStop_ || host_.expired()) return;
  std::weak_ptr<RecordingCapability> weak = weak_from_this();
  platform_.scheduler.mainQueue().async([weak, movie = *stopped.movie, notice] {
    if (auto self = weak.lock()) self->handOver(movie, notice);
  });
}

void RecordingCapability::handOver(const std::filesystem::path& movie,
                                   const std::optional<std::string>& notice) {
  const auto shown = recordingPoster(platform_.movies, movie, posterMaxSide);
  auto host = host_.lock();
  if (shown && host) {
    host->carryRecording(movie, shown->image, posterScale, shown->durationSeconds);
  } else {
    // No poster, or nobody to carry it: the movie is shown where it lies.
    platform_.workspace.revealInFinder(movie.string());
  }
  // Said over the card's own hint, which would tell nothing of the part that is missing.
  if (notice && host) host->recordingNotice(*notice);
}

}  // namespace moxel
