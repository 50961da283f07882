// A host that records what the recording capability asks of it, for the capability's tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/moxel_host.h"

namespace moxel {

class MovieHost final : public MoxelHost {
 public:
  explicit MovieHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
  using MoxelHost::carry;
  void carry(Image, double, Date, bool, std::optional<std::filesystem::path>) override {
    calls.push_back("carry");
  }
  void keptCopyFailed(Date) override {}
  void recordingNotice(const std::string& hint) override { calls.push_back("notice: " + hint); }
  void keepRecordingForRestore(const std::filesystem::path& movie, const Image& poster,
                               double scale, double duration, Date) override {
    calls.push_back("keep for restore");
    kept.push_back({movie, poster, scale, duration});
  }
  void carryRecording(std::filesystem::path movie, Image poster, double scale,
                      double duration) override {
    calls.push_back("carry recording");
    movies.push_back({movie, poster, scale, duration});
  }
  void keepForRestore(std::vector<StashedCapture>) override {}
  std::vector<HeldScreenshot> carried() const override { return {}; }
  void delivered(const std::vector<Uuid>&, const std::string&) override {}
  void setCaptureUIVisible(bool visible, const std::string& owner) override {
    calls.push_back((visible ? "claim " : "release ") + owner);
  }
  void setExclusive(bool exclusive, const std::string& owner) override {
    calls.push_back((exclusive ? "exclusive " : "unexclusive ") + owner);
    exclusiveHeld = exclusive;
  }
  bool isScreenBusy() const override { return exclusiveHeld; }
  void setDropZone(std::optional<DropZone>, const std::string&) override {}
  std::filesystem::path capturesFolder() const override { return folder_; }

  struct Movie {
    std::filesystem::path path;
    Image poster;
    double scale;
    double duration;
  };
  std::vector<std::string> calls;
  std::vector<Movie> movies;
  std::vector<Movie> kept;
  bool exclusiveHeld = false;

 private:
  std::filesystem::path folder_;
};

}  // namespace moxel
