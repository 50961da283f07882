// The file appears whole or not at all: the platform's file system writes the bytes beside the
// name and claims the first free dated name in one step, so a file browser or an upload watching
// the captures folder never picks up half a PNG, a kill part way leaves no empty file under a
// screenshot's name, and nothing already there is replaced.
#include "capabilities/screenshots/screenshot_saver.h"

#include <limits>
#include <string>
#include <utility>

#include "kit/folders.h"
#include "kit/moxel_log.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// True when the file is in place; a failure is logged with the path and the reason.
bool write(const Platform& platform, const Image& image, double scale, Date takenAt,
           const fs::path& folder) {
  const std::optional<Bytes> bytes = platform.imageCodec.encodePNG(image, scale);
  if (!bytes || bytes->empty()) return false;

  const auto fail = [&platform](const std::string& why) {
    logDiagnostic(platform.systemLog, std::string(ScreenshotSaver::kFailurePrefix) + why);
    return false;
  };
  FileSystem& files = platform.fileSystem;
  if (!files.entry(folder)) {
    if (const FileResult made = files.createFolders(folder); !made)
      return fail("cannot create \"" + folder.string() + "\": " + made.error);
  }

  const CivilTime civil = civilTime(takenAt, platform.clock.utcOffset(takenAt));
  const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  for (long long number = 1; number < std::numeric_limits<long long>::max(); ++number) {
    const fs::path candidate =
        folder / Folders::captureFileName(ScreenshotSaver::kBaseName, ScreenshotSaver::kExtension,
                                          civil, number);
    // Anything at the name, a folder or a dangling link included, counts as taken.
    if (files.entry(candidate)) continue;
    const FileResult written = files.createExclusively(candidate, content);
    if (written) return true;
    // Taken between the look and the write: the next number.
    if (files.entry(candidate)) continue;
    return fail("cannot write \"" + candidate.string() + "\": " + written.error);
  }
  return fail("no free name in \"" + folder.string() + "\"");
}

}  // namespace

ScreenshotSaver::ScreenshotSaver(const Platform& platform)
    : platform_(platform), queue_(platform.scheduler.makeSerialQueue(std::string(kQueueLabel))) {}

void ScreenshotSaver::writeCapture(Image image, double scale, Date takenAt, fs::path file) {
  queue_->async(
      [platform = platform_, image = std::move(image), scale, takenAt, file = std::move(file)] {
        const auto fail = [&](const std::string& why) {
          logDiagnostic(platform.systemLog,
                        std::string(kCaptureFailurePrefix) + file.string() + " (" + why + ")");
        };
        const std::optional<Bytes> bytes = platform.imageCodec.encodePNG(image, scale);
        if (!bytes || bytes->empty()) return fail("the picture cannot be encoded");
        FileSystem& files = platform.fileSystem;
        if (!files.entry(file.parent_path())) {
          if (const FileResult made = files.createFolders(file.parent_path()); !made)
            return fail(made.error);
        }
        const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (const FileResult written = files.createExclusively(file, content); !written)
          return fail(written.error);
        // Dated when it was taken, so that what is found after a crash is told apart by its time.
        files.setModified(file, takenAt);
      });
}

void ScreenshotSaver::save(Image image, double scale, Date takenAt, fs::path folder,
                           std::function<void(bool)> done) {
  // The work holds the platform's services and its own copies, never the saver, which may be
  // gone by the time the queue gets to it.
  queue_->async([platform = platform_, image = std::move(image), scale, takenAt,
                 folder = std::move(folder), done = std::move(done)]() mutable {
    const bool saved = write(platform, image, scale, takenAt, folder);
    if (done)
      platform.scheduler.mainQueue().async([done = std::move(done), saved] { done(saved); });
  });
}

}  // namespace moxel
