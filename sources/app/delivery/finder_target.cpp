// A file delivered into a folder must never replace one that is there. Checking for a free name
// and writing afterwards leaves a gap in which another save or another application can take the
// name, so the file is written whole under a temporary name first and then hard-linked under
// the chosen name, which fails instead of replacing when the name is taken. Where the volume
// has no hard links, the name is created exclusively and filled in place.
#include "app/delivery/finder_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

#include "core/uuid.h"
#include "cursor-monitor/accessibility_lookups.h"
#include "kit/moxel_log.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// Far past any folder a person keeps; a volume that keeps answering "taken" must not spin.
constexpr long long kMaxNumber = 100000;

std::error_code lastError() {
  return {errno, std::generic_category()};
}

// Writes `bytes` into a file that must not exist yet; a partial file is removed.
std::error_code writeNewFile(const fs::path& path, const Bytes& bytes) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return errno ? lastError() : std::make_error_code(std::errc::io_error);
  std::error_code error;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = errno ? lastError() : std::make_error_code(std::errc::io_error);
  }
  if (std::fclose(file) != 0 && !error) {
    error = errno ? lastError() : std::make_error_code(std::errc::io_error);
  }
  if (error) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return error;
}

// Copies `from` into a file that must not exist yet; a partial file is removed.
std::error_code copyIntoNewFile(const fs::path& from, const fs::path& to) {
  errno = 0;
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return errno ? lastError() : std::make_error_code(std::errc::io_error);
  std::FILE* out = std::fopen(to.c_str(), "wbx");
  if (!out) {
    const std::error_code error = errno ? lastError() : std::make_error_code(std::errc::io_error);
    std::fclose(in);
    return error;
  }
  std::error_code error;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
    if (got > 0 && std::fwrite(buffer, 1, got, out) != got) {
      error = lastError();
      break;
    }
    if (got < sizeof buffer) {
      if (std::ferror(in)) error = lastError();
      break;
    }
  }
  std::fclose(in);
  if (std::fclose(out) != 0 && !error) error = lastError();
  if (error) {
    std::error_code ignored;
    fs::remove(to, ignored);
  }
  return error;
}

bool linksUnsupported(const std::error_code& error) {
  return error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
         error == std::errc::function_not_supported || error == std::errc::too_many_links ||
         error == std::errc::cross_device_link;
}

struct Placed {
  std::optional<fs::path> file;
  std::error_code error;
};

// Puts the finished `temporary` file in place under the first name nobody has, and removes the
// temporary name; when no name can be had, the temporary goes too unless `keepOnFailure`.
Placed placeUnderFreeName(const fs::path& temporary, const fs::path& folder,
                          const std::function<std::string(long long)>& nameFor,
                          bool keepOnFailure = false) {
  Placed placed;
  bool linking = true;
  for (long long number = 1; number <= kMaxNumber; ++number) {
    const fs::path candidate = folder / nameFor(number);
    std::error_code error;
    if (linking) {
      fs::create_hard_link(temporary, candidate, error);
      if (error && linksUnsupported(error)) linking = false;
    }
    if (!linking) error = copyIntoNewFile(temporary, candidate);
    if (!error) {
      placed.file = candidate;
      break;
    }
    if (error != std::errc::file_exists) {
      placed.error = error;
      break;
    }
  }
  if (!placed.file && !placed.error) placed.error = std::make_error_code(std::errc::file_exists);
  if (placed.file || !keepOnFailure) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return placed;
}

// Both files hold the same bytes.
bool sameContent(const fs::path& a, const fs::path& b) {
  std::FILE* first = std::fopen(a.c_str(), "rb");
  if (!first) return false;
  std::FILE* second = std::fopen(b.c_str(), "rb");
  if (!second) {
    std::fclose(first);
    return false;
  }
  bool same = true;
  char one[1 << 15], two[1 << 15];
  while (same) {
    const std::size_t got = std::fread(one, 1, sizeof one, first);
    same = std::fread(two, 1, sizeof two, second) == got && std::memcmp(one, two, got) == 0 &&
           !std::ferror(first) && !std::ferror(second);
    if (got < sizeof one) break;
  }
  std::fclose(first);
  std::fclose(second);
  return same;
}

std::string visibleNameFor(const std::string& name, long long number) {
  return FinderTarget::copiedFileName(name, number);
}

std::string describe(const std::error_code& error, const fs::path& path) {
  return error.message() + " (" + path.string() + ")";
}

fs::path normalizedFolder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  if (normalizedFolder(a) == normalizedFolder(b)) return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

FinderTarget::FinderTarget(Finder& finder, Accessibility& accessibility, const Locations& locations,
                           const Clock& clock, RandomSource& random, const ImageCodec& codec,
                           SystemLog& log)
    : finder_(finder),
      accessibility_(accessibility),
      locations_(locations),
      clock_(clock),
      random_(random),
      codec_(codec),
      log_(log),
      journal_(locations.applicationSupportFolder() / "Moxel Dazuvu" / "Unfinished Saves",
               locations.homeFolder()) {}

std::string FinderTarget::screenshotFileName(const CivilTime& t, long long number) {
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char text[96];
  std::snprintf(text, sizeof text, "Screenshot %04d-%02d-%02d at %d.%02d.%02d %s", t.year, t.month,
                t.day, hour12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
  std::string name = text;
  if (number > 1) name += " (" + std::to_string(number) + ")";
  return name + ".png";
}

std::string FinderTarget::copiedFileName(const fs::path& file, long long number) {
  const fs::path name = file.filename();
  if (number <= 1) return name.string();
  const std::string suffix = " (" + std::to_string(number) + ")";
  if (name.extension().empty()) return name.string() + suffix;
  return name.stem().string() + suffix + name.extension().string();
}

fs::path FinderTarget::folder(const std::optional<AccessibilityElement>& element) {
  fs::path desktop = locations_.homeFolder() / "Desktop";
  if (!element || element->isNull() || !axWindow(accessibility_, *element)) return desktop;
  for (const auto source : {insertionLocationScript, frontWindowScript}) {
    const auto answer = finder_.runAppleScript(source);
    if (!answer) continue;
    fs::path path(*answer);
    std::error_code error;
    if (path.is_absolute() && fs::is_directory(path, error)) return path;
  }
  return desktop;
}

std::optional<fs::path> FinderTarget::save(const HeldScreenshot& card, const fs::path& folder) {
  if (card.movie()) return copy(*card.movie(), folder);
  const auto png = card.pngData(codec_);
  if (!png) return std::nullopt;

  const CivilTime capturedAt = civilTime(card.capturedAt(), clock_.utcOffset(card.capturedAt()));
  const SaveJournal::Entry entry = begin(folder, screenshotFileName(capturedAt, 1), png->size());
  if (const auto error = writeNewFile(entry.partialFile(), *png)) {
    journal_.forget(entry.id);
    logDiagnostic(log_, "save failed: " + describe(error, folder));
    return std::nullopt;
  }
  const Placed placed = placeUnderFreeName(entry.partialFile(), folder, [&](long long number) {
    return screenshotFileName(capturedAt, number);
  });
  journal_.forget(entry.id);
  if (!placed.file) {
    logDiagnostic(log_, "save failed: " + describe(placed.error, folder));
    return std::nullopt;
  }
  return placed.file;
}

std::optional<fs::path> FinderTarget::copy(const fs::path& file, const fs::path& folder) {
  if (sameFolder(file.parent_path(), folder)) return file;

  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) {
    logDiagnostic(log_, "copy failed: " + describe(error, file));
    return std::nullopt;
  }
  const SaveJournal::Entry entry = begin(folder, copiedFileName(file, 1), size);
  // Copied by our own loop: the library's copy_file says "Input/output error" for a write the
  // disk refused, whatever the reason, where this says the system's own (the disk is full).
  error = copyIntoNewFile(file, entry.partialFile());
  if (error) {
    std::error_code ignored;
    if (error != std::errc::file_exists) fs::remove(entry.partialFile(), ignored);
    journal_.forget(entry.id);
    logDiagnostic(log_, "copy failed: " + describe(error, file));
    return std::nullopt;
  }
  const Placed placed = placeUnderFreeName(
      entry.partialFile(), folder, [&](long long number) { return copiedFileName(file, number); });
  journal_.forget(entry.id);
  if (!placed.file) {
    logDiagnostic(log_, "copy failed: " + describe(placed.error, folder));
    return std::nullopt;
  }
  return placed.file;
}

SaveJournal::Entry FinderTarget::begin(const fs::path& folder, std::string visibleName,
                                       std::uint64_t size) {
  SaveJournal::Entry entry{random_.uuid().string(), folder, std::move(visibleName), size};
  // The save goes on without its note: only a kill in the next moments would then lose it.
  if (const auto failure = journal_.note(entry))
    logDiagnostic(log_, "cannot note the save in progress: " + *failure);
  return entry;
}

std::optional<fs::path> FinderTarget::placedCopy(const SaveJournal::Entry& entry) const {
  // The save took the first free name of its numbering, so a copy of it is among the names
  // taken before the first free one.
  for (long long number = 1; number <= kMaxNumber; ++number) {
    const fs::path candidate = entry.folder / visibleNameFor(entry.visibleName, number);
    struct stat status {};
    if (::lstat(candidate.c_str(), &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode) && std::uint64_t(status.st_size) == entry.size &&
        sameContent(candidate, entry.partialFile()))
      return candidate;
  }
  return std::nullopt;
}

void FinderTarget::recoverUnfinishedSaves() {
  const SaveJournal::Found found = journal_.read();
  for (const fs::path& note : found.unreadable) {
    logDiagnostic(log_, "unreadable note of a save removed: " + note.string());
    journal_.discard(note);
  }
  // Whoever wrote it, a note must never make us create or remove a file outside the home.
  for (const fs::path& note : found.outside) {
    logDiagnostic(log_, "refused a note of a save that leads outside the home: " + note.string());
    journal_.discard(note);
  }
  for (const std::string& id : found.gone) journal_.forget(id);
  for (const SaveJournal::Entry& entry : found.entries) {
    const fs::path partial = entry.partialFile();
    struct stat status {};
    if (::lstat(partial.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      // The save was over, or the partial file is gone: nothing to do.
      journal_.forget(entry.id);
      continue;
    }
    if (status.st_nlink > 1) {
      // Killed between the link and the removal: the file is in place under its name already.
      ::unlink(partial.c_str());
    } else if (std::uint64_t(status.st_size) != entry.size) {
      ::unlink(partial.c_str());
      logDiagnostic(log_, "removed an unfinished save: " + partial.string());
    } else if (const auto same = placedCopy(entry)) {
      // In place already, under a name of its own: its link was lost on the way here (a copy of
      // the home that made two files of one).
      ::unlink(partial.c_str());
      logDiagnostic(log_, "removed an unfinished save already in place as " + same->string() +
                              ": " + partial.string());
    } else {
      const Placed placed = placeUnderFreeName(
          partial, entry.folder,
          [&](long long number) { return visibleNameFor(entry.visibleName, number); },
          /*keepOnFailure=*/true);
      if (!placed.file) {
        // Kept, note and all, for the next start: a folder that is read-only today may not be
        // tomorrow.
        logDiagnostic(log_,
                      "could not recover an unfinished save: " + describe(placed.error, partial));
        continue;
      }
      logDiagnostic(log_, "recovered an unfinished save: " + placed.file->string());
    }
    journal_.forget(entry.id);
  }
}

}  // namespace moxel
