// The screen-recording capability: ⌘⇧6 (or the status menu) records the display under the
// pointer through a zoomable, pointer-following view, with ink, an outline, a timer pill and an
// enlarged pointer, and hands the finished movie to the companion as a card with its poster.
// It runs the start and stop of each recording, claims the screen from the host while one
// runs, and claims the capture interface while an ink tool is in hand.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capabilities/recording/cursor_scale.h"
#include "capabilities/recording/ink_overlay.h"
#include "capabilities/recording/recording_frame.h"
#include "capabilities/recording/recording_input.h"
#include "capabilities/recording/recording_leftovers.h"
#include "capabilities/recording/screen_recorder.h"
#include "kit/capability.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"
#include "kit/permissions.h"
#include "platform/platform.h"

namespace moxel {

class RecordingCapability final : public Capability,
                                  public std::enable_shared_from_this<RecordingCapability> {
 public:
  enum class State { idle, starting, recording, stopping };

  static constexpr float cursorEnlargement = 1.75f;
  static constexpr int posterMaxSide = 1200;
  static constexpr double posterScale = 2.0;
  // A movie's dated name: "Screen Recording 2026-01-05 at 14.00.38.mov".
  static constexpr std::string_view movieBaseName = "Screen Recording";
  static constexpr std::string_view movieExtension = "mov";
  // How long a quit or a switch-off waits for the movie to be finished.
  static constexpr double finishWaitSeconds = 3.0;

  // Only sets up an idle instance: no host, no event tap, no recorder. Each recording gets a
  // recorder from `makeRecorder`, a screen recorder when none is given.
  explicit RecordingCapability(const Platform& platform, RecorderFactory makeRecorder = {});
  ~RecordingCapability() override;

  // The same description for every instance and the whole run.
  static const CapabilityManifest& staticManifest();
  static std::string inkOwner() { return staticManifest().id + ".ink"; }

  const CapabilityManifest& manifest() const override { return staticManifest(); }
  void recoverLeftovers(MoxelHost& host) override;
  void activate(std::weak_ptr<MoxelHost> host) override;
  void deactivate() override;
  MenuItems menuItems() override;
  DefaultsKeys defaultsKeys() const override { return CursorScale::defaultsKeys(); }

  State state() const { return state_; }
  // What the recording shows while it runs, for the tests and the scenario's snapshots.
  RecordingFrame* frame() { return frame_.get(); }
  InkOverlay* ink() { return ink_.get(); }
  Recorder* recorder() { return recorder_.get(); }

 private:
  void toggle();
  void begin();
  // `waitForFile`: the main thread waits for the movie, which then stays in the captures
  // folder and is not carried.
  void finish(bool waitForFile);
  void settleStop(const std::shared_ptr<Recorder>& recorder, const std::shared_ptr<MoxelHost>& host,
                  Recorder::Stopped stopped);
  // Carries the movie; `notice` is said after the card's own hint.
  void handOver(const std::filesystem::path& movie, const std::optional<std::string>& notice);
  void showInk(DisplayId display);
  void closeInk();
  void startCompleted(const std::shared_ptr<Recorder>& recorder, DisplayId display,
                      std::optional<Recorder::Failure> failure);
  void releaseScreen(const std::shared_ptr<MoxelHost>& host);

  Platform platform_;
  MoxelLog log_;
  Permissions permissions_;
  Folders folders_;
  CursorScale cursorScale_;
  RecordingLeftovers leftovers_;
  RecorderFactory makeRecorder_;
  std::weak_ptr<MoxelHost> host_;
  std::unique_ptr<RecordingInput> input_;
  std::shared_ptr<Recorder> recorder_;
  std::unique_ptr<RecordingFrame> frame_;
  std::unique_ptr<InkOverlay> ink_;
  State state_ = State::idle;
  // A stop asked for and not answered yet; a second finish waits on it instead of stopping
  // again.
  std::shared_ptr<Recorder> stopping_;
  bool handOverOnStop_ = true;
};

}  // namespace moxel
