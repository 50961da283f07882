// A host that keeps what the screenshots capability asks of it, in order, with the virtual
// time of each call, so a test checks the capability's side of the contract on its own.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/moxel_host.h"
#include "platform/clock.h"

namespace moxel::test {

class RecordingHost final : public MoxelHost {
 public:
  struct Shot {
    Image image;
    double scale = 0;
    Date capturedAt;
    bool kept = false;
    // Monotonic seconds of the call.
    double atSeconds = 0;
    // The private file the capability wrote the picture to.
    std::optional<std::filesystem::path> file{};
  };

  RecordingHost(const Clock& clock, std::filesystem::path capturesFolder)
      : clock_(clock), capturesFolder_(std::move(capturesFolder)) {}

  using MoxelHost::carry;
  void carry(Image image, double scale, Date capturedAt, bool kept,
             std::optional<std::filesystem::path> file) override {
    carried_.push_back(
        {std::move(image), scale, capturedAt, kept, clock_.monotonicSeconds(), std::move(file)});
    calls.push_back(kept ? "carry kept" : "carry");
  }
  void keptCopyFailed(Date) override { calls.push_back("kept copy failed"); }
  void carryRecording(std::filesystem::path, Image, double, double) override {
    calls.push_back("carry recording");
  }
  void keepForRestore(std::vector<StashedCapture> captures) override {
    for (StashedCapture& capture : captures) {
      restorable.push_back({std::move(capture.image), capture.scale, capture.capturedAt, false,
                            clock_.monotonicSeconds(), std::move(capture.file)});
    }
    calls.push_back("keep for restore");
  }
  // What the cards and the memory for Restore hold: every file handed over so far, until the
  // test lets go of them all.
  std::vector<std::filesystem::path> captureFilesInUse() const override {
    std::vector<std::filesystem::path> files;
    if (!holdsFiles) return files;
    for (const auto* shots : {&carried_, &restorable})
      for (const Shot& shot : *shots)
        if (shot.file) files.push_back(*shot.file);
    return files;
  }
  std::vector<HeldScreenshot> carried() const override {
    calls.push_back("carried");
    return {};
  }
  void delivered(const std::vector<Uuid>&, const std::string&) override {
    calls.push_back("delivered");
  }
  void setCaptureUIVisible(bool visible, const std::string& owner) override {
    calls.push_back((visible ? "claim " : "release ") + owner);
    if (!visible) lastReleaseSeconds = clock_.monotonicSeconds();
    if (visible)
      captureOwners.insert(owner);
    else
      captureOwners.erase(owner);
  }
  void setExclusive(bool, const std::string&) override { calls.push_back("exclusive"); }
  bool isScreenBusy() const override { return !captureOwners.empty(); }
  void setDropZone(std::optional<DropZone>, const std::string&) override {
    calls.push_back("drop zone");
  }
  std::filesystem::path capturesFolder() const override { return capturesFolder_; }

  const std::vector<Shot>& shots() const { return carried_; }

  // Every call, oldest first: "claim moxel.screenshots", "carry kept", "keep for restore", ...
  mutable std::vector<std::string> calls;
  std::vector<Shot> restorable;
  std::set<std::string> captureOwners;
  bool holdsFiles = true;
  // Monotonic seconds of the latest release of a capture-interface claim.
  std::optional<double> lastReleaseSeconds;

 private:
  const Clock& clock_;
  std::filesystem::path capturesFolder_;
  std::vector<Shot> carried_;
};

}  // namespace moxel::test
