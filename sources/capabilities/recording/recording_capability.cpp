// The recording capability's manifest, its menu items and the shortcuts it listens to while
// active; the recordings themselves run in recording_session.cpp, and what a killed run left is
// recovered by RecordingLeftovers.
#include "capabilities/recording/recording_capability.h"

#include <cmath>
#include <sstream>
#include <string>
#include <system_error>

#include "kit/action_menu_item.h"

namespace moxel {
namespace {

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
      leftovers_(platform),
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

void RecordingCapability::recoverLeftovers(MoxelHost& host) {
  leftovers_.recover(host);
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

}  // namespace moxel
