// Every start and stop answer carries the recorder it came from: an answer from a recorder that
// is no longer the current one never changes the current recording, and a late successful start
// of a dropped recorder stops it and removes its file, so nothing is left running or half-kept.
#include "capabilities/recording/recording_capability.h"

#include <cmath>
#include <sstream>
#include <string>
#include <system_error>

#include "kit/action_menu_item.h"

namespace moxel {
namespace {

const std::string kOwner = "moxel.screen-recording";
constexpr const char* kMovieBase = "Screen Recording";
constexpr const char* kMovieExtension = "mov";
constexpr const char* kLostHint = "recording couldn't be saved";
constexpr const char* kCouldNotStartHint = "recording couldn't start";

std::string wholePoints(Rect area) {
  const double x0 = std::floor(area.x), y0 = std::floor(area.y);
  const double x1 = std::ceil(area.maxX()), y1 = std::ceil(area.maxY());
  std::ostringstream text;
  text << "(" << x0 << ", " << y0 << ", " << (x1 - x0) << ", " << (y1 - y0) << ")";
  return text.str();
}

}  // namespace

RecordingCapability::RecordingCapability(const Platform& platform, RecorderFactory makeRecorder)
    : platform_(platform),
      log_(platform.environment, platform.systemLog),
      permissions_(platform.permissions, platform.defaults, platform.workspace),
      folders_(platform.clock, platform.workspace, platform.folderChooser, platform.locations),
      cursorScale_(platform.privateFrameworks, platform.defaults),
      makeRecorder_(std::move(makeRecorder)) {
  if (!makeRecorder_) {
    makeRecorder_ = [platform] { return ScreenRecorder::make(platform); };
  }
}

RecordingCapability::~RecordingCapability() {
  // The tap calls into this object; it goes first.
  input_.reset();
}

const CapabilityManifest& RecordingCapability::staticManifest() {
  static const CapabilityManifest manifest = [] {
    const std::string record = "⌘⇧6", pen = "⌘⇧7", highlighter = "⌘⇧8";
    return CapabilityManifest{
        .id = "moxel.screen-recording",
        .name = "Screen Recording",
        .summary = record +
                   " to record. ⌥ + scroll zooms, hold ⌥ to move the view, tap ⌥ twice for the "
                   "whole screen, " +
                   pen + " / " + highlighter + " to draw.",
        .version = "1.0",
        .permissions = {Permission::screenRecording, Permission::accessibility},
        .shortcuts = {record, pen, highlighter},
    };
  }();
  return manifest;
}

void RecordingCapability::activate(std::weak_ptr<MoxelHost> host) {
  host_ = std::move(host);
  cursorScale_.restore();
  if (auto owner = host_.lock()) recoverLeftovers(*owner);
  auto input =
      std::make_unique<RecordingInput>(platform_.eventTaps, platform_.scheduler, platform_.clock);
  std::weak_ptr<RecordingCapability> weak = weak_from_this();
  input->onToggle = [weak] {
    if (auto self = weak.lock()) self->toggle();
  };
  input->onZoom = [weak](double step) {
    if (auto self = weak.lock(); self && self->recorder_) self->recorder_->zoom(step);
  };
  input->onResetZoom = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->recorder_) self->recorder_->resetZoom();
    self->log_.write("⌥⌥ — back to the whole screen");
  };
  input->isRecording = [weak] {
    auto self = weak.lock();
    return self && self->state_ == State::recording;
  };
  input->onInkKey = [weak](InkKey key) {
    auto self = weak.lock();
    return self && self->ink_ && self->ink_->press(key);
  };
  input->onOptionChanged = [weak](bool held) {
    auto self = weak.lock();
    if (!self || !self->recorder_) return;
    self->recorder_->setFollowing(held);
    self->log_.write(std::string("⌥ ") + (held ? "down" : "up") + " — recorded area " +
                     wholePoints(self->recorder_->area()));
  };
  if (!input->start()) {
    log_.write("recording shortcut unavailable — grant Accessibility and relaunch");
  }
  input_ = std::move(input);
}

void RecordingCapability::deactivate() {
  if (state_ != State::idle) finish(true);
  cursorScale_.restore();
  if (input_) input_->stop();
  input_.reset();
  // The ink's claim on the capture interface goes whatever state the ink was in.
  if (auto host = host_.lock()) host->setCaptureUIVisible(false, inkOwner());
  host_.reset();
}

MenuItems RecordingCapability::menuItems() {
  // An instance that is not active has nothing to offer.
  if (!input_) return {};
  std::weak_ptr<RecordingCapability> weak = weak_from_this();
  const auto toggleAction = [weak] {
    if (auto self = weak.lock()) self->toggle();
  };
  MenuItems items;
  switch (state_) {
    case State::idle:
      items.push_back(makeActionMenuItem("Record Screen (⌘⇧6)", true, toggleAction));
      break;
    case State::starting:
      items.push_back(makeActionMenuItem("Starting Recording…", false, toggleAction));
      break;
    case State::recording:
      items.push_back(makeActionMenuItem("Stop Recording (⌘⇧6)", true, toggleAction));
      break;
    case State::stopping:
      items.push_back(makeActionMenuItem("Saving Recording…", false, toggleAction));
      break;
  }
  if (state_ == State::recording && ink_) {
    for (const auto& [title, key] : {std::pair{"Pen (⌘⇧7)", InkKey::pen},
                                     std::pair{"Highlighter (⌘⇧8)", InkKey::highlighter}}) {
      auto item = makeActionMenuItem(title, true, [weak, inkKey = key] {
        if (auto self = weak.lock(); self && self->ink_) self->ink_->press(inkKey);
      });
      item->checked =
          ink_->ink().tool() == (key == InkKey::pen ? InkTool::pen : InkTool::highlighter);
      items.push_back(std::move(item));
    }
  }
  return items;
}

void RecordingCapability::toggle() {
  if (state_ == State::idle) {
    begin();
  } else if (state_ == State::recording) {
    finish(false);
  }
}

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
      folders_.captureURL(kMovieBase, kMovieExtension, platform_.clock.now(), folder);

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

std::optional<RecordingCapability::Poster> RecordingCapability::poster(
    const std::filesystem::path& movie) {
  const auto duration = platform_.movies.duration(movie);
  const double seconds = duration.value_or(0);
  const double at = duration ? std::min(seconds / 2, 0.3) : 0;
  auto frame = platform_.movies.frame(movie, at, posterMaxSide);
  if (!frame) return std::nullopt;
  return Poster{std::move(frame->image), seconds};
}

void RecordingCapability::handOver(const std::filesystem::path& movie,
                                   const std::optional<std::string>& notice) {
  const auto shown = poster(movie);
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

// A run that ended without its quit path (a crash, a kill) may have left a movie under its
// temporary name: the pieces written until then, or a movie finished but not yet in place.
// Each is put under its visible name, never over another file, and kept for Restore; one that
// holds nothing that plays is removed. Every outcome is logged.
void RecordingCapability::recoverLeftovers(MoxelHost& host) {
  const auto folder = host.capturesFolder();
  for (const UnfinishedMovie& left : platform_.movies.unfinishedMovies(folder)) {
    const auto movie = placeLeftover(left, folder);
    if (!movie) continue;
    const auto shown = poster(*movie);
    logDiagnostic(platform_.systemLog,
                  "recording left by an earlier run, kept for Restore: " + movie->string());
    if (shown) {
      host.keepRecordingForRestore(*movie, shown->image, posterScale, shown->durationSeconds,
                                   platform_.clock.now());
    }
  }
}

std::optional<std::filesystem::path> RecordingCapability::placeLeftover(
    const UnfinishedMovie& left, const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::equivalent(left.file, left.destination, error)) {
    // Stopped between the final link and the removal of the temporary name.
    std::filesystem::remove(left.file, error);
    return left.destination;
  }
  if (!platform_.movies.salvage(left.file)) {
    std::filesystem::remove(left.file, error);
    logDiagnostic(platform_.systemLog,
                  "recording left by an earlier run holds nothing that plays, removed: " +
                      left.file.string());
    return std::nullopt;
  }
  // A link never replaces what is at its name.
  std::filesystem::create_hard_link(left.file, left.destination, error);
  if (!error) {
    std::filesystem::remove(left.file, error);
    return left.destination;
  }
  // Its name was taken meanwhile: the movie takes the next free one.
  auto movie = folders_.placeCaptureFile(kMovieBase, kMovieExtension, platform_.clock.now(), folder,
                                         left.file, error);
  if (!movie) {
    logDiagnostic(platform_.systemLog, "recording left by an earlier run could not be put in " +
                                           folder.string() + " (" + error.message() +
                                           "); it stays as " + left.file.string());
  }
  return movie;
}

}  // namespace moxel
