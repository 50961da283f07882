// What the host offers to capabilities. Capabilities reach the host only through this, always
// on the main thread, and hold it weakly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/image.h"
#include "core/uuid.h"
#include "kit/drop_zone.h"
#include "kit/held_screenshot.h"

namespace moxel {

// A screenshot remembered for Restore, with the private file that holds it on disk while the
// host refers to it (absent when it has none).
struct StashedCapture {
  Image image;
  double scale = 1;
  Date capturedAt{};
  std::optional<std::filesystem::path> file{};
};

class MoxelHost {
 public:
  virtual ~MoxelHost() = default;

  // A new card with this capture goes on top of the pile; `kept` says it was also saved.
  // `captureFile` is the private file that holds the picture on disk, so that a run that ends
  // without its quit path can offer it back; the card refers to it for as long as it lives.
  virtual void carry(Image image, double scale, Date capturedAt, bool kept,
                     std::optional<std::filesystem::path> captureFile) = 0;
  void carry(Image image, double scale, Date capturedAt, bool kept) {
    carry(std::move(image), scale, capturedAt, kept, std::nullopt);
  }
  // The file of the kept capture taken at `capturedAt` could not be written: its card is no
  // longer marked kept, and the user is told.
  virtual void keptCopyFailed(Date capturedAt) = 0;
  // A new card for a finished movie, shown by its poster.
  virtual void carryRecording(std::filesystem::path movie, Image poster, double scale,
                              double durationSeconds) = 0;
  // What became of a recording that the user must be told of even with no card held (its movie
  // could not be written, it could not start, it stopped short); shown as the companion's hint.
  // Hosts without a place to tell it ignore it.
  virtual void recordingNotice(const std::string& hint) { (void)hint; }
  // A finished movie not carried, only remembered for "Restore Last Screenshot", shown by its
  // poster when it comes back. Hosts without a restore list ignore it.
  virtual void keepRecordingForRestore(const std::filesystem::path& /*movie*/,
                                       const Image& /*poster*/, double /*scale*/,
                                       double /*durationSeconds*/, Date /*capturedAt*/) {}
  // The captures are not held, only remembered together for "Restore Last Screenshot", which
  // brings them back in this order, the last on top.
  virtual void keepForRestore(std::vector<StashedCapture> captures) = 0;
  // The private capture files that the held cards and the memory for Restore refer to; a sweep
  // of the private folder leaves these alone.
  virtual std::vector<std::filesystem::path> captureFilesInUse() const { return {}; }
  // The active cards, top card first.
  virtual std::vector<HeldScreenshot> carried() const = 0;
  // These cards leave the pile one after another, shown as delivered, with the hint.
  virtual void delivered(const std::vector<Uuid>& ids, const std::string& hint) = 0;
  // Cards that could not go where the user put them stay carried, and the hint says so, as
  // every refused delivery is said. Hosts without a companion ignore it.
  virtual void refused(const std::string& hint) { (void)hint; }
  // Claims or releases, per owner, that a capture interface is on the screen.
  virtual void setCaptureUIVisible(bool visible, const std::string& owner) = 0;
  // Claims or releases, per owner, exclusive use of the screen.
  virtual void setExclusive(bool exclusive, const std::string& owner) = 0;
  // True while any owner claims either of the two.
  virtual bool isScreenBusy() const = 0;
  // Registers the owner's zone, replacing an earlier one; absent removes it.
  virtual void setDropZone(std::optional<DropZone> zone, const std::string& owner) = 0;
  // The folder the user chose for kept files.
  virtual std::filesystem::path capturesFolder() const = 0;
};

}  // namespace moxel
