// Writes a kept screenshot as a PNG file into the captures folder when the user keeps every
// screenshot. Encoding a Retina capture and writing it takes far longer than carrying the card,
// so all of it runs on a serial queue of its own and the caller never waits for it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/date.h"
#include "core/image.h"
#include "platform/platform.h"

namespace moxel {

class ScreenshotSaver {
 public:
  static constexpr std::string_view kQueueLabel = "moxel.screenshot-saver";
  // The dated file name: "Screenshot 2026-01-05 at 14.00.00.png".
  static constexpr std::string_view kBaseName = "Screenshot";
  static constexpr std::string_view kExtension = "png";
  // Followed by the reason, written whatever the debug switch says.
  static constexpr std::string_view kFailurePrefix = "screenshot save failed: ";
  static constexpr std::string_view kCaptureFailurePrefix = "private capture not written: ";

  // Makes the queue. The platform's services must outlive every write still queued.
  explicit ScreenshotSaver(const Platform& platform);

  // Returns at once. Later, on the saver's queue: creates the folder when missing, encodes the
  // image as PNG recording its point size (pixels ÷ scale) and writes it through the platform's
  // file system under the first free dated name for `takenAt`, claimed so that two screenshots
  // of the same second get "… 2.png" and no existing file is ever replaced.
  // An image that cannot be encoded leaves nothing and says nothing; a failed write is logged
  // with the path and the reason. Then `done` runs on the main queue, told whether the file
  // is in place.
  void save(Image image, double scale, Date takenAt, std::filesystem::path folder,
            std::function<void(bool saved)> done = {});

  // Returns at once. Later, on the saver's queue: writes the image as PNG recording its point
  // size under exactly `file`, which must not exist yet, dated `takenAt`. The file appears
  // whole or not at all; a failure is logged with the path and the reason.
  void writeCapture(Image image, double scale, Date takenAt, std::filesystem::path file);

  Queue& queue() { return *queue_; }

 private:
  Platform platform_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace moxel
