// The file appears whole or not at all: the bytes go into a hidden file beside it, which then
// claims the first free dated name in one link, so a file browser or an upload watching the
// captures folder never picks up half a PNG, and nothing already there is replaced.
#include "capabilities/screenshots/screenshot_saver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "core/uuid.h"
#include "kit/folders.h"
#include "kit/moxel_log.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Writes all of `bytes` into a new file at `path`; the error number when that fails, with
// nothing left at `path`.
int writeNewFile(const fs::path& path, const Bytes& bytes) {
  // Created like any document of the user's: the user's file-creation mask applies.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    next += n;
    left -= std::size_t(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

// True when the file is in place; a failure is logged with the path and the reason.
bool write(const Platform& platform, const Image& image, double scale, Date takenAt,
           const fs::path& folder) {
  const std::optional<Bytes> bytes = platform.imageCodec.encodePNG(image, scale);
  if (!bytes || bytes->empty()) return false;

  const auto fail = [&platform](const std::string& why) {
    logDiagnostic(platform.systemLog, std::string(ScreenshotSaver::kFailurePrefix) + why);
    return false;
  };
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot create \"" + folder.string() + "\": " + error.message());

  // Hidden until whole: only a finished file ever gets a visible name, so a crash part way
  // leaves no empty or half PNG under a screenshot's name.
  const fs::path temporary = folder / ("." + std::string(ScreenshotSaver::kBaseName) + "-" +
                                       Uuid::random().string().substr(0, 8) + ".tmp");
  if (const int failure = writeNewFile(temporary, *bytes); failure != 0)
    return fail("cannot write \"" + temporary.string() + "\": " + reason(failure));

  const Folders folders(platform.clock, platform.workspace, platform.folderChooser,
                        platform.locations);
  const auto placed = folders.placeCaptureFile(
      ScreenshotSaver::kBaseName, ScreenshotSaver::kExtension, takenAt, folder, temporary, error);
  if (!placed) {
    ::unlink(temporary.c_str());
    return fail("cannot name a file in \"" + folder.string() + "\": " + error.message());
  }
  return true;
}

}  // namespace

ScreenshotSaver::ScreenshotSaver(const Platform& platform)
    : platform_(platform), queue_(platform.scheduler.makeSerialQueue(std::string(kQueueLabel))) {}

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
